#pragma once

// The one place where a broker order command becomes a library order request: each operation
// writes the numbered parameters of its command, lets the session's request factory make the
// request, sends it through the session client and returns the request id at once (empty when
// nothing was sent). The outcome arrives later as a signal carrying the same id.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include "broker/session/responsemanager.h"
#include "marketdata/tradingrecords.h"
#include "platform/forexconnect/forexconnect.h"

namespace kestal {
class Log;
}

class SessionClient;

class OrderRequestManager : public QObject
{
    Q_OBJECT

public:
    // Requests are made with the client's session and sent through the client.
    OrderRequestManager(SessionClient *client, QSharedPointer<kestal::Log> log, QObject *parent = nullptr);
    ~OrderRequestManager() override;

    // One numbered parameter of a command, in writing order.
    struct Parameter
    {
        int id = 0;
        O2GValueKind kind = ValueText;
        QByteArray text;
        int integer = 0;
        double number = 0.0;

        static Parameter textValue(int id, const QByteArray &value) { return Parameter{id, ValueText, value, 0, 0.0}; }
        static Parameter integerValue(int id, int value) { return Parameter{id, ValueInt, QByteArray(), value, 0.0}; }
        static Parameter realValue(int id, double value) { return Parameter{id, ValueDouble, QByteArray(), 0, value}; }
    };
    using Parameters = QVector<Parameter>;

    // Writes the parameters into a value map of the session's request factory, in order (the
    // edit-order dialogs build their maps with it too). A NaN or infinite number is never
    // written: the map stays untouched and the answer is false (nonFiniteError says why).
    static bool writeParameters(IO2GValueMap *map, const Parameters &parameters);

    // The refusal text for the first NaN or infinite number among the parameters, or empty
    // when every number is finite.
    static QString nonFiniteError(const Parameters &parameters);

    // Why a request of these parameters must not leave, or empty when it may: a number that is
    // not finite, or an amount the broker's trading settings do not take. An order that opens
    // or grows a position (at market, in a range, an entry order or the edit of one) is held
    // to the minimum, maximum and base unit of its instrument and account; one that closes or
    // protects a trade only to an amount above 0, so that a changed setting never keeps a
    // trader from closing what is held. Every request of this manager and of the order
    // dialogs is asked, so no caller (a script, the spreadsheet, a ticket) goes around it.
    static QString refusal(IO2GSession *session, const Parameters &parameters);

    // Sends a request through the session client and connects its answers to this manager
    // (the trade manager's batches use it too). Returns the reply, or null. descriptions name
    // what the request (or each child of a batch, in order) asks for, for the log of a refusal
    // ("Market order Buy 1000 EUR/USD"); missing ones are said by the request id alone.
    corvexa::forexconnect::AbstractReply *sendRequest(IO2GRequest *request, const QStringList &descriptions = {});

    // What a request of these parameters asks for, in the words of the log: the kind of order,
    // the side, amount and instrument, the trade or order it acts on, its rate.
    static QString describe(IO2GSession *session, const Parameters &parameters);

    // What a request still waiting for its answer asks for, as the log says it; empty for an
    // id this manager does not know (or no longer waits for).
    QString requestDescription(const QByteArray &requestId) const;

    // "<what was asked> refused by the broker: <the broker's text>": the words of the log, for
    // every window that names the refused order in them.
    static QString refusalLine(const QString &description, const QString &error);

    // Sends a request whose parameters a caller wrote itself (the edit-order dialogs) on the
    // path of every other order: the same checks before it leaves, its refusal logged, told on
    // the status line and heard (requestFailed). Returns the request id, empty when nothing
    // was sent (requestError said why).
    QByteArray sendParameters(const Parameters &parameters);

signals:
    // A request left for the broker, with the id its answer will carry (for a batch, each
    // child's, as the broker answers them); emitted within the call that sent it, so that a
    // window can tell its own requests from those of others.
    void requestSent(QByteArray requestId);
    // A new order left with a stop, a limit or both attached: the broker may still reject them
    // after it has taken the order (stoplimitwatcher.h). Emitted within the call that sent it.
    void stopLimitRequested(QByteArray requestId, bool stop, bool limit);
    void requestCompleted(QString requestId, QString orderId);
    void requestFailed(QString requestId, QString error);
    void requestError(QString error);

public slots:
    QByteArray createTrueMarketOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                     cxdata::trading::BuySell buySell, int stopPips, int limitPips,
                                     const QByteArray &timeInForce = QByteArray());
    QByteArray createTrueMarketOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                     cxdata::trading::BuySell buySell, double stopRate = 0, double limitRate = 0,
                                     const QByteArray &timeInForce = QByteArray(),
                                     const QDateTime &expireDateTime = QDateTime());
    QByteArray createRangeOrder(const QByteArray &offerID, const QByteArray &accountID, int amount, double rateMin,
                                double rateMax, cxdata::trading::BuySell buySell, int stopPips, int limitPips,
                                const QByteArray &timeInForce = QByteArray());
    QByteArray createRangeOrder(const QByteArray &offerID, const QByteArray &accountID, int amount, double rateMin,
                                double rateMax, cxdata::trading::BuySell buySell, double stopRate = 0,
                                double limitRate = 0, const QByteArray &timeInForce = QByteArray());
    QByteArray createRangeCloseOrder(const QByteArray &offerID, const QByteArray &accountID, const QByteArray &tradeID,
                                     int amount, double rateMin, double rateMax, cxdata::trading::BuySell buySell,
                                     const QByteArray &timeInForce = QByteArray());
    QByteArray createTrueMarketCloseOrder(const QByteArray &offerID, const QByteArray &accountID,
                                          const QByteArray &tradeID, int amount, cxdata::trading::BuySell buySell);
    QByteArray createMarketCloseOrder(const QByteArray &offerId, const QByteArray &accountId, const QByteArray &tradeId,
                                      int amount, double rate, cxdata::trading::BuySell buySell);
    QByteArray createStopLimitOrder(const QByteArray &offerId, const QByteArray &accountId, const QByteArray &tradeId,
                                    int amount, double rate, cxdata::trading::BuySell buySell,
                                    const QByteArray &orderType);
    QByteArray editOrder(const QByteArray &orderId, const QByteArray &accountId, int amount, double rate);
    QByteArray createEntryLimitStopOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                         double rate, cxdata::trading::BuySell buySell, const QByteArray &orderType,
                                         const QByteArray &timeInForce = QByteArray(), double stopRate = 0,
                                         double limitRate = 0, const QDateTime &expireDateTime = QDateTime());
    QByteArray createEntryLimitStopOrder(const QByteArray &offerID, const QByteArray &accountID, int amount,
                                         double rate, cxdata::trading::BuySell buySell,
                                         cxdata::trading::OrderType orderType,
                                         const QByteArray &timeInForce = QByteArray(), double stopRate = 0,
                                         double limitRate = 0, const QDateTime &expireDateTime = QDateTime());
    QByteArray deleteOrder(const QByteArray &orderID, const QByteArray &accountID);

private slots:
    void onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    // Sides other than buy and sell are refused: the broker's code would make them sells.
    QByteArray send(const Parameters &parameters, int buySell);

    SessionClient *m_client;
    O2G2Ptr<IO2GSession> m_session;
    QSharedPointer<kestal::Log> m_log;
    // What each request waiting for its answer asks for, for the log of a refusal.
    QHash<QByteArray, QString> m_descriptions;
};
