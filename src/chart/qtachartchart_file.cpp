// The chart file and the chart template of a chart window. Both are INI files in QSettings'
// own encoding; the groups and keys, their defaults and the order in which they are read
// are fixed, because workspaces and templates saved by earlier versions must open the same.
// Reading goes through the same setters as the user's commands, so everything that listens
// to the chart reacts to a file just as it does to a click.

#include "chart/qtachartchart.h"

#include <cmath>

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QSize>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include "chart/chartfilename.h"
#include "chart/chartstudyrestore.h"
#include "chart/datatipwidget.h"
#include "core/widgetstatecheck.h"
#include "widgets/linksymbol.h"
#include "drawings/plotitemrecords.h"
#include "marketdata/datarange.h"
#include "plot/candleplot.h"
#include "plot/flatsplitter.h"
#include "plot/indicatorplot.h"
#include "plot/pricecurvecontroller.h"

namespace {

// The right axis carries the values in the price pane and in the study panes, so writeStudy,
// writeToWorkspace, readEarlySettings and the price scale font helpers all go through this one
// constant.
constexpr int kTimeAxis = QwtPlot::xBottom;
constexpr int kPriceAxis = QwtPlot::yRight;
// Stands in both for a size missing from the file and for one that storedWindowSize cannot use.
const QSize kDefaultWindowSize(640, 480);
// A damaged file must not ask for a window no screen or backing store can hold.
constexpr int kLargestWindowSide = 16384;

// Sub-group names are padded to three digits, so 7 becomes "007" and text order equals number
// order up to 999. From 1000 on the number is written in full, because the width is a minimum. The
// study lists and the drawings both name their sub-groups this way and have to stay in step.
QString numbered(int index)
{
    return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}

// Halves away from zero, as the stored margins have always been rounded.
int percent(float fraction)
{
    // Widened to double before scaling: 0.125 gives 12.5 and is stored as 13, and -0.125 gives
    // -13.
    const double value = std::round(double(fraction) * 100.0);
    // Converting a double outside the range of int is undefined in C++, so the value is first held
    // within a thousand million either way. NaN and infinity become 0.
    return std::isfinite(value) ? int(qBound(-1e9, value, 1e9)) : 0;
}

// Writes one study into the group the caller has opened. Some keys are left out when they would
// say nothing: bounds under auto scale, a zero offset, a full opacity. That works because
// writeIndicatorAttributes has removed the whole list beforehand, so a skipped key cannot survive
// from an earlier save.
void writeStudy(QSettings &settings, const IndicatorPlot *study)
{
    settings.setValue(QStringLiteral("name"), study->indicatorName());
    settings.setValue(QStringLiteral("type"), study->indicatorType());
    settings.setValue(QStringLiteral("priceSource"), int(study->priceSource()));
    settings.setValue(QStringLiteral("levels"), study->levels());
    // Digits that follow the values are stored as automatic (-1), so they follow them again.
    settings.setValue(QStringLiteral("displayDigits"), study->digitsFollowValues() ? -1 : study->displayDigits());
    // Bounds are taken from the scale as it stands now, and just for a study whose auto scale is
    // off. Under auto scale they would merely record what happened to be visible.
    if (!study->autoScale()) {
        const QwtScaleDiv &div = study->axisScaleDiv(kPriceAxis);
        settings.setValue(QStringLiteral("yMax"), div.upperBound());
        settings.setValue(QStringLiteral("yMin"), div.lowerBound());
    }
    if (study->barsOffset() != 0)
        settings.setValue(QStringLiteral("barsOffset"), study->barsOffset());

    settings.beginGroup(QStringLiteral("parameters"));
    const cxta::IndicatorParameters parameters = study->parameters();
    // Names shorter than three characters are filled with zeros on the left, so "5" becomes "005".
    // Longer names stay whole, since rightJustified does not truncate unless asked to.
    for (int i = 0; i < parameters.size(); ++i)
        settings.setValue(parameters.at(i).first.rightJustified(3, QLatin1Char('0')), parameters.at(i).second);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("pens"));
    const QVector<QPen> pens = study->pens();
    for (int i = 0; i < pens.size(); ++i) {
        settings.beginGroup(numbered(i));
        // QColor::name() gives "#rrggbb" and drops the alpha channel, so a translucent pen needs
        // the separate opacity key. An alpha of 128 is stored as about 0.502, that is 128 / 255.
        const QColor color = pens.at(i).color();
        settings.setValue(QStringLiteral("color"), color.name());
        if (color.alpha() != 255)
            settings.setValue(QStringLiteral("opacity"), color.alphaF());
        settings.setValue(QStringLiteral("width"), pens.at(i).width());
        settings.endGroup();
    }
    settings.endGroup();
}

