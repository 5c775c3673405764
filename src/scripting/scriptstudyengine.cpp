#include "scripting/scriptstudyengine.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QQmlEngine>

#include <limits>

#include "broker/session/accounttableproxymodel.h"
#include "broker/session/closedtradetableproxymodel.h"
#include "broker/session/messagetableproxymodel.h"
#include "broker/session/offertableproxymodel.h"
#include "broker/session/ordertableproxymodel.h"
#include "broker/session/summarytableproxymodel.h"
#include "broker/session/tradetableproxymodel.h"
#include "scripting/scriptbounds.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scriptenginesetup.h"
#include "scripting/scriptorderforwarder.h"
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
double numberOf(const QJSValue &value, const ScriptTimeLimit &limit)
{
    if (value.isNumber())
        return value.toNumber();
    if (value.isUndefined() || value.isNull())
        return 0.0;
    return limit.variant(value).toDouble();
}

QJSValue wrapOwned(QJSEngine *engine, QObject *object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return engine->newQObject(object);
}

} // namespace

// The engine's read-only copies of the broker's tables, of the same classes as the broker's,
// so scripts see the same calls.
class ScriptStudyTables
{
public:
    void install(QJSEngine *engine)
    {
        const std::pair<const char *, QObject *> tables[] = {
            {"AccountTable", &accounts}, {"ClosedTradeTable", &closedTrades}, {"MessageTable", &messages},
            {"OfferTable", &offers},     {"OrderTable", &orders},             {"SummaryTable", &summaries},
            {"TradeTable", &trades},
        };
        for (const auto &table : tables)
            engine->globalObject().setProperty(QString::fromLatin1(table.first), wrapOwned(engine, table.second));
    }
    void assign(const ScriptTableSnapshot &snapshot)
    {
        accounts.assignRecords(snapshot.accounts);
        closedTrades.assignRecords(snapshot.closedTrades);
        messages.assignRecords(snapshot.messages);
        offers.setExtraValues(snapshot.offerExtras);
        offers.assignRecords(snapshot.offers);
        orders.assignRecords(snapshot.orders);
        summaries.assignRecords(snapshot.summaries);
        trades.assignRecords(snapshot.trades);
    }

    AccountTableProxyModel accounts;
    ClosedTradeTableProxyModel closedTrades;
    MessageTableProxyModel messages;
    OfferTableProxyModel offers;
    OrderTableProxyModel orders;
    SummaryTableProxyModel summaries;
    TradeTableProxyModel trades;
};

ScriptStudyEngine::ScriptStudyEngine(bool ordersAllowed, QObject *parent)
    : QObject(parent)
    , m_ordersAllowed(ordersAllowed)
{
}

ScriptStudyEngine::~ScriptStudyEngine()
{
    // The engine takes the Plot and application objects with it, before the tables they may
    // still point at.
    delete m_engine;
    m_engine = nullptr;
    m_tables.reset();
}

bool ScriptStudyEngine::runLimited(const std::function<void(const ScriptTimeLimit &)> &run)
{
    ScriptTimeLimit limit(m_engine, m_timeLimitMs);
    run(limit);
    return !limit.expired();
}

