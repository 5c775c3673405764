/*
 * Decodes WEX trade messages in a worker and hands the trades on in batches. Each message is
 * parsed into records that wait in one queue; a flush sends the queue as a single signal, which
 * the client re-emits whole and then trade by trade. The queue is shared by all pairs, so each
 * record carries its own symbol.
 */
#include "exchanges/adapters/wex/wexpusherclient.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace wex {
namespace {

// A number written as text, finite.
bool textNumber(const QJsonValue &value, double *number)
{
    bool ok = false;
    // A JSON value that is not a string reads as empty text and fails here: "1.5" passes, a bare
    // 1.5 does not.
    const double parsed = value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *number = parsed;
    return true;
}

} // namespace

WexTickWorker::WexTickWorker(cxdata::Clock *clock) : PusherTickWorker(clock)
{
    // Queued signals between threads can carry these types only once they are registered.
    qRegisterMetaType<wex::TradeEvent>("wex::TradeEvent");
    qRegisterMetaType<QVector<wex::TradeEvent>>("QVector<wex::TradeEvent>");
}

WexTickWorker::~WexTickWorker() = default;

void WexTickWorker::enqueueTextMessage(QString event, QString currencyPair, QString message)
{
    if (event != QLatin1String("trades"))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isArray())
        return;
    // Division drops the milliseconds: 1500000000999 gives 1500000000, stored below as
    // 1500000000000.
    const qint64 seconds = clock()->currentMSecsSinceEpoch() / 1000;
    const QJsonArray entries = document.array();
    for (const QJsonValue &value : entries) {
        // An entry that is no array, or is too short, yields undefined values; these read as empty
        // text and the entry is skipped.
        const QJsonArray entry = value.toArray();
        const QString type = entry.at(0).toString();
        TradeEvent trade;
        // A price of 0 or below would draw a spike to the floor; a negative amount would take
        // volume away from the minute.
        if (type.isEmpty() || !textNumber(entry.at(1), &trade.price) || trade.price <= 0.0
            || !textNumber(entry.at(2), &trade.amount) || trade.amount < 0.0)
            continue;
        trade.symbol = currencyPair;
        trade.time = seconds * 1000;
        trade.side = cxfeed::tradeSide(type);
        // Reached only by accepted trades, so a rejected entry adds nothing to the minute's
        // volume.
        trade.minuteVolume = addToMinute(currencyPair, trade.time, trade.amount);
        m_queue.append(trade);
    }
}

void WexTickWorker::flushQueue()
{
    if (m_queue.isEmpty())
        return;
    emit tradeEvents(m_queue);
    // The signal took its own copy of the vector, so clearing the queue leaves the batch intact
    // for its receivers.
    m_queue.clear();
}

WexPusherClient::WexPusherClient(QSharedPointer<kestal::Log> log, QObject *parent)
    : PusherTradeClient(std::move(log), QString::fromLatin1(kDefaultApplicationKey),
                        QString::fromLatin1(kDefaultCluster), parent)
{
    auto *worker = new WexTickWorker();
    // Connected before the worker starts, so that no batch goes unheard.
    connect(worker, &WexTickWorker::tradeEvents, this, &WexPusherClient::onTradeEventsReceived);
    startWorker(worker);
}

WexPusherClient::~WexPusherClient() = default;

QString WexPusherClient::channelName(const QString &pair) const
{
    return pair + QStringLiteral(".trades");
}

void WexPusherClient::onTradeEventsReceived(QVector<TradeEvent> trades)
{
    emit tradeEvents(trades);
    for (const TradeEvent &trade : qAsConst(trades))
        emit lastTradeEvent(trade);
}

} // namespace wex
