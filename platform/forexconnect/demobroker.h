#pragma once

// The demo broker: what the broker build logs in to on this machine, since the program cannot
// reach a real broker server (the broker's client library is proprietary and not here). It is
// seeded from a JSON file shipped beside the program ("demo_broker.json") and calls itself a
// demo everywhere it shows a name.
//
// One or two demo accounts and a dozen offers whose prices follow a seeded walk. Market orders
// fill at the current price (buys at the ask, sells at the bid); entry orders fill once when the
// price crosses their rate; stop and limit orders close their trade when the price reaches
// them; closed trades, balances, the summary and messages follow every fill. History is served
// from the same walk, so a chart's past and its live prices agree.
//
// Any user name and password log in, until a user changes the password ("ChangePassword"):
// from then on, for the rest of the run, that user logs in with the new password only.
//
// Time: the walk is a function of the time; the program moves it with a timer on the library
// thread (to the system clock moved by the description's "clockOffsetMs"), a test with
// advanceTo().

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

#include "platform/forexconnect/democontrol.h"
#include "platform/forexconnect/demostatement.h"
#include "platform/forexconnect/standinsession.h"

class QTimer;

namespace o2gstandin {

class DemoWalk;

struct DemoOffer
{
    QByteArray id;
    QByteArray instrument;
    QByteArray contractCurrency;
    int instrumentType = 1;
    int digits = 5;
    double pointSize = 0.0001;
    double price = 1.0;      // the walk's level at the start time
    double spread = 0.0002;  // ask minus bid
    double volatility = 0.001; // relative move per hour (one standard deviation)
    double pipCost = 0.1;    // account currency per point for 1000 units
    double marginPer1000 = 20.0;
};

struct DemoAccount
{
    QByteArray id;
    QByteArray name;
    double balance = 0.0;
};

// One line of the book an account starts with on the first login: a trade still open, a
// trade already closed, or an entry order waiting points away from the price.
struct DemoBookEntry
{
    enum Kind { Open, Closed, Entry };
    Kind kind = Open;
    QByteArray accountId;
    QByteArray offerId;
    bool buy = true;
    int amount = 0;
    double openedHoursAgo = 0.0;
    double closedHoursAgo = 0.0;
    QByteArray orderType; // entries: "LE" or "SE"
    double points = 0.0;  // entries: distance from the price, in points
};

struct DemoSettings
{
    QString name;
    quint64 seed = 1;
    qint64 startMs = 0; // where the walk starts (UTC); history reaches back no further
    // The demo's time less the system clock's: its market (prices, fills, history, server
    // time) runs that far from the machine's clock, e.g. on a weekday while the machine's
    // clock stands in the weekend, when the market is closed and charts take no prices.
    qint64 clockOffsetMs = 0;
    int tickMs = 500;   // how often live prices move in the program
    quint16 statementPort = 0; // where the statements are served on loopback (0: a free port)
    int controlPort = -1;      // where the control listens on loopback (0: a free port; -1: no control)
    QVector<DemoAccount> accounts;
    QVector<DemoOffer> offers;
    QVector<DemoBookEntry> book;
};

struct DemoTrade
{
    QByteArray id;
    QByteArray accountId;
    QByteArray offerId;
    bool buy = true;
    int amount = 0;
    double openRate = 0.0;
    qint64 openMs = 0;
    QByteArray openOrderId;
    QByteArray openRequestId;
    QByteArray stopOrderId;
    QByteArray limitOrderId;
    QByteArray originId; // the part closed off a trade: the trade that stays open
};

// The stop and limit an order gives the trade it opens: each a rate, or else a signed pip
// offset from the fill (a buy's stop below it, -50); 0 gives none.
struct DemoStopLimit
{
    double stopRate = 0.0;
    double stopPips = 0.0;
    double limitRate = 0.0;
    double limitPips = 0.0;
};

struct DemoOrder
{
    QByteArray id;
    QByteArray requestId;
    QByteArray accountId;
    QByteArray offerId;
    QByteArray tradeId; // stops and limits: the trade they close
    QByteArray type;    // "S", "L", "LE", "SE"
    bool buy = true;
    int amount = 0;
    double rate = 0.0;
    qint64 statusMs = 0;
    DemoStopLimit attached; // entries: what the trade gets when the order fills
};

// The most offers a description may list. Every offer's first price sums its walk from the
// start, so the first price of a long list from a start long ago took many seconds.
constexpr int kDemoMaxOffers = 100;

// Reads the settings; false with a reason for a file that is not a usable demo description.
bool parseDemoSettings(const QByteArray &json, DemoSettings *settings, QString *error);
// The file beside the program.
QString defaultDemoSettingsPath();
// The file a login reads: the one ORVANE_DEMO_BROKER names, else the one beside the program.
QString demoSettingsPath();

class DemoBroker : public Backend
{
public:
    // Without settings: the file beside the program (a login fails when it cannot be read).
    DemoBroker();
    DemoBroker(DemoSettings settings, bool ownClock);
    ~DemoBroker() override;