ScriptStudyDescription ScriptStudyEngine::load(const ScriptStudyLoad &load, const Reading &alsoRead)
{
    ScriptStudyDescription description;
    if (m_engine)
        return description;
    description.answered = true;
    m_timeLimitMs = load.timeLimitMs;
    m_engine = new QJSEngine(this);
    emit engineMade(m_engine);
    // A handler the study connects to one of its tables' signals, or a promise's callback,
    // runs outside exec: under the same limit, so it holds the study thread no longer than a run.
    ScriptCallbackGuard *guard = setUpScriptEngine(m_engine, m_timeLimitMs);
    connect(guard, &ScriptCallbackGuard::callbackInterrupted, this, &ScriptStudyEngine::callbackStopped);
    ScriptOrvaneObject *orvane = installApplicationGlobals(m_engine, nullptr, false);
    connect(orvane, &ScriptOrvaneObject::scriptOutput, this, &ScriptStudyEngine::output);
    m_plot = new ScriptPlotObject;
    connect(m_plot, &ScriptPlotObject::debugOutput, this, &ScriptStudyEngine::output);
    QQmlEngine::setObjectOwnership(m_plot, QQmlEngine::JavaScriptOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Plot"), m_engine->newQObject(m_plot));
    // The top level is a run like exec: it sees the tables and "Order" when exec would.
    if (load.hasTables)
        takeTables(load.tables);

    // The study's own debug, after the application object's.
    m_engine->evaluate(kPrelude, QString(), 1);
    const bool ran = runLimited([this, &load, &description](const ScriptTimeLimit &limit) {
        const QJSValue top = evaluateScript(m_engine, load.program, load.filePath, 1);
        if (top.isError())
            description.errorText = limit.text(top);
        QJSValue info = m_engine->globalObject().property(QStringLiteral("obj")).property(QStringLiteral("info"));
        if (info.isCallable()) {
            const QJSValue answer = info.call();
            if (answer.isError() && description.errorText.isEmpty())
                description.errorText = limit.text(answer);
        }
    });
    if (!ran)
        description.errorText.clear();
    // Reading "obj" may call the script's getters: a limit of its own, so a script stopped at
    // the limit above still gets described.
    const bool described = runLimited([this, &description, &alsoRead](const ScriptTimeLimit &limit) {
        describe(limit, &description);
        if (alsoRead)
            alsoRead(limit, m_obj);
    });
    description.interrupted = !ran || !described;
    return description;
}

void ScriptStudyEngine::describe(const ScriptTimeLimit &limit, ScriptStudyDescription *description)
{
    m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
    m_exec = m_obj.property(QStringLiteral("exec"));

    // A script may claim any length up to 2^32 - 1: the entries are read while the limit lasts.
    // The curves first: what exec's result is cut to.
    const QJSValue entries = m_obj.property(QStringLiteral("curves"));
    const qint64 count = qMin<qint64>(lengthOf(entries), std::numeric_limits<int>::max());
    for (qint64 i = 0; i < count && !limit.expired(); ++i) {
        QJSValue entry = entries.property(quint32(i));
        entry.setProperty(QStringLiteral("output"), m_engine->newArray());
        const QJSValue style = entry.property(QStringLiteral("style"));
        description->curves.append({limit.text(entry.property(QStringLiteral("title"))),
                                    style.isUndefined() ? 0 : style.toInt()});
    }
    m_curveCount = description->curves.size();

    description->name = limit.text(m_obj.property(QStringLiteral("name")));
    const QJSValue overlay = m_obj.property(QStringLiteral("overlay"));
    description->hasOverlay = overlay.isBool();
    description->overlay = overlay.toBool();
    if (m_obj.hasProperty(QStringLiteral("axisMin")))
        description->axisMin = m_obj.property(QStringLiteral("axisMin")).toNumber();
    if (m_obj.hasProperty(QStringLiteral("axisMax")))
        description->axisMax = m_obj.property(QStringLiteral("axisMax")).toNumber();
}

void ScriptStudyEngine::setParameters(const cxta::IndicatorParameters &parameters)
{
    if (!m_engine)
        return;
    // The entries are the script's objects: their getters run script code, and their count may
    // be anything up to 2^32 - 1. Both are held to the limit.
    runLimited([this, &parameters](const ScriptTimeLimit &limit) {
        const QJSValue entries = m_obj.property(QStringLiteral("parameters"));
        const qint64 count = lengthOf(entries);
        for (quint32 i = 0; i < count && !limit.expired(); ++i) {
            QJSValue entry = entries.property(i);
            const QString name = limit.text(entry.property(QStringLiteral("name")));
            QVariant stored = parameters.value(name);
            if (!stored.isValid())
                stored = parameters.value(QString::number(i));
            QString text = stored.toString();
            if (text.isEmpty()) {
                if (!entry.property(QStringLiteral("value")).isUndefined())
                    continue;
                const QJSValue fallback = entry.property(QStringLiteral("defaultValue"));
                text = fallback.isUndefined() ? QString() : limit.text(fallback);
            }
            entry.setProperty(QStringLiteral("value"), QJSValue(text));
        }
    });
}

void ScriptStudyEngine::takeTables(const ScriptTableSnapshot &tables)
{
    if (!m_tables) {
        m_tables = std::make_unique<ScriptStudyTables>();
        m_tables->install(m_engine);
        if (m_ordersAllowed) {
            // The order object proper is the program's; this one hands each call on and throws
            // the program's refusal in the script (scriptorderforwarder.h).
            auto *forwarded = new ScriptOrderForwarder([this](const ScriptOrderCall &call) {
                return m_orderSink ? m_orderSink(call) : tr("orders are not taken here. Nothing was sent.");
            });
            m_engine->globalObject().setProperty(QStringLiteral("Order"), m_engine->newQObject(forwarded));
        }
    }
    m_tables->assign(tables);
}

void ScriptStudyEngine::readRows(const QJSValue &value, qint64 places, const ScriptTimeLimit &limit,
                                 ScriptStudyResult *result) const
{
    const qint64 rows = qMin<qint64>(lengthOf(value), m_curveCount);
    result->rows.resize(int(rows));
    for (int i = 0; i < rows; ++i) {
        const QJSValue row = value.property(quint32(i));
        const int n = int(qMin(lengthOf(row), places));
        // exec gives the newest bar first; the curve takes the oldest first.
        QVector<double> &values = result->rows[i];
        values.resize(n);
        for (int k = 0; k < n; ++k)
            values[n - 1 - k] = numberOf(row.property(quint32(k)), limit);
    }
}

void ScriptStudyEngine::run(const ScriptStudyJob &job)
{
    if (!m_engine)
        return;
    QElapsedTimer timer;
    timer.start();
    ScriptStudyResult result;
    m_plot->setBars(job.bars, job.hasView, job.visibleLower, job.visibleUpper);
    if (job.hasTables)
        takeTables(job.tables);

    if (!job.code.isEmpty()) {
        result.evaluation = true;
        // The value is read within the limit: an object's getters and a Proxy's traps are code.
        result.interrupted = !runLimited([this, &job, &result](const ScriptTimeLimit &limit) {
            const QJSValue value = evaluateScript(m_engine, job.code);
            result.valueIsError = value.isError();
            result.value = value.isError() ? QVariant(limit.text(value)) : limit.variant(value);
        });
        if (result.interrupted) {
            result.valueIsError = true;
            result.value = tr("Script interrupted");
        }
    } else if (m_exec.isCallable()) {
        result.ran = true;
        // Reading the result is part of the run: its arrays may be the script's proxies, whose
        // traps are script code.
        result.interrupted = !runLimited([this, &job, &result](const ScriptTimeLimit &limit) {
            const QJSValue value = m_exec.call();
            if (value.isError())
                result.errorText = limit.text(value);
            // Values older than the first place on the chart would be drawn nowhere; a script's
            // length alone must not decide how much memory a tick takes.
            readRows(value, qMax<qint64>(0, qint64(job.bars.size()) + qMax(0, job.barsOffset)), limit, &result);
        });
        if (result.interrupted) {
            result.errorText.clear();
            result.rows.clear();
        }
    }
    result.drawings = m_plot->takeCommands();
    // The run's bars are let go of: the chart writes its last bar in place, which a copy held
    // here would turn into a copy of every column on the GUI thread.
    m_plot->setBars(TACandles(), false, 0.0, 0.0);
    result.execNs = timer.nsecsElapsed();
    emit finished(result);
}