// One study list. A list saved over a longer one must not keep the old tail.
template<typename Studies>
void writeIndicatorAttributes(QSettings &settings, const QString &group, const Studies &studies)
{
    // Has to come before beginGroup, because QSettings resolves the name against the group that is
    // open. It deletes the group with everything below it, which includes drawings stored there by
    // saveDrawings.
    settings.remove(group);
    settings.beginGroup(group);
    int index = 0;
    for (const IndicatorPlot *study : studies) {
        // The position in the list becomes the name, starting at "000". saveDrawings numbers the
        // same studyPlots() list the same way, so the third study has both its settings and its
        // drawings under indicators/002.
        settings.beginGroup(numbered(index++));
        writeStudy(settings, study);
        settings.endGroup();
    }
    settings.endGroup();
}

// Adds the drawings to groups that already hold the studies' settings, so it must run after
// saveChartTemplate: writeIndicatorAttributes removes the "indicators" group and would take the
// drawings with it.
void saveDrawings(QSettings &settings, CandlePlot *pricePane, const QVector<IndicatorPlot *> &studies)
{
    // The price pane's records go in at the level that is open on entry, which is the top of the
    // file. restoreDrawings reads them back from that same level.
    plotitemrecords::savePlotItems(settings, pricePane);
    settings.beginGroup(QStringLiteral("indicators"));
    for (int i = 0; i < studies.size(); ++i) {
        settings.beginGroup(numbered(i));
        plotitemrecords::savePlotItems(settings, studies.at(i));
        settings.endGroup();
    }
    settings.endGroup();
}

// A study pane gets the drawings of the sub-group it was created from, and only those: a
// sub-group whose study could not be recreated never hands its drawings to another pane.
void restoreIndicatorDrawings(QSettings &settings, const QVector<IndicatorPlot *> &studies)
{
    settings.beginGroup(QStringLiteral("indicators"));
    // Listed once, before a sub-group is opened, because childGroups() answers for the current
    // group and inside the loop would list the children of a single study.
    const QStringList groups = settings.childGroups();
    for (IndicatorPlot *study : studies) {
        // A pane with an empty group name, or with a name the file does not contain, is passed
        // over and receives no drawings from the file.
        const QString group = takeStudyChartFileGroup(study);
        if (group.isEmpty() || !groups.contains(group))
            continue;
        settings.beginGroup(group);
        plotitemrecords::restorePlotItems(settings, study);
        settings.endGroup();
    }
    settings.endGroup();
}

// Turns the stored value into a size a window can take. A missing or unreadable value, or a side
// of zero or less, gives the default, so 0 x 300 becomes 640 x 480. Each side is then capped by
// itself: 20000 x 900 becomes 16384 x 900.
QSize storedWindowSize(const QVariant &value)
{
    const QSize size = value.toSize();
    if (!size.isValid() || size.isEmpty())
        return kDefaultWindowSize;
    return size.boundedTo(QSize(kLargestWindowSide, kLargestWindowSide));
}

} // namespace

void QTAChartChart::writeToWorkspace(QString workspacePath)
{
    writeToWorkspace(workspacePath, QString());
}

