#include "scripting/scriptindicatorplot.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QMetaObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTextStream>

#include <cmath>
#include <limits>

#include "app/facade/appcore.h"
#include "broker/session/qforexconnect.h"
#include "core/log.h"
#include "plot/autoreplotguard.h"
#include "plot/linedata.h"
#include "plot/plotcurve.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptorvaneobject.h"
#include "scripting/scriptplotobject.h"
#include "scripting/scripttimelimit.h"

namespace {

const QString kPrelude = QStringLiteral("function debug(text){ return Plot.debug(text); }");

// An array's length; a script may set it anywhere up to 2^32 - 1, past what an int holds.
qint64 lengthOf(const QJSValue &array)
{
    return array.isArray() ? qint64(array.property(QStringLiteral("length")).toUInt()) : 0;
}

// An element of an exec row as the curve takes it: numbers as they are, anything else as a
// variant reads it (a numeric text gives its number, the rest 0).
double numberOf(const QJSValue &value)
{
    if (value.isNumber())
        return value.toNumber();
    if (value.isUndefined() || value.isNull())
        return 0.0;
    return value.toVariant().toDouble();
}

} // namespace

ScriptIndicatorPlot::ScriptIndicatorPlot(const QString &filePath, QString program,
                                         cxta::IndicatorAttributes *attributes, QForexConnect *forexConnect,
                                         QWidget *parent)
    : IndicatorPlot(parent)
    , m_filePath(filePath)
{
    if (program.isEmpty())
        program = readFile(filePath);
    m_program = program;
    if (program.isEmpty())
        setEnabled(false);
    m_timeLimitMs = scriptRunTimeLimitMs();

    m_plot = new ScriptPlotObject;
    m_plot->setStudy(this);
    m_engine = new QJSEngine(this);
    m_orvane = installApplicationGlobals(m_engine, forexConnect, ordersAllowedInStudies());
    QQmlEngine::setObjectOwnership(m_plot, QQmlEngine::JavaScriptOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Plot"), m_engine->newQObject(m_plot));
    connect(m_orvane, &ScriptOrvaneObject::scriptOutput, this, &ScriptIndicatorPlot::scriptOutput);

    // The study's own debug, after the application object's.
    m_engine->evaluate(kPrelude, QString(), 1);
    const bool ran = runLimited([this, &program] {
        m_engine->evaluate(program, m_filePath, 1);
        m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
        QJSValue info = m_obj.property(QStringLiteral("info"));
        if (info.isCallable())
            info.call();
    });
    if (!ran) {
        reportInterrupted(tr("while it was loaded"));
        m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
    }
    m_exec = m_obj.property(QStringLiteral("exec"));

    setDisplayName(m_obj.property(QStringLiteral("name")).toString(), true);
    const QJSValue overlay = m_obj.property(QStringLiteral("overlay"));
    if (overlay.isBool())
        setFlag(Overlay, overlay.toBool());

    createCurves();

    if (!attributes)
        attributes = new cxta::IndicatorAttributes;
    if (testFlag(Overlay)) {
        setFlag(FitValueAxis, false);
    } else {
        const double axisMin = m_obj.hasProperty(QStringLiteral("axisMin"))
                                   ? m_obj.property(QStringLiteral("axisMin")).toNumber()
                                   : 0.0;
        const double axisMax = m_obj.hasProperty(QStringLiteral("axisMax"))
                                   ? m_obj.property(QStringLiteral("axisMax")).toNumber()
                                   : 0.0;
        if (axisMin == axisMax || !std::isfinite(axisMin) || !std::isfinite(axisMax)) {
            setFlag(FitValueAxis, true);
        } else {
            setFlag(FitValueAxis, false);
            setAutoScale(false);
            setAxisScale(yRight, axisMin, axisMax);
        }
    }
    setAttributes(attributes);
}

ScriptIndicatorPlot::~ScriptIndicatorPlot()
{
    // The engine takes the Plot object and the application object with it, while the pane
    // they point at is still whole.
    delete m_engine;
    m_engine = nullptr;
}

QString ScriptIndicatorPlot::indicatorName() const
{
    return m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).fileName();
}

