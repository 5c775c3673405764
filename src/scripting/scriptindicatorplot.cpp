#include "scripting/scriptindicatorplot.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSettings>

#include <qwt_plot_textlabel.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/orderrequestmanager.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "core/log.h"
#include "plot/autoreplotguard.h"
#include "plot/linedata.h"
#include "plot/panenoticeitem.h"
#include "plot/plotcurve.h"
#include "scripting/scriptfile.h"
#include "scripting/studyfiletext.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptordercall.h"
#include "scripting/scriptorderobject.h"
#include "scripting/scriptstudydrawings.h"
#include "scripting/scriptstudyrun.h"
#include "scripting/scripttimelimit.h"
#include "scripting/studyhost/studyfilefaults.h"
#include "scripting/studyhost/studyhost.h"


ScriptIndicatorPlot::ScriptIndicatorPlot(const AppServices &services, StudyHost *host, const QString &filePath,
                                         QString program, cxta::IndicatorAttributes *attributes,
                                         QForexConnect *forexConnect, StudyPlacement placement, QWidget *parent)
    : IndicatorPlot(parent)
    , m_services(services)
    , m_filePath(filePath)
    , m_program(program)
    , m_forexConnect(forexConnect)
    , m_drawings(std::make_unique<ScriptStudyDrawings>(this))
{
    m_timeLimitMs = scriptRunTimeLimitMs(m_services.settingsFile());
    m_notice = new PaneNoticeItem;
    m_notice->setZ(92);

    // The order object proper stays here beside the broker; the study's "Order" in the host
    // hands its calls on to it.
    if (m_forexConnect && ordersAllowedInStudies(m_services.settingsFile()))
        m_order = new ScriptOrderObject(m_forexConnect->orderRequestManager(), nullptr, this);
    if (!host)
        host = new StudyHost(this);
    m_study.reset(host->addStudy());
    connect(m_study.get(), &StudyHostStudy::output, this, &ScriptIndicatorPlot::scriptOutput);
    connect(m_study.get(), &StudyHostStudy::callbackStopped, this, &ScriptIndicatorPlot::reportCallbackStopped);
    connect(m_study.get(), &StudyHostStudy::finished, this, &ScriptIndicatorPlot::applyResult);
    m_study->setOrderHandler([this](const ScriptOrderCall &call) { return sendOrder(call); });
    connect(m_study.get(), &StudyHostStudy::ended, this, &ScriptIndicatorPlot::hostEnded);
    connect(m_study.get(), &StudyHostStudy::refused, this, &ScriptIndicatorPlot::refused);
    connect(m_study.get(), &StudyHostStudy::described, this, &ScriptIndicatorPlot::applyLoadedDescription);
    connect(m_study.get(), &StudyHostStudy::reloaded, this, &ScriptIndicatorPlot::reloadedInNewHost);

    // The chart places the study by its flag as it is added, before anything of the file is
    // known; the caller knows where it goes.
    setFlag(Overlay, placement == StudyPlacement::OverPrices);
    if (placement == StudyPlacement::OverPrices)
        setFlag(FitValueAxis, false);
    setDisplayName(studyName(), true);
    placeHolder();
    if (!attributes)
        attributes = new cxta::IndicatorAttributes;
    setAttributes(attributes);
    m_constructed = true;

    if (m_program.isEmpty() && !m_filePath.isEmpty()) {
        readAndLoad();
    } else {
        StudyFileText given;
        given.path = m_filePath;
        given.status = StudyFileText::Read;
        given.text = m_program;
        textRead(given);
    }
}

void ScriptIndicatorPlot::placeHolder()
{
    // Nothing says yet how many curves it has; one empty curve goes where the chart puts the
    // study, and its notice with it (an overlay's over the prices).
    m_unloaded = true;
    if (!curves().isEmpty())
        return;
    auto *curve = new PlotCurve(QString());
    appendCurve(curve);
    curve->attach(this);
    curve->setVisible(true);
    curve->setYAxis(yRight);
}

