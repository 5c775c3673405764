/*
 * Draws a TA-Lib function as an indicator pane, with one curve for each output. Settings arrive
 * through setAttributes(), which passes the parameters to the TAFunction, retitles and restyles
 * the curves and queues updateAll(). A recalculation calls run(), which binds the bars or a
 * derived price series and executes the function, and then showResults(), which hands real outputs
 * to the curves and turns candlestick outputs into markers. The order matters: run() empties the
 * curves before the output buffers are written, and showResults() reads the range that run left.
 */
#include "studies/talib/talibindicatorplot.h"

#include <QLocale>
#include <QMetaObject>
#include <QtDebug>

#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include "plot/appliedprice.h"
#include "plot/autoreplotguard.h"
#include "plot/joinparameters.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "studies/talib/tacustominfo.h"
#include "studies/talib/tafunction.h"
#include "studies/talib/talib.h"

namespace {

quint32 studyFlagsOf(int functionFlags)
{
    quint32 flags = 0;
    if (functionFlags & TA_FUNC_FLG_OVERLAP)
        flags |= IndicatorPlot::Overlay;
    if (functionFlags & TA_FUNC_FLG_VOLUME)
        flags |= IndicatorPlot::VolumeStudy;
    if (functionFlags & TA_FUNC_FLG_UNST_PER)
        flags |= IndicatorPlot::UnstablePeriod;
    if (functionFlags & TA_FUNC_FLG_CANDLESTICK)
        flags |= IndicatorPlot::Candlestick;
    if (!(flags & IndicatorPlot::Overlay))
        flags |= IndicatorPlot::FitValueAxis;
    return flags;
}

// The text of one optional input's value, as the pane title shows it.
QString parameterText(const TAOptInputParamInfo &input, const QVariant &value, const QLocale &locale)
{
    switch (input.type()) {
    case TA_OptInput_RealRange:
        // Six significant digits: 0.0123456789 shows as 0.0123457 in a locale with a decimal
        // point.
        return locale.toString(value.toDouble(), 'g', 6);
    case TA_OptInput_IntegerRange:
        return locale.toString(value.toInt());
    case TA_OptInput_RealList: {
        const TA_RealList *list = input.realList();
        const int i = realListIndex(list, value.toDouble());
        // realListIndex() returns the list size when nothing matches, so this test keeps the read
        // inside the list and gives an empty text instead.
        return i < int(list->nbElement) ? QString::fromLatin1(list->data[i].string) : QString();
    }
    case TA_OptInput_IntegerList: {
        const TA_IntegerList *list = input.integerList();
        const int i = integerListIndex(list, value.toInt());
        return i < int(list->nbElement) ? QString::fromLatin1(list->data[i].string) : QString();
    }
    default:
        return QString();
    }
}

// The bars' own series of a plain price source (bound as it is); null for a computed one.
const QVector<double> *barColumn(const TACandles &bars, Orvane::AppliedPrice source)
{
    switch (source) {
    case Orvane::PriceOpen:
        return &bars.open;
    case Orvane::PriceHigh:
        return &bars.high;
    case Orvane::PriceLow:
        return &bars.low;
    case Orvane::PriceClose:
        return &bars.close;
    default:
        return nullptr;
    }
}

} // namespace

TaLibIndicatorPlot::TaLibIndicatorPlot(const QString &function, cxta::IndicatorAttributes *attributes,
                                       QWidget *parent)
    : IndicatorPlot(parent)
    , m_name(function)
{
    m_library = new TALib(this);
    m_info = m_library->functionInfo(function);
    if (!m_info) {
        // Nothing is applied, but the object is the pane's now: it goes with the pane.
        if (attributes)
            attributes->setParent(this);
        setEnabled(false);
        return;
    }
    m_function = new TAFunction(m_info, this);
    for (int i = 0; i < m_info->outputCount(); ++i) {
        auto *curve = new PlotCurve(m_info->outputParamInfo(i).name());
        curve->setYAxis(yRight);
        curve->attach(this);
        curve->setVisible(true);
        appendCurve(curve);
        // Position i in this list is output i of the function; showResults() and
        // applyCurveStyles() rely on that.
        m_outputCurves.append(curve);
    }
    setFlags(studyFlagsOf(m_info->flags()));
    setAttributes(attributes);
}