QString ScriptIndicatorPlot::indicatorType() const
{
    return QStringLiteral("js");
}

cxta::IndicatorParameters ScriptIndicatorPlot::parameters() const
{
    return m_parameters;
}

QVector<QPen> ScriptIndicatorPlot::pens() const
{
    QVector<QPen> result;
    for (QwtPlotItem *item : curves())
        result.append(static_cast<PlotCurve *>(item)->pen());
    return result;
}

QString ScriptIndicatorPlot::source() const
{
    return readFile(m_filePath);
}

QString ScriptIndicatorPlot::readFile(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    return stream.readAll();
}

bool ScriptIndicatorPlot::ordersAllowedInStudies()
{
    const QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("scripting/allowOrdersInStudies"), false).toBool();
}

cxta::IndicatorAttributes *ScriptIndicatorPlot::syncAttributes()
{
    if (!m_attributes)
        return nullptr;
    cxta::syncPaneAttributes(m_attributes, ScriptIndicatorPlot::pens(), m_parameters, barsOffset());
    return m_attributes;
}

bool ScriptIndicatorPlot::editAttributes(QWidget *parent)
{
    cxta::IndicatorAttributes *attributes = syncAttributes();
    if (!attributes)
        return false;
    // A study made from editor text has no file to read again.
    const QString text = m_filePath.isEmpty() ? m_program : source();
    auto *dialog = new ScriptIndicatorDialog(text, m_filePath, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttributes(attributes);
    dialog->setEditMode(1);
    connect(dialog, qOverload<cxta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted), this,
            &ScriptIndicatorPlot::setAttributes);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}

bool ScriptIndicatorPlot::runLimited(const std::function<void()> &run)
{
    ScriptTimeLimit limit(m_engine, m_timeLimitMs);
    run();
    return !limit.expired();
}

void ScriptIndicatorPlot::reportInterrupted(const QString &where)
{
    const QString name = m_filePath.isEmpty() ? tr("The study") : m_filePath;
    const QString message = tr("%1 did not finish within %2 s %3 and was stopped; the study shows nothing.")
                                .arg(name)
                                .arg(m_timeLimitMs / 1000.0)
                                .arg(where);
    if (const QSharedPointer<kestal::Log> log = AppCore::log())
        log->error(message);
    emit scriptOutput(message);
}

void ScriptIndicatorPlot::createCurves()
{
    const QJSValue entries = m_obj.property(QStringLiteral("curves"));
    m_curveCount = int(qMin<qint64>(lengthOf(entries), std::numeric_limits<int>::max()));
    for (int i = 0; i < m_curveCount; ++i) {
        QJSValue entry = entries.property(quint32(i));
        entry.setProperty(QStringLiteral("output"), m_engine->newArray());
        auto *curve = new PlotCurve(QString());
        appendCurve(curve);
        curve->attach(this);
        curve->setVisible(true);
        curve->setYAxis(yRight);
        curve->setTitle(entry.property(QStringLiteral("title")).toString());
        const QJSValue style = entry.property(QStringLiteral("style"));
        curve->setStyle(QwtPlotCurve::CurveStyle(style.isUndefined() ? 0 : style.toInt()));
    }
}

void ScriptIndicatorPlot::applyPens()
{
    const QVector<QPen> pens = m_attributes ? cxta::attributePens(*m_attributes) : QVector<QPen>();
    setPens(pens);
    const QList<QwtPlotItem *> own = curves();
    for (int i = own.size() - 1; i >= 0; --i)
        static_cast<PlotCurve *>(own.at(i))->setPen(i < pens.size() ? pens.at(i) : QPen());
}

void ScriptIndicatorPlot::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    if (attributes != m_attributes) {
        if (m_attributes)
            m_attributes->deleteLater();
        m_attributes = attributes;
        attributes->setParent(this);
    }
    AutoReplotGuard guard(this);
    cxta::applyPaneAttributes(this, *attributes);
    setParameters(attributes->parameters());
    applyPens();
    QMetaObject::invokeMethod(this, "updateAll", Qt::QueuedConnection);
}