// Writes the complete chart file: what identifies this chart (feed, symbol, interval, side, data
// range), the window, the shared template part, then the visible price range and the drawings.
// Each block closes its group before the next begins, because beginGroup nests and an unclosed
// group would shift every later key.
void QTAChartChart::writeToWorkspace(QString workspacePath, QString prefix)
{
    // Symbol and interval are part of what the name is built from, so the file written depends on
    // what the chart shows at the moment of the call.
    QSettings settings(chartFileName(workspacePath, prefix, symbol(), interval()), QSettings::IniFormat);
    // The file is this chart alone: nothing of an earlier save under the same name stays.
    settings.clear();

    settings.beginGroup(QStringLiteral("chart"));
    settings.setValue(QStringLiteral("dataFeed"), dataFeed().name());
    settings.setValue(QStringLiteral("symbol"), symbol());
    settings.setValue(QStringLiteral("interval"), interval());
    settings.setValue(QStringLiteral("bidAskSide"), int(m_stream->bidAskSide()));
    settings.setValue(QStringLiteral("showWeekendData"), m_stream->showWeekendData());
    settings.setValue(QStringLiteral("candleOpenPriceMode"), int(m_stream->openPriceCandlesMode()));
    settings.setValue(QStringLiteral("symbolLink"), linkSymbol()->channel());
    settings.setValue(QStringLiteral("intervalLink"), intervalChannel());
    // Both font helpers write inside the open "chart" group, and readChartGroup calls their
    // counterparts while that same group is open.
    writeTimeScaleSettings(settings);
    writePriceScaleSettings(settings);
    const cxdata::marketdata::DataRange range = m_stream->dataRange();
    settings.setValue(QStringLiteral("dataRangeType"), int(range.type));
    settings.setValue(QStringLiteral("dataRangeStartDate"), range.firstDate);
    settings.setValue(QStringLiteral("dataRangeEndDate"), range.lastDate);
    settings.setValue(QStringLiteral("dataRangeBars"), range.bars);
    settings.endGroup();

    // When the chart sits inside another widget, it is that parent's place and size that count.
    // readEarlySettings chooses the widget by the same rule, so the numbers return to the widget
    // they came from.
    QWidget *window = parentWidget() ? parentWidget() : this;
    settings.beginGroup(QStringLiteral("window"));
    settings.setValue(QStringLiteral("pos"), window->pos());
    settings.setValue(QStringLiteral("size"), window->size());
    settings.endGroup();

    // Opens "chart" a second time and adds its keys beside those written above. No group may be
    // open here, or the template's groups would be nested where the readers do not look.
    saveChartTemplate(settings);

    settings.beginGroup(QStringLiteral("plot"));
    settings.setValue(QStringLiteral("autoScale"), m_pricePlot->autoScale());
    // The bounds are stored whether or not auto scale is on, and readEarlySettings applies them in
    // both cases.
    const QwtScaleDiv &div = m_pricePlot->axisScaleDiv(kPriceAxis);
    settings.setValue(QStringLiteral("lower"), div.lowerBound());
    settings.setValue(QStringLiteral("upper"), div.upperBound());
    settings.setValue(QStringLiteral("displayDigits"), m_stream->displayDigits());
    // Stored in thousandths, with the fraction kept: 1500 is written as 1.5, and readLookGroups
    // multiplies by 1000 to get 1500 back.
    settings.setValue(QStringLiteral("leftPos"), leftPos() / 1000.0);
    settings.endGroup();

    settings.setValue(QStringLiteral("splitterSizes"), m_splitter->saveState());
    settings.setValue(QStringLiteral("toolbar"), showToolbar());

    saveDrawings(settings, m_pricePlot, studyPlots());
    // Forces the write now. QSettings otherwise writes later, and the status check below would not
    // yet know of a failure.
    settings.sync();
    // The slot has no result; the workspace writer checks its files, the log says why.
    if (settings.status() != QSettings::NoError)
        qWarning("Chart file %s could not be written", qPrintable(settings.fileName()));
}