TaLibIndicatorPlot::~TaLibIndicatorPlot()
{
    // functionInfo() returned a description owned by the caller, and it is no QObject, so no
    // parent deletes it.
    delete m_info;
}

QString TaLibIndicatorPlot::indicatorName() const
{
    return m_info ? m_info->name() : m_name;
}

QString TaLibIndicatorPlot::indicatorType() const
{
    return QStringLiteral("talib");
}

cxta::IndicatorParameters TaLibIndicatorPlot::parameters() const
{
    return m_parameters;
}

QVector<QPen> TaLibIndicatorPlot::pens() const
{
    QVector<QPen> result;
    for (const PlotCurve *curve : m_outputCurves)
        result.append(curve->pen());
    return result;
}

cxta::IndicatorAttributes *TaLibIndicatorPlot::attributes()
{
    if (!m_attributes)
        return nullptr;
    // The current pens, parameters and offset are passed in before the object is handed out. The
    // qualified call avoids virtual dispatch and reads the output curves' own pens.
    cxta::syncPaneAttributes(m_attributes, TaLibIndicatorPlot::pens(), m_parameters, barsOffset());
    return m_attributes;
}

bool TaLibIndicatorPlot::editAttributes(QWidget *parent)
{
    if (!m_function)
        return false;
    auto *dialog = new IndicatorParameterDialog(indicatorName(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttributes(attributes());
    dialog->setButtonMode(1);
    connect(dialog, qOverload<cxta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            &TaLibIndicatorPlot::setAttributes);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}

void TaLibIndicatorPlot::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes || !m_function)
        return;
    AutoReplotGuard guard(this);
    // The object already held may come back, as attributes() gives it to the dialog; deleting it
    // then would destroy the settings about to be applied.
    if (attributes != m_attributes) {
        if (m_attributes)
            m_attributes->deleteLater();
        m_attributes = attributes;
        attributes->setParent(this);
    }
    cxta::applyPaneAttributes(this, *attributes);
    // Parameters go first because rebuildTitle() prints them, and the pens are set before
    // applyCurveStyles(), which reads them back. The title must be ready before
    // updateCurveTitles() uses it.
    setParameters(attributes->parameters());

    const QVector<QPen> pens = cxta::attributePens(*attributes);
    setPens(pens);

    rebuildTitle();
    updateCurveTitles();
    applyCurveStyles();
    // The settings change what the results mean: the next run computes everything.
    invalidateResults();
    // Queued, so the update starts only once control is back in the event loop, after the
    // constructor has finished if the call came from there.
    QMetaObject::invokeMethod(this, "updateAll", Qt::QueuedConnection);
}

void TaLibIndicatorPlot::setParameters(cxta::IndicatorParameters parameters)
{
    if (!m_function)
        return;
    m_parameters = parameters;
    for (int i = 0; i < m_info->optInputCount(); ++i) {
        // Parameters are keyed by the input's index as text: "0" is the first optional input. A
        // missing key leaves the function's present setting alone.
        const QVariant value = m_parameters.value(QString::number(i));
        if (value.isValid())
            m_function->setOptInput(i, value);
    }
    invalidateResults();
}

void TaLibIndicatorPlot::rebuildTitle()
{
    const QList<TAOptInputParamInfo *> inputs = m_info->optInputInfos();
    if (m_info->optInputCount() == 0) {
        m_title = m_info->name();
    } else {
        QStringList texts;
        const int n = std::min(inputs.size(), m_info->optInputCount());
        for (int i = 0; i < n; ++i)
            texts << parameterText(*inputs.at(i), m_parameters.value(QString::number(i)), locale());
        m_title = QStringLiteral("%1 (%2)").arg(m_info->name(), joinParameters(texts, locale()));
    }
    setDisplayName(m_title, true);
}