void ScriptIndicatorPlot::setParameters(cxta::IndicatorParameters parameters)
{
    m_parameters = parameters;
    const QJSValue entries = m_obj.property(QStringLiteral("parameters"));
    const qint64 count = lengthOf(entries);
    for (quint32 i = 0; i < count; ++i) {
        QJSValue entry = entries.property(i);
        const QString name = entry.property(QStringLiteral("name")).toString();
        QVariant stored = parameters.value(name);
        if (!stored.isValid())
            stored = parameters.value(QString::number(i));
        QString text = stored.toString();
        if (text.isEmpty()) {
            if (!entry.property(QStringLiteral("value")).isUndefined())
                continue;
            const QJSValue fallback = entry.property(QStringLiteral("defaultValue"));
            text = fallback.isUndefined() ? QString() : fallback.toString();
        }
        entry.setProperty(QStringLiteral("value"), QJSValue(text));
    }
}

void ScriptIndicatorPlot::setPriceStudy(bool value)
{
    setFlag(Overlay, value);
}

void ScriptIndicatorPlot::setStudyMax(double max)
{
    setAxisScale(yRight, axisScaleDiv(yRight).lowerBound(), max);
}

void ScriptIndicatorPlot::setStudyMin(double min)
{
    setAxisScale(yRight, min, axisScaleDiv(yRight).upperBound());
}

void ScriptIndicatorPlot::setStudyMinMax(double min, double max)
{
    setAxisScale(yRight, min, max);
}

void ScriptIndicatorPlot::debug(QString msg)
{
    emit scriptOutput(msg);
}

void ScriptIndicatorPlot::calculate()
{
    m_interrupted = false;
    if (!m_exec.isCallable()) {
        m_lastResult = QJSValue();
        return;
    }
    QJSValue result;
    if (!runLimited([this, &result] { result = m_exec.call(); })) {
        m_interrupted = true;
        m_lastResult = QJSValue();
        reportInterrupted(tr("in exec"));
        return;
    }
    m_lastResult = result;
    if (result.isError()) {
        const QString text = result.toString();
        emit scriptOutput(m_filePath.isEmpty() ? tr("Returned %1").arg(text)
                                               : tr("%1 returned %2").arg(m_filePath, text));
    }
}

bool ScriptIndicatorPlot::updateAll()
{
    if (!isEnabled() || size() == 0)
        return true;
    // exec hands back whole series, any value of which may differ after a tick: every run
    // computes and shows everything.
    invalidateResults();
    return recalculate();
}

void ScriptIndicatorPlot::recalculateSpecific(int from)
{
    calculate();
    QwtPlot *pane = curves().isEmpty() ? nullptr : curves().constFirst()->plot();
    changeCurvesOn(pane, from, [this] { showResult(); });
}

void ScriptIndicatorPlot::clearCurves()
{
    for (QwtPlotItem *item : curves())
        static_cast<PlotCurve *>(item)->setData(new ReverseLineData(QVector<double>()));
}

void ScriptIndicatorPlot::showResult()
{
    if (m_interrupted) {
        clearCurves();
        return;
    }
    const qint64 rows = lengthOf(m_lastResult);
    const int bars = size();
    // Values older than the first place on the chart would be drawn nowhere; a script's length
    // alone must not decide how much memory a tick takes.
    const qint64 places = qMax<qint64>(0, qint64(bars) + qMax(0, barsOffset()));
    const QList<QwtPlotItem *> own = curves();
    for (int i = 0; i < m_curveCount && i < rows && i < own.size(); ++i) {
        const QJSValue row = m_lastResult.property(quint32(i));
        const int n = int(qMin(lengthOf(row), places));
        if (n == 0)
            continue;
        QVector<double> values(n);
        for (int k = 0; k < n; ++k)
            values[k] = numberOf(row.property(quint32(k)));
        static_cast<PlotCurve *>(own.at(i))->setData(new ReverseLineData(values, bars + barsOffset() - n));
    }
}