// Writes the part of the settings that a template and a chart file share. It does not clear the
// settings it is given; it replaces the keys it writes, both study lists and the time zone, and
// leaves the rest to the caller.
void QTAChartChart::saveChartTemplate(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("chart"));
    settings.setValue(QStringLiteral("chartType"), m_pricePlot->chartType());
    settings.setValue(QStringLiteral("stackStudies"), showStudiesTabbed());
    settings.setValue(QStringLiteral("shift"), m_pricePlot->chartShiftEnabled());
    settings.setValue(QStringLiteral("barWidth"), m_pricePlot->barWidth());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("style"));
    settings.setValue(QStringLiteral("priceLine"), m_priceCurveController->showPriceLine());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("scaling"));
    settings.setValue(QStringLiteral("type"), int(m_pricePlot->axisScaleType()));
    settings.setValue(QStringLiteral("useMargins"), m_pricePlot->useMargins());
    settings.setValue(QStringLiteral("marginTop"), percent(m_pricePlot->marginTop()));
    settings.setValue(QStringLiteral("marginBottom"), percent(m_pricePlot->marginBottom()));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("margins"));
    // The price pane's amount stands for the whole chart, since readLookGroups hands the one
    // stored value to every pane.
    settings.setValue(QStringLiteral("right"), m_pricePlot->chartShiftAmount());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("display"));
    // Reduced to yes or no: any mode other than NeverVisible is stored as true and comes back as
    // VisibleOnHover.
    settings.setValue(QStringLiteral("dataTips"), showDataTips() != NeverVisible);
    settings.setValue(QStringLiteral("grid"), showGrid());
    settings.setValue(QStringLiteral("sessionBreak"), showSessionBreaks());
    settings.setValue(QStringLiteral("countdown"), showCountdown());
    settings.setValue(QStringLiteral("legend"), showLegend());
    settings.setValue(QStringLiteral("watermark"), showWatermark());
    settings.setValue(QStringLiteral("style"), m_colorScheme.scheme());
    const QString zone = timeZoneSettingValue();
    // Local time is what a missing key means; an earlier save's zone must not linger.
    if (timeZoneMode() != 0 && !zone.isEmpty())
        settings.setValue(QStringLiteral("timeZone"), zone);
    else
        settings.remove(QStringLiteral("timeZone"));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("behavior"));
    settings.setValue(QStringLiteral("trackRight"), m_pricePlot->ensureLastVisible());
    settings.endGroup();

    writeIndicatorAttributes(settings, QStringLiteral("indicators"), studyPlots());
    writeIndicatorAttributes(settings, QStringLiteral("overlays"), m_pricePlot->overlayIndicators());
}

// Restores the tabbed or stacked study layout, the window geometry and the price range with its
// digits. readAllSettings does not touch these keys; from the "plot" group it takes just leftPos.
void QTAChartChart::readEarlySettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("chart"));
    setShowStudiesTabbed(settings.value(QStringLiteral("stackStudies"), false).toBool());
    settings.endGroup();

    QWidget *window = parentWidget() ? parentWidget() : this;
    settings.beginGroup(QStringLiteral("window"));
    window->move(settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint());
    window->resize(storedWindowSize(settings.value(QStringLiteral("size"), kDefaultWindowSize)));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("plot"));
    m_pricePlot->setAutoScale(settings.value(QStringLiteral("autoScale"), true).toBool());
    double lower = settings.value(QStringLiteral("lower"), 0.0).toDouble();
    double upper = settings.value(QStringLiteral("upper"), 100.0).toDouble();
    // The scale engine cannot divide a range that is not finite.
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        // Both bounds are replaced even if one was good, because a stray bound paired with a
        // default could give a meaningless range.
        lower = 0.0;
        upper = 100.0;
    }
    // A step of 0 leaves the spacing of the ticks to Qwt's scale engine.
    m_pricePlot->setAxisScale(kPriceAxis, lower, upper, 0);
    bool ok = false;
    const int digits = settings.value(QStringLiteral("displayDigits")).toInt(&ok);
    // A missing or non-numeric entry, 0, and anything from 6 up are ignored, and pane and stream
    // keep the digits they have. An accepted number goes to both so that they agree.
    if (ok && digits < 6 && digits != 0) {
        m_pricePlot->setDisplayDigits(digits);
        m_stream->setDisplayDigits(digits);
    }
    settings.endGroup();
}

void QTAChartChart::readSettings(QSettings &settings)
{
    readAllSettings(settings, true);
}