void ScriptIndicatorPlot::showLoading()
{
    m_loading = true;
    setNotice(tr("%1 is loading…").arg(studyName()));
}

void ScriptIndicatorPlot::endLoading()
{
    if (!m_loading)
        return;
    m_loading = false;
    emit loadFinished();
}

void ScriptIndicatorPlot::readAndLoad()
{
    showLoading();
    readStudyFileTexts({m_filePath}, this,
                       [this](const QVector<StudyFileText> &texts) { textRead(texts.value(0)); });
}

void ScriptIndicatorPlot::textRead(const StudyFileText &text)
{
    if (!text.isRead()) {
        // Nothing to load: the pane says why and waits for the file to be mended.
        m_program.clear();
        setEnabled(false);
        m_stopped = true;
        m_endedHost = true; // its handle is not sent the parameters: nothing is loaded
        m_unloaded = true;
        followFile(true);
        const QString logText = tr("%1 cannot be read: %2.").arg(m_filePath, text.reason);
        setNotice(tr("%1 cannot be read: %2.\n%3").arg(studyName(), text.reason, runsAgainText()), logText);
        endLoading();
        return;
    }
    m_program = text.text;
    // A study whose file ended a study host, or ran past the limit as it was read, and has not
    // changed since would only do that again: it stays stopped, saying why, and runs once it
    // is added again or its file changes.
    const QString fault
        = m_filePath.isEmpty() ? QString() : StudyFileFaults::of(m_services).faultOf(m_filePath, m_program);
    if (!fault.isEmpty()) {
        stopUnloaded(fault);
        endLoading();
        return;
    }
    if (m_program.isEmpty()) {
        setEnabled(false);
        endLoading();
        setNotice(QString());
        return;
    }
    setEnabled(true);
    m_stopped = false;
    m_endedHost = false;
    startEngine(m_program);
}

void ScriptIndicatorPlot::startEngine(const QString &program)
{
    // The file's top level runs once, in the study's engine in the host, with every global
    // exec gets; the description comes back with described(). Runs wait for it: the host
    // answers in order, and the pane asks for none until its curves are made.
    showLoading();
    ScriptStudyLoad load;
    load.program = program;
    load.filePath = m_filePath;
    load.timeLimitMs = m_timeLimitMs;
    load.hasTables = snapshotTables(&load.tables);
    m_study->load(load, m_order != nullptr);
    // The new engine learns the parameters ahead of its first run.
    m_study->setParameters(m_parameters);
}

ScriptIndicatorPlot::~ScriptIndicatorPlot()
{
    // Its engine in the host goes with the handle; a run under way there is not waited for.
    m_study.reset();
    // Detaches it from whichever pane shows it, the price pane included.
    delete m_notice;
}

QString ScriptIndicatorPlot::studyName() const
{
    return m_filePath.isEmpty() ? tr("The study") : QFileInfo(m_filePath).fileName();
}

QString ScriptIndicatorPlot::runsAgainText() const
{
    return m_filePath.isEmpty() ? tr("It runs again when its parameters are set (Edit Study).")
                                : tr("It runs again when its file changes or its parameters are set (Edit Study).");
}

void ScriptIndicatorPlot::stopAsCulprit(const QString &reason)
{
    if (m_stopped && m_endedHost)
        return;
    m_endedHost = true;
    m_running = false;
    m_restarting = false;
    m_pending.reset();
    m_stopped = true;
    m_lastValues.clear();
    clearShownValues();
    followFile(true);
    const QString name = m_filePath.isEmpty() ? tr("The study") : m_filePath;
    const QString logText = tr("%1 is stopped: its script ended the study engine: %2.").arg(name, reason);
    // Kept across starts: restored from a workspace, it comes back stopped instead of ending a
    // host again, and the Custom Studies scan does not read it, until its text changes.
    if (!m_filePath.isEmpty())
        StudyFileFaults::of(m_services).record(m_filePath, m_program,
                                               tr("its script ended the study engine: %1").arg(reason));
    emit scriptOutput(logText);
    setNotice(tr("%1 is stopped: its script ended the study engine: %2.\n%3").arg(studyName(), reason, runsAgainText()),
              logText);
    replot();
    endLoading();
}