void TaLibIndicatorPlot::updateCurveTitles()
{
    const int outputs = m_outputCurves.size();
    for (int i = 0; i < outputs; ++i) {
        // A lone curve carries the pane title. With several, the first three characters are cut
        // from each output's name, so outMACD becomes MACD.
        if (outputs == 1)
            m_outputCurves.at(i)->setTitle(m_title.isEmpty() ? m_info->name() : m_title);
        else
            m_outputCurves.at(i)->setTitle(m_info->outputParamInfo(i).name().mid(3));
    }
}

void TaLibIndicatorPlot::applyCurveStyles()
{
    // The base class's pens are wanted here: this class's pens() would only read back the curves
    // being styled.
    const QVector<QPen> pens = IndicatorPlot::pens();
    for (int i = 0; i < m_outputCurves.size(); ++i) {
        PlotCurve *curve = m_outputCurves.at(i);
        QPen pen = i < pens.size() ? pens.at(i) : QPen();
        const int flags = m_info->outputParamInfo(i).flags();
        // The first matching flag wins. Line flags override the pen's own style, while dots and
        // histograms keep it; an output with none of these flags leaves the curve's style as it
        // was.
        if (flags & TA_OUT_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::SolidLine);
        } else if (flags & TA_OUT_DOT_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::DotLine);
        } else if (flags & TA_OUT_DASH_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::DashLine);
        } else if (flags & TA_OUT_DOT) {
            curve->setStyle(QwtPlotCurve::Dots);
        } else if (flags & TA_OUT_HISTO) {
            curve->setStyle(QwtPlotCurve::Sticks);
        }
        curve->setPen(pen);
    }
}

void TaLibIndicatorPlot::calculate()
{
    run(0);
}

// Binds the inputs and executes the function; a from of 0 asks for a full run. The outcome stays
// in m_lastRunFailed and m_function for showResults().
void TaLibIndicatorPlot::run(int from)
{
    if (!m_function)
        return;
    // What the previous run left stands for its price source only.
    const bool tail = from > 0 && m_lastRunSource == int(priceSource());
    m_lastRunSource = int(priceSource());
    // Inputs are bound by pointer, so this local must stay alive until the function has run.
    const TACandles bars = inputSamples();
    // The curves let go of the output buffers first, so the run writes into them in place
    // instead of detaching a copy.
    for (PlotCurve *curve : qAsConst(m_outputCurves)) {
        if (auto *line = dynamic_cast<LineData *>(curve->data()))
            line->setValues(QVector<double>());
    }
    const TAFuncInfo &info = m_function->funcInfo();
    for (int i = info.inputCount() - 1; i >= 0; --i) {
        const TAInputParamInfo input = info.inputParamInfo(i);
        if (input.type() == TA_Input_Price) {
            m_function->setInputPrice(i, bars);
        } else if (input.type() == TA_Input_Real) {
            if (const QVector<double> *column = barColumn(bars, priceSource())) {
                m_derivedInputs.remove(i);
                m_function->setInputReal(i, *column);
            } else {
                // A computed price is computed again only where the bars changed.
                auto found = m_derivedInputs.find(i);
                // The cached series is refreshed only on a tail run and if it is not longer than
                // the bars. With 501 bars a cache of 500 qualifies; with 499 bars it is too long
                // and the series is rebuilt, as it is when the refresh reports failure.
                if (!tail || found == m_derivedInputs.end() || found->size() > bars.size()
                    || !refreshAppliedPriceTail(bars, priceSource(), &*found, from))
                    m_derivedInputs[i] = appliedPriceSeries(bars, priceSource());
                m_function->setInputReal(i, m_derivedInputs[i]);
            }
        }
    }
    // exec() drops any kept state, so the first execTail() after it still runs over all bars and
    // stores a state where the function allows; the next one can resume from that.
    m_lastRunFailed = !(tail ? m_function->execTail() : m_function->exec());
    if (m_lastRunFailed)
        qWarning().noquote() << m_function->errorString();
}