// Differs from readSettings in one respect: readChartGroup leaves the quotation side alone, which
// saveChartTemplate does not store either.
void QTAChartChart::readTemplateSettings(QSettings &settings)
{
    readAllSettings(settings, false);
}

// Must be entered with no group open, as the splitter and toolbar keys lie at the top level. Chart
// data and look come first, drawings last.
void QTAChartChart::readAllSettings(QSettings &settings, bool chartFile)
{
    // A chart file may come from someone else: a state claiming more panes than its bytes hold
    // is left alone rather than handed to Qt (see core/widgetstatecheck.h).
    const QByteArray splitterSizes = settings.value(QStringLiteral("splitterSizes")).toByteArray();
    if (settings.contains(QStringLiteral("splitterSizes")) && cxdata::splitterStateIsSound(splitterSizes))
        m_splitter->restoreState(splitterSizes);
    // A splitter's saved state includes its handle width, so the width is set after restoreState,
    // which could otherwise bring back another one.
    m_splitter->setHandleWidth(1);
    setShowToolbar(settings.value(QStringLiteral("toolbar"), true).toBool());

    readChartGroup(settings, chartFile);
    readLookGroups(settings);

    restoreDrawings(settings);
    // Follows restoreDrawings so that the drawings just read are covered too.
    showDrawingsForSymbol(symbol());
}

void QTAChartChart::readChartGroup(QSettings &settings, bool chartFile)
{
    using cxdata::marketdata::DataRange;
    using cxdata::marketdata::OpenPriceCandlesMode;
    settings.beginGroup(QStringLiteral("chart"));
    bool ok = false;
    if (chartFile) {
        const int stored = settings.value(QStringLiteral("bidAskSide")).toInt(&ok);
        // Bid is what an unreadable side always meant; a number beyond the sides is no side.
        const QuotationSide side = ok && stored >= 0 && stored <= int(QuotationSide::Last) ? QuotationSide(stored)
                                                                                          : QuotationSide::Bid;
        // A side the feed cannot serve would leave the chart empty with the feed's refusal;
        // the side the feed chose stays. Before the symbol's attributes are known every side
        // is taken, and their arrival corrects it.
        const QVector<QuotationSide> served = m_stream->symbolAttributes().supportedSides;
        if (served.isEmpty() || served.contains(side))
            m_stream->setBidAskSide(side);
    }
    // An absent key leaves the stream's present choice as it is, instead of forcing a default on
    // it.
    if (settings.contains(QStringLiteral("showWeekendData")))
        m_stream->setShowWeekendData(settings.value(QStringLiteral("showWeekendData")).toBool());
    if (settings.contains(QStringLiteral("candleOpenPriceMode"))) {
        const int mode = settings.value(QStringLiteral("candleOpenPriceMode")).toInt(&ok);
        if (ok && (mode == 0 || mode == 1))
            m_stream->setOpenPriceCandlesMode(OpenPriceCandlesMode(mode));
    }
    const int chartType = settings.value(QStringLiteral("chartType")).toInt(&ok);
    if (ok)
        m_pricePlot->setChartType(chartType);
    // If the key is missing, the price pane's present state is the default, and the loop then
    // gives that state to every pane.
    const bool shift = settings.value(QStringLiteral("shift"), m_pricePlot->chartShiftEnabled()).toBool();
    for (QTAChartPlot *pane : panes())
        pane->setChartShiftEnabled(shift);
    if (settings.contains(QStringLiteral("barWidth")))
        m_pricePlot->setBarWidth(settings.value(QStringLiteral("barWidth")).toDouble());
    readTimeScaleSettings(settings);
    readPriceScaleSettings(settings);

    const int rangeType = settings.value(QStringLiteral("dataRangeType"), 0).toInt(&ok);
    // Tested as an int before it is narrowed to quint8, so a stored 256 cannot wrap round to 0 and
    // pass as a valid type. Any type other than these two leaves the stream's range unchanged.
    if (ok && (rangeType == DataRange::Dynamic || rangeType == DataRange::Fixed)) {
        DataRange range;
        range.type = quint8(rangeType);
        range.bars = settings.value(QStringLiteral("dataRangeBars"), 0).toInt();
        range.firstDate = settings.value(QStringLiteral("dataRangeStartDate")).toDateTime();
        range.lastDate = settings.value(QStringLiteral("dataRangeEndDate")).toDateTime();
        // The range is filled in completely and handed over in one call, so the stream is not
        // given a new type with old dates or bars.
        m_stream->setDataRange(range);
    }
    settings.endGroup();
}