void ScriptIndicatorPlot::stopUnloaded(const QString &reason)
{
    placeHolder();
    m_stopped = true;
    m_endedHost = true; // its handle is not sent the parameters: there is nothing loaded
    followFile(true);
    const QString logText = tr("%1 was not run: earlier, %2.").arg(m_filePath.isEmpty() ? studyName() : m_filePath, reason);
    setNotice(tr("%1 is stopped: earlier, %2.\n%3").arg(studyName(), reason, runsAgainText()), logText);
}

void ScriptIndicatorPlot::loadUnloaded()
{
    // The curves are made as the file now describes them, as at the study's making; the
    // placement stays where it was put.
    m_stopped = false;
    m_endedHost = false;
    if (m_program.isEmpty() && !m_filePath.isEmpty())
        readAndLoad();
    else
        startEngine(m_program);
}

void ScriptIndicatorPlot::hostEnded(const QString &reason, bool culprit)
{
    if (culprit) {
        stopAsCulprit(reason);
        return;
    }
    // Its engine went with the host through no fault of its own: it is loaded again in a new
    // host, ahead of its run, which is asked for again (or anew) for the bars as they are now.
    if (m_stopped)
        return;
    m_restarting = true;
    setNotice(tr("The study engine ended (%1); %2 is restarting.").arg(reason, studyName()));
    if (!m_running)
        updateAll();
}

void ScriptIndicatorPlot::refused(const QString &reason)
{
    m_running = false;
    m_pending.reset();
    const QString name = m_filePath.isEmpty() ? tr("The study") : m_filePath;
    // A dropped load is sent again ahead of the study's next run, once a host can start: the
    // next change of the bars tries again, and its description then makes the curves.
    endLoading();
    setNotice(tr("%1 cannot run: %2.").arg(studyName(), reason), tr("%1 cannot run: %2.").arg(name, reason));
}

void ScriptIndicatorPlot::applyLoadedDescription(const ScriptStudyDescription &description)
{
    if (m_stopped && m_endedHost)
        return; // a load answered after the study was stopped: nothing of it is wanted
    if (!description.answered) {
        // Nothing describes the study: it stays stopped, and says so, until the user's word or
        // a change of its file.
        reportInterrupted(tr("while it was loaded"));
        m_stopped = true;
        m_pending.reset();
        followFile(true);
        setNotice(tr("%1 is stopped: its file did not finish loading within %2 s.\n%3")
                      .arg(studyName())
                      .arg(m_timeLimitMs / 1000.0)
                      .arg(runsAgainText()));
        endLoading();
        return;
    }
    const bool made = m_unloaded;
    applyDescription(description);
    m_unloaded = false;
    if (made && m_attributes) {
        // What the user set (a stored axis, levels) stands over what the file describes, as it
        // did when the description came first.
        AutoReplotGuard guard(this);
        cxta::applyPaneAttributes(this, *m_attributes);
        applyPens();
    }
    QString logText;
    if (description.interrupted) {
        // The top level ran once, to the limit; what "obj" held then still describes the study
        // and exec runs. The pane keeps saying so, as it keeps a top level's error.
        reportInterrupted(tr("while it was loaded"));
        m_loadError = tr("%1 did not finish loading within %2 s; it runs with what it defined by then.")
                          .arg(studyName())
                          .arg(m_timeLimitMs / 1000.0);
    } else {
        m_loadError = description.errorText.isEmpty() ? QString() : errorNotice(description.errorText);
        logText = description.errorText.isEmpty() ? QString() : errorMessage(description.errorText);
    }
    if (!m_stopped)
        setNotice(standingNotice(), logText);
    endLoading();
    replot();
    updateAll();
}