    // Moves the walk to utcMs (library thread; posted from elsewhere) and acts on every price
    // on the way, one second apart.
    void advanceTo(qint64 utcMs);
    // The bid and ask of an offer at a time (any thread; pure function of the settings).
    double bidAt(const QByteArray &offerId, qint64 utcMs) const;
    double askAt(const QByteArray &offerId, qint64 utcMs) const;
    qint64 now() const { return m_now; }
    // The time the demo's own clock reads now: the system clock moved by clockOffsetMs (what
    // the program's walk follows; a broker made without an own clock is moved by advanceTo()).
    qint64 clockMs() const;

    void start() override;
    void stop() override;
    void login(const QByteArray &user, const QByteArray &password, const QByteArray &url,
               const QByteArray &connection) override;
    void logout() override;
    void command(const O2G2Ptr<Request> &request) override;
    bool history(const SnapshotParameters &parameters, QVector<SnapshotBar> *bars, QByteArray *error) override;

    // The account statement of an account over a period (open ends 0), as its statement
    // address answers it; false for an account the broker does not hold. Library thread.
    bool writeStatement(const StatementQuery &query, QByteArray *xml) const;

    // Acts on a request of the control (democontrol.h); the HTTP status and the answer's body.
    // Library thread.
    int control(const DemoControlRequest &request, QByteArray *body);

private:
    // The commands of the session: one handler each, found by the command's name. A handler
    // returns false once it refused the command (or the part of a batch it was handed); the
    // rest command() answers and applies.
    struct Command;
    struct CommandEntry;
    using CommandHandler = bool (DemoBroker::*)(Command &command);
    using PartHandler = bool (DemoBroker::*)(Command &command, Request *part);
    static const CommandEntry *commandEntry(const QByteArray &name);
    void answerParts(Command &command, PartHandler handler);
    void refuse(const Command &command, const QByteArray &error);
    // Refuses the command when it places or moves a stop ("S") or a limit ("L") of a trade and
    // the control asked for the next one to be rejected; true when it did.
    bool refusesStopLimit(const Command &command, const QByteArray &orderType);
    bool createOrder(Command &command);
    bool openMarketTrade(Command &command, const QByteArray &orderId);
    bool placeEntryOrder(Command &command, const QByteArray &orderId);
    bool attachTradeOrder(Command &command);
    bool closeTradeOrder(Command &command, const QByteArray &orderId);
    bool closeNetPosition(Command &command, Request *part);
    bool deleteOrder(Command &command);
    bool editOrder(Command &command);
    bool setSubscriptionStatus(Command &command);
    bool setPartSubscriptionStatus(Command &command, Request *part);
    bool changePassword(Command &command);
    bool updateMarginRequirements(Command &command);

    bool ensureSettings(QByteArray *error);
    void connectSession();
    // What a logout and a lost session share: the clock stops, the statement address goes
    // (it lives as long as the session that handed it out) and the statement server closes.
    void endSession();
    void playStartingBook();
    void step(qint64 utcMs, QVector<TableUpdate> *updates);
    void tick();
    // An entry order fills: the order leaves, its trade opens with what the order carried.
    void fillEntryOrder(const DemoOrder &order, QVector<TableUpdate> *updates);