void QTAChartChart::readLookGroups(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("style"));
    m_priceCurveController->setShowPriceLine(settings.value(QStringLiteral("priceLine"), false).toBool());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("scaling"));
    const int scaleType = settings.value(QStringLiteral("type"), 0).toInt();
    // Any number other than the logarithmic one, and text that is no number, gives a linear scale.
    m_pricePlot->setAxisScaleType(scaleType == Orvane::Logarithmic ? Orvane::Logarithmic : Orvane::Linear);
    m_pricePlot->setUseMargins(settings.value(QStringLiteral("useMargins"), true).toBool());
    // Reverses percent(), to whole percents: a margin of 0.125 was saved as 13 and returns as
    // 0.13.
    m_pricePlot->setMarginTop(float(settings.value(QStringLiteral("marginTop"), 0).toInt()) / 100.0f);
    m_pricePlot->setMarginBottom(float(settings.value(QStringLiteral("marginBottom"), 0).toInt()) / 100.0f);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("margins"));
    const int amount = settings.value(QStringLiteral("right"), m_pricePlot->chartShiftAmount()).toInt();
    for (QTAChartPlot *pane : panes())
        pane->setChartShiftAmount(amount);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("display"));
    setShowDataTips(settings.value(QStringLiteral("dataTips"), true).toBool() ? VisibleOnHover : NeverVisible);
    setShowGrid(settings.value(QStringLiteral("grid"), true).toBool());
    setShowSessionBreaks(settings.value(QStringLiteral("sessionBreak"), false).toBool());
    setShowCountdown(settings.value(QStringLiteral("countdown"), false).toBool());
    setShowLegend(settings.value(QStringLiteral("legend"), false).toBool());
    setShowWatermark(settings.value(QStringLiteral("watermark"), false).toBool());
    // "Local" as the default matches saveChartTemplate, which removes the key when the chart runs
    // on local time.
    setTimeZone(settings.value(QStringLiteral("timeZone"), QStringLiteral("Local")).toString().toUtf8());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("behavior"));
    const bool trackRight = settings.value(QStringLiteral("trackRight"), m_pricePlot->ensureLastVisible()).toBool();
    for (QTAChartPlot *pane : panes())
        pane->setEnsureLastVisible(trackRight);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("plot"));
    const double leftPos = settings.value(QStringLiteral("leftPos"), 0.0).toDouble();
    // A value that is not finite becomes 0, the same as a missing key.
    setLeftPos(std::isfinite(leftPos) ? leftPos * 1000.0 : 0.0);
    settings.endGroup();
}

// Looks only at study panes that exist when it is called, so the studies have to be recreated
// before the settings are read.
void QTAChartChart::restoreDrawings(QSettings &settings)
{
    plotitemrecords::restorePlotItems(settings, m_pricePlot);
    restoreIndicatorDrawings(settings, studyPlots());
}

// The four helpers from here on fix the pairing of key name and axis. A writer and its reader must
// use the same pair, or saved fonts are not found again.
void QTAChartChart::writeTimeScaleSettings(QSettings &settings)
{
    m_view->writeAxisFont(settings, QStringLiteral("timeScale"), kTimeAxis);
}

void QTAChartChart::writePriceScaleSettings(QSettings &settings)
{
    m_view->writeAxisFont(settings, QStringLiteral("priceScale"), kPriceAxis);
}

void QTAChartChart::readTimeScaleSettings(QSettings &settings)
{
    m_view->readAxisFont(settings, QStringLiteral("timeScale"), kTimeAxis);
}

void QTAChartChart::readPriceScaleSettings(QSettings &settings)
{
    m_view->readAxisFont(settings, QStringLiteral("priceScale"), kPriceAxis);
}