void ScriptIndicatorPlot::reloadedInNewHost(const ScriptStudyDescription &description)
{
    if (description.interrupted)
        reportInterrupted(tr("while it was loaded"));
    // A study whose first load found no host is made now, by the load sent ahead of its run.
    if (m_unloaded && !m_stopped && description.answered) {
        applyDescription(description);
        m_unloaded = false;
        if (m_attributes)
            cxta::applyPaneAttributes(this, *m_attributes);
        applyPens();
        replot();
    }
}

QString ScriptIndicatorPlot::sendOrder(const ScriptOrderCall &call)
{
    if (!m_order || !m_forexConnect)
        return tr("orders are not taken here. Nothing was sent.");
    // The order object checks the call as it does a script's in the program; the builder's
    // refusal (a rate that is no number, an amount out of the broker's bounds) is heard while
    // the call runs, and a call that sent nothing says so.
    OrderRequestManager *orders = m_forexConnect->orderRequestManager();
    QString refusal;
    bool left = false;
    const QMetaObject::Connection heard = connect(orders, &OrderRequestManager::requestError,
                                                  [&refusal](const QString &error) { refusal = error; });
    const QMetaObject::Connection sent = connect(orders, &OrderRequestManager::requestSent, [&left] { left = true; });
    const QString &timeInForce = call.timeInForce;
    switch (call.command) {
    case ScriptOrderCall::TrueMarket:
        m_order->createTrueMarketOrder(call.symbol, call.accountId, call.amount, call.buySell, call.stop, call.limit,
                                       timeInForce);
        break;
    case ScriptOrderCall::TrueMarketPegged:
        m_order->createTrueMarketOrderPegged(call.symbol, call.accountId, call.amount, call.buySell, call.stop,
                                             call.limit, timeInForce);
        break;
    case ScriptOrderCall::MarketClose:
        m_order->createMarketCloseOrder(call.symbol, call.accountId, call.tradeId, call.amount, call.rate,
                                        call.buySell);
        break;
    case ScriptOrderCall::StopLimit:
        m_order->createStopLimitOrder(call.symbol, call.accountId, call.tradeId, call.amount, call.rate, call.buySell,
                                      call.orderType);
        break;
    case ScriptOrderCall::Edit:
        m_order->editOrder(call.orderId, call.accountId, call.amount, call.rate);
        break;
    case ScriptOrderCall::EntryLimitStop:
        m_order->createEntryLimitStopOrder(call.symbol, call.accountId, call.amount, call.rate, call.buySell,
                                           call.orderType, call.stop, call.limit, timeInForce);
        break;
    case ScriptOrderCall::Delete:
        m_order->deleteOrder(call.orderId, call.accountId);
        break;
    case ScriptOrderCall::Range:
        m_order->createRangeOrder(call.symbol, call.accountId, call.amount, call.rate, call.rateMax, call.buySell,
                                  call.stop, call.limit, timeInForce);
        break;
    case ScriptOrderCall::RangeClose:
        m_order->createRangeCloseOrder(call.symbol, call.accountId, call.tradeId, call.amount, call.rate, call.rateMax,
                                       call.buySell, timeInForce);
        break;
    case ScriptOrderCall::TrueMarketClose:
        m_order->createTrueMarketCloseOrder(call.symbol, call.accountId, call.tradeId, call.amount, call.buySell);
        break;
    }
    disconnect(heard);
    disconnect(sent);
    if (left)
        return QString();
    return refusal.isEmpty() ? tr("Nothing was sent.") : refusal;
}