    QByteArray openTrade(const QByteArray &accountId, const QByteArray &offerId, bool buy, int amount,
                         const QByteArray &orderId, const QByteArray &requestId, QVector<TableUpdate> *updates);
    void closeTrade(const QByteArray &tradeId, double rate, const QByteArray &orderId, const QByteArray &requestId,
                    QVector<TableUpdate> *updates);
    // Closes amount of the trade: the part gets an id of its own and closes, the trade stays
    // open with the rest (and its stop and limit follow the rest).
    void closePartOfTrade(const QByteArray &tradeId, int amount, const QByteArray &orderId, const QByteArray &requestId,
                          QVector<TableUpdate> *updates);
    void attachOrder(const QByteArray &tradeId, const QByteArray &type, double rate, const QByteArray &requestId,
                     QVector<TableUpdate> *updates);
    // Attaches what an order asked for to the trade it opened (the pip forms from its open rate).
    void attachStopLimit(const QByteArray &tradeId, const DemoStopLimit &attached, const QByteArray &requestId,
                         QVector<TableUpdate> *updates);
    // The rate a stop or limit lands on for a fill at base: the rate if given, else base
    // moved by the pips; 0 for neither.
    double attachedRate(const QByteArray &offerId, double base, double rate, double pips) const;
    void removeOrder(const QByteArray &orderId, QVector<TableUpdate> *updates);
    void refreshAccount(const QByteArray &accountId, QVector<TableUpdate> *updates);
    void refreshSummary(const QByteArray &offerId, QVector<TableUpdate> *updates);
    // The subject names what a message is about ("trade 52", "order 51") when it is about one.
    void addMessage(const QByteArray &text, QVector<TableUpdate> *updates,
                    const QByteArray &subject = QByteArrayLiteral("Demo broker"));
    void openStatements();
    void openControl();
    int dropSession(qint64 lostMs, QByteArray *body);
    int callMargin(const QByteArray &accountId, QByteArray *body);
    QByteArray controlState() const;
    // Takes the stop (or the limit) off what an opening order or a filling entry order attaches
    // when the control asked for the next one to be rejected; the messages that say so, for the
    // caller to add after the row they concern (of, "trade 5" or "order 6", names it in the log).
    QByteArrayList rejectAttached(DemoStopLimit *attached, const QByteArray &of);
    void addMessages(const QByteArrayList &texts, QVector<TableUpdate> *updates, const QByteArray &subject);
    StatementTrade statementTrade(const DemoTrade &trade, double closeRate, qint64 closeMs) const;

    RowData offerRow(int index, qint64 utcMs, bool full) const;
    static RowData tradeHead(O2GTableType table, const DemoTrade &trade);
    RowData tradeRow(const DemoTrade &trade) const;
    RowData orderRow(const DemoOrder &order) const;
    // An offer row carrying a changed subscription status (and the offer's pip cost with it).
    RowData subscriptionRow(const QByteArray &offerId, const QByteArray &status) const;
    double grossPl(const DemoTrade &trade, double closeRate) const;
    int offerIndex(const QByteArray &offerId) const;

    DemoSettings m_settings;
    bool m_haveSettings = false;
    bool m_ownClock = true;
    std::shared_ptr<DemoWalk> m_walk;
    QTimer *m_timer = nullptr;
    std::atomic<qint64> m_now{0};
    bool m_connected = false;
    QMap<QByteArray, double> m_balances;
    QMap<QByteArray, DemoTrade> m_trades;
    QMap<QByteArray, DemoOrder> m_orders;
    QVector<RowData> m_closedTrades;
    // What the statement lists besides the open trades and orders: the balance postings and
    // the closed trades, in the order they happened.
    QVector<StatementPosting> m_postings;
    QVector<StatementTrade> m_statementTrades;
    std::unique_ptr<DemoStatementServer> m_statements;
    bool m_bookPlayed = false;
    quint64 m_nextId = 1;
    // Passwords changed in this run ("ChangePassword"), by user; the logged-in user.
    QMap<QByteArray, QByteArray> m_passwords;
    QByteArray m_user;

    // The control and the faults it asked for.
    std::unique_ptr<DemoControlServer> m_control;
    std::unique_ptr<QObject> m_context; // for timers of the library thread, gone with the broker
    bool m_refuseNext = false;
    QByteArray m_refusal;
    bool m_rejectNextStop = false;
    QByteArray m_stopRejection;
    bool m_rejectNextLimit = false;
    QByteArray m_limitRejection;
    bool m_tradeFirstNext = false; // the next fill reports its trade before the order's delete
    qint64 m_silentUntil = 0;           // prices stand still until this time of the walk
    QSet<QByteArray> m_marginCalled;    // accounts called, until they open a trade again
    QMap<QByteArray, qint64> m_lastMarginCall;
    int m_drops = 0;
    int m_logins = 0;
    int m_commands = 0;
};

} // namespace o2gstandin