void TaLibIndicatorPlot::recalculateSpecific(int from)
{
    // After a live tick (from > 0) only the tail's values differ: where the function allows
    // it they are carried on from the state of the bars before, and only their columns are
    // repainted.
    run(from);
    QwtPlot *pane = m_outputCurves.isEmpty() ? nullptr : m_outputCurves.constFirst()->plot();
    changeCurvesOn(pane, from, [this] { showResults(); });
}

bool TaLibIndicatorPlot::updateAll()
{
    if (!isEnabled() || !m_function)
        return true;
    if (size() == 0) {
        // Results of bars that are gone would be read as the coming bars'.
        clearResults();
        emit dataChanged();
        return true;
    }
    // A shifted study draws a tick's change away from the last bars, and pattern markers are
    // replaced as a whole: only a whole repaint shows them.
    if (barsOffset() != 0 || testFlag(Candlestick))
        invalidateResults();
    return recalculate();
}

void TaLibIndicatorPlot::clearResults()
{
    for (PlotCurve *curve : qAsConst(m_outputCurves))
        curve->setData(new LineData(QVector<double>()));
    if (testFlag(Candlestick))
        removeAllIndicatorPlotItems();
}

void TaLibIndicatorPlot::showResults()
{
    // After a refused run the begin and count may still be those of an earlier one, so nothing is
    // drawn from them.
    if (m_lastRunFailed) {
        clearResults();
        return;
    }
    const TAFuncInfo &info = m_function->funcInfo();
    const int begin = m_function->outBegIdx();
    const int count = m_function->outNbElement();
    for (int i = m_outputCurves.size() - 1; i >= 0; --i) {
        const TAFunction::Output &output = m_function->output(i);
        if (info.outputParamInfo(i).type() == TA_Output_Real) {
            // Never more points than the buffer holds.
            const int shown = std::min(count, output.first.size());
            // TA-Lib packs its values from position 0, and the first belongs to bar outBegIdx. For
            // a 14-bar SMA over 100 bars begin is 13 and count 87, so with an offset of 2 the
            // start passed is 15.
            m_outputCurves.at(i)->setData(new LineData(output.first, barsOffset() + begin, shown));
        } else if (testFlag(Candlestick)) {
            showPatternMarkers(output.second);
        }
    }
}

// Replaces all markers with one for each bar whose pattern value is not 0: an up triangle at the
// low for a positive value, a down triangle at the high for a negative one. With begin 10, a value
// of -100 at position 5 marks the high of bar 15.
void TaLibIndicatorPlot::showPatternMarkers(const QVector<int> &values)
{
    removeAllIndicatorPlotItems();
    const TACandles bars = inputSamples();
    const int begin = m_function->outBegIdx();
    const int count = std::min(m_function->outNbElement(), values.size());
    for (int k = count - 1; k >= 0; --k) {
        const int value = values.at(k);
        const int bar = begin + k;
        // The bars are fetched again for the markers, so a position beyond them is skipped before
        // low or high is read.
        if (value == 0 || bar >= bars.size())
            continue;
        const bool up = value > 0;
        auto *symbol = new QwtSymbol(up ? QwtSymbol::UTriangle : QwtSymbol::DTriangle,
                                     QBrush(QColor(up ? QStringLiteral("lime") : QStringLiteral("tomato"))),
                                     QPen(Qt::black), QSize(10, 10));
        auto *marker = new QwtPlotMarker;
        // The marker takes ownership of the symbol, and the shared pointer below takes the marker.
        marker->setSymbol(symbol);
        marker->setYAxis(yRight);
        marker->setValue(bar, up ? bars.low.at(bar) : bars.high.at(bar));
        addIndicatorPlotItem(QSharedPointer<QwtPlotItem>(marker));
    }
}