void ScriptIndicatorPlot::applyDescription(const ScriptStudyDescription &description)
{
    setDisplayName(description.name, true);
    // The chart placed the study where its maker said, before the file was known; what the
    // file names shows once the study is added again.

    // One redraw for all the curves, however many the file lists.
    AutoReplotGuard guard(this);
    if (m_unloaded) {
        // A study not loaded yet has one empty curve, which the chart put where the study goes
        // (over the prices or in its pane); the curves the file describes are drawn there.
        QwtPlot *pane = curves().isEmpty() || !curves().constFirst()->plot() ? this : curves().constFirst()->plot();
        m_curveCount = description.curves.size();
        // A study of no curves keeps none, its placeholder neither.
        while (curves().size() > m_curveCount) {
            QwtPlotItem *extra = curves().constLast();
            removeCurve(extra);
            extra->detach();
            delete extra;
        }
        for (int i = curves().size(); i < m_curveCount; ++i) {
            auto *curve = new PlotCurve(QString());
            appendCurve(curve);
            curve->attach(pane);
            curve->setVisible(true);
            curve->setYAxis(yRight);
        }
    }
    const QList<QwtPlotItem *> own = curves();
    for (int i = 0; i < own.size() && i < description.curves.size(); ++i) {
        auto *curve = static_cast<PlotCurve *>(own.at(i));
        curve->setTitle(description.curves.at(i).title);
        curve->setStyle(QwtPlotCurve::CurveStyle(description.curves.at(i).style));
    }

    if (testFlag(Overlay)) {
        setFlag(FitValueAxis, false);
        return;
    }
    const double axisMin = description.axisMin;
    const double axisMax = description.axisMax;
    if (axisMin == axisMax || !std::isfinite(axisMin) || !std::isfinite(axisMax)) {
        setFlag(FitValueAxis, true);
    } else {
        setFlag(FitValueAxis, false);
        setAutoScale(false);
        setAxisScale(yRight, axisMin, axisMax);
    }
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

bool ScriptIndicatorPlot::ordersAllowedInStudies(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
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
    // The text the study runs; the dialog reads it in the study's own host.
    auto *dialog = new ScriptIndicatorDialog(m_services, m_study->host(), m_program, m_filePath, parent);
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

void ScriptIndicatorPlot::reportInterrupted(const QString &where)
{
    const QString name = m_filePath.isEmpty() ? tr("The study") : m_filePath;
    const QString message = tr("%1 did not finish within %2 s %3 and was stopped; the study shows nothing.")
                                .arg(name)
                                .arg(m_timeLimitMs / 1000.0)
                                .arg(where);
    if (m_services.log)
        m_services.log->error(message);
    emit scriptOutput(message);
}

QString ScriptIndicatorPlot::errorMessage(const QString &errorText) const
{
    return m_filePath.isEmpty() ? tr("Returned %1").arg(errorText) : tr("%1 returned %2").arg(m_filePath, errorText);
}

QString ScriptIndicatorPlot::errorNotice(const QString &errorText) const
{
    return m_filePath.isEmpty() ? tr("Returned %1").arg(errorText)
                                : tr("%1 returned %2").arg(QFileInfo(m_filePath).fileName(), errorText);
}

void ScriptIndicatorPlot::reportCallbackStopped(const QString &message)
{
    // Said where exec's stop and errors are said: the output, the log and the pane. Stopped
    // outside every run (after the top level, at a table's change), the function leaves no
    // result behind to say it, and the study goes on: the pane keeps the notice beside the
    // load's error while exec has nothing else to say, as a stopped function stays stopped
    // (a handler disconnected, a promise rejected) until the text is loaded again.
    emit scriptOutput(message);
    const QString line = m_filePath.isEmpty() ? message : tr("%1: %2").arg(QFileInfo(m_filePath).fileName(), message);
    if (!m_stoppedCallbacks.contains(line))
        m_stoppedCallbacks.append(line);
    const QString logText = m_filePath.isEmpty() ? message : tr("%1: %2").arg(m_filePath, message);
    // A study stopped in exec keeps saying that.
    setNotice(m_stopped ? notice() : standingNotice(), logText);
}

QString ScriptIndicatorPlot::standingNotice() const
{
    QStringList lines = m_stoppedCallbacks;
    if (!m_loadError.isEmpty())
        lines.prepend(m_loadError);
    return lines.join(QLatin1Char('\n'));
}

QString ScriptIndicatorPlot::notice() const
{
    return m_notice && m_notice->plot() ? m_notice->text().text() : QString();
}

void ScriptIndicatorPlot::setNotice(const QString &text, const QString &logText)
{
    if (!logText.isEmpty() && logText != m_loggedNotice) {
        if (m_services.log)
            m_services.log->error(logText);
        m_loggedNotice = logText;
    }
    if (text.isEmpty()) {
        m_loggedNotice.clear();
        m_notice->setText(QwtText());
        if (m_notice->plot())
            m_notice->detach();
        watchNoticePane(nullptr);
        return;
    }
    QwtText label(text, QwtText::PlainText);
    label.setRenderFlags(Qt::AlignCenter);
    label.setColor(QColor(221, 0, 0));
    m_notice->setText(label);
    placeNotice();
}

void ScriptIndicatorPlot::placeNotice()
{
    if (!m_notice || m_notice->text().isEmpty())
        return;
    // An overlay's curves are drawn on the price pane: the text goes where the curves are.
    QwtPlot *pane = curves().isEmpty() || !curves().constFirst()->plot() ? this : curves().constFirst()->plot();
    if (m_notice->plot() != pane) {
        m_notice->attach(pane);
        watchNoticePane(pane);
    }
}

void ScriptIndicatorPlot::watchNoticePane(QwtPlot *pane)
{
    // A pane deletes the items attached to it as it goes. The price pane may go before this
    // study does (a chart closed while an overlay says it loads): the notice it took along is
    // not this study's to delete any more, and a new one takes its place.
    disconnect(m_noticePaneWatch);
    m_noticePane = pane;
    if (!pane || pane == this)
        return;
    m_noticePaneWatch = connect(pane, &QObject::destroyed, this, [this, pane] {
        if (m_noticePane != pane)
            return;
        m_noticePane = nullptr;
        m_notice = new PaneNoticeItem;
        m_notice->setZ(92);
    });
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
    // New parameters (the study dialog's OK) are the user's word to try a stopped study again.
    if (m_constructed && m_stopped) {
        // Nor is the file on the record of faulty study files any more.
        if (m_endedHost && !m_filePath.isEmpty())
            StudyFileFaults::of(m_services).forget(m_filePath);
        followFile(false);
        if (m_unloaded) {
            m_parameters = parameters;
            loadUnloaded();
            return;
        }
        m_stopped = false;
        m_endedHost = false;
        setNotice(standingNotice());
    }
    // Ahead of any run asked for after this; a study whose engine went with a host is loaded
    // again first, unless it is what ended the host: that one waits for the user's word.
    m_study->setParameters(parameters, !(m_stopped && m_endedHost));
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

ScriptStudyJob ScriptIndicatorPlot::makeJob() const
{
    ScriptStudyJob job;
    job.bars = inputSamples();
    const QwtScaleDiv &visible = axisScaleDiv(QwtPlot::xBottom);
    job.hasView = true;
    job.visibleLower = visible.lowerBound();
    job.visibleUpper = visible.upperBound();
    job.barsOffset = barsOffset();
    job.hasTables = snapshotTables(&job.tables);
    return job;
}

bool ScriptIndicatorPlot::snapshotTables(ScriptTableSnapshot *tables) const
{
    if (!m_forexConnect || !m_forexConnect->isTablesLoaded())
        return false;
    // The tables' rows are shared, not copied; the broker's next write to a row copies.
    tables->accounts = m_forexConnect->accountTableModel()->records();
    tables->closedTrades = m_forexConnect->closedTradeModel()->records();
    tables->messages = m_forexConnect->messageModel()->records();
    tables->offers = m_forexConnect->offerTableModel()->records();
    tables->offerExtras = m_forexConnect->offerTableModel()->extraValues();
    tables->orders = m_forexConnect->orderModel()->records();
    tables->summaries = m_forexConnect->summaryModel()->records();
    tables->trades = m_forexConnect->tradeModel()->records();
    return true;
}

void ScriptIndicatorPlot::send(const ScriptStudyJob &job)
{
    if (m_running) {
        // One run at a time; of the changes that come meanwhile only the newest is run.
        m_pending = std::make_unique<ScriptStudyJob>(job);
        return;
    }
    m_running = true;
    m_study->run(job);
}

void ScriptIndicatorPlot::evaluate(const QString &code)
{
    if (code.isEmpty())
        return;
    ScriptStudyJob job = makeJob();
    job.code = code;
    m_study->run(job);
}

void ScriptIndicatorPlot::calculate()
{
    // Its text is not loaded yet: a run now would come before the load.
    if (m_loading)
        return;
    send(makeJob());
}

bool ScriptIndicatorPlot::updateAll()
{
    if (!isEnabled()) {
        placeNotice(); // a file that cannot be read says so where the chart put the study
        return true;
    }
    if (size() == 0) {
        clearGoneBars();
        return true;
    }
    if (m_stopped || m_loading) {
        // A study made stopped or loading was placed after its notice was set: the notice
        // follows its curves.
        placeNotice();
        return true;
    }
    // exec hands back whole series, any value of which may differ after a tick: every run
    // computes and shows everything.
    calculate();
    return true;
}

void ScriptIndicatorPlot::clearGoneBars()
{
    // The values, tag and drawings of bars that are gone (another symbol, one the feed does not
    // know, a reload) would be read as the coming bars' until these arrive; nor is a run for
    // them wanted any more.
    m_pending.reset();
    m_lastValues.clear();
    if (!m_drawings->drawingIds().isEmpty()) {
        m_drawings->removeAll();
        replot();
    }
    clearShownResults();
}

void ScriptIndicatorPlot::applyResult(ScriptStudyResult result)
{
    if (result.evaluation) {
        const ScriptStudyDrawings::Applied drawn = m_drawings->apply(result.drawings);
        if (drawn.overLimit)
            stopForDrawings();
        if (!result.drawings.isEmpty() && m_drawings->pane())
            m_drawings->pane()->replot();
        emit evaluated(result.value, result.valueIsError);
        return;
    }
    m_running = false;
    m_lastExecNs = result.execNs;
    m_interrupted = result.interrupted;
    // Back in a new host: what it says now replaces the restart's notice.
    if (m_restarting) {
        m_restarting = false;
        setNotice(standingNotice());
    }
    // A run asked for before the bars went has nothing to show on none.
    const bool barsGone = size() == 0;
    if (barsGone) {
        result.rows.clear();
        result.drawings.clear();
    }
    if (m_interrupted) {
        m_lastValues.clear();
        reportInterrupted(tr("in exec"));
        m_stopped = true;
        m_pending.reset();
        followFile(true);
        setNotice(tr("%1 is stopped: it did not finish within %2 s.\n%3")
                      .arg(studyName())
                      .arg(m_timeLimitMs / 1000.0)
                      .arg(runsAgainText()));
    } else {
        m_lastValues = result.rows;
        if (!result.errorText.isEmpty()) {
            const QString message = errorMessage(result.errorText);
            emit scriptOutput(message);
            setNotice(errorNotice(result.errorText), message);
        } else if (result.ran) {
            setNotice(standingNotice());
        }
    }
    placeNotice();
    QwtPlot *pane = curves().isEmpty() ? nullptr : curves().constFirst()->plot();
    ScriptStudyDrawings::Applied drawn;
    changeCurvesOn(pane, 0, [this, &result, &drawn, barsGone] {
        if (m_interrupted || barsGone)
            clearCurves();
        else
            showValues(result.rows);
        // In the same repaint as the curves, on the pane that shows them.
        drawn = m_drawings->apply(result.drawings);
    });
    if (drawn.overLimit)
        stopForDrawings();
    emit dataChanged();
    // The pane that shows the drawings repaints with the curves, unless no curve is on it (an
    // overlay that only draws).
    QwtPlot *drawnOn = m_drawings->pane();
    if (drawnOn && (drawn.repaint || (!result.drawings.isEmpty() && drawnOn != pane && drawnOn != this)))
        drawnOn->replot();
    if (m_pending) {
        const std::unique_ptr<ScriptStudyJob> next = std::move(m_pending);
        send(*next);
    }
    emit resultApplied();
}

void ScriptIndicatorPlot::stopForDrawings()
{
    // Past the bound it would only add more at every run: stopped as at the time limit.
    const QString logText = tr("%1 is stopped: it keeps more than %2 drawings.")
                                .arg(m_filePath.isEmpty() ? tr("The study") : m_filePath)
                                .arg(ScriptStudyDrawings::kLimit);
    m_stopped = true;
    m_pending.reset();
    m_lastValues.clear();
    m_drawings->removeAll();
    clearShownValues();
    followFile(true);
    emit scriptOutput(logText);
    setNotice(tr("%1 is stopped: it keeps more than %2 drawings (labels, lines, shapes).\n%3")
                  .arg(studyName())
                  .arg(ScriptStudyDrawings::kLimit)
                  .arg(runsAgainText()),
              logText);
}

void ScriptIndicatorPlot::followFile(bool follow)
{
    if (!follow || m_filePath.isEmpty()) {
        if (m_file) {
            // May be the follower whose signal is being handled.
            m_file->deleteLater();
            m_file = nullptr;
        }
        return;
    }
    if (m_file)
        return;
    m_file = new ScriptFile(this);
    // What is on disk now is the starting point: only a later change is the user's fix. The
    // follower reads as every study file is read (checked, bounded; studyfiletext.h), so a
    // pipe or a device put in its place is never read. A file that cannot be read now is
    // still followed.
    if (!m_file->read(m_filePath))
        m_file->setPath(m_filePath);
    connect(m_file, &ScriptFile::changedOnDisk, this, &ScriptIndicatorPlot::reloadChangedFile);
}

void ScriptIndicatorPlot::reloadChangedFile()
{
    if (!m_stopped || !m_file)
        return;
    followFile(false);
    m_running = false;
    m_pending.reset();
    m_stopped = false;
    m_endedHost = false;
    m_restarting = false;
    m_interrupted = false;
    m_stoppedCallbacks.clear();
    // The drawings and values came from the old text.
    m_drawings->removeAll();
    m_lastValues.clear();
    clearCurves();
    replot();
    // The new text is read afresh, checked as at the study's making, and loaded in a new engine.
    m_program.clear();
    readAndLoad();
}

void ScriptIndicatorPlot::clearCurves()
{
    for (QwtPlotItem *item : curves())
        static_cast<PlotCurve *>(item)->setData(new LineData(QVector<double>()));
}

void ScriptIndicatorPlot::clearShownValues()
{
    // As a run's values are shown: the pane that holds the curves repaints them and the value
    // tags they put on its axis.
    QwtPlot *pane = curves().isEmpty() ? nullptr : curves().constFirst()->plot();
    changeCurvesOn(pane, 0, [this] { clearCurves(); });
    emit dataChanged();
}

void ScriptIndicatorPlot::showValues(const QVector<QVector<double>> &rows)
{
    const int bars = size();
    // The bars may have changed since the run was asked for; values past the oldest place
    // the chart has now are left out (the next run brings the rest up to date).
    const int places = qMax(0, bars + qMax(0, barsOffset()));
    const QList<QwtPlotItem *> own = curves();
    for (int i = 0; i < rows.size() && i < own.size(); ++i) {
        QVector<double> values = rows.at(i);
        if (values.isEmpty())
            continue;
        if (values.size() > places)
            values = values.mid(values.size() - places);
        const int n = values.size();
        static_cast<PlotCurve *>(own.at(i))->setData(new LineData(values, bars + barsOffset() - n));
    }
}
