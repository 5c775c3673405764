// The broker's symbol lookup and subscription list: the columns and type names they show, the
// pending check-box changes, the one request applyChanges() sends, when finished() comes and
// when the margins are refreshed.

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QtTest>

#include "broker/session/forexconnecttablemodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/responsemanager.h"
#include "broker/session/rowstores.h"
#include "broker/session/sessionclient.h"
#include "broker/session/symbollookup.h"
#include "broker/session/symbolsubscription.h"
#include "broker/session/symbolsubscriptionrequest.h"
#include "broker/scriptedsession.h"

using namespace o2gstandin;
using corvexa::forexconnect::AbstractReply;
using corvexa::forexconnect::BatchReply;
using corvexa::forexconnect::SymbolLookup;
using corvexa::forexconnect::SymbolSubscription;

namespace {

// One row of test data for the offers table. The tests treat status T as subscribed and D as not
// subscribed.
struct OfferSpec
{
    const char *id;
    const char *instrument;
    const char *status;
    int type;
};

// The tests rely on this mix: two offers are T and two are D, and the ids, statuses and type
// numbers come back in their expected values. A changed or added row means changing those
// expectations too.
const QVector<OfferSpec> kOffers{{"1", "EUR/USD", "T", 1},
                                 {"2", "USD/JPY", "D", 1},
                                 {"3", "XAU/USD", "D", 5},
                                 {"4", "UK100", "T", 6}};

// The reply of the batch sent last (the manager parents the replies it hands out), kept after
// it finishes so that an answer it must no longer hear would show.
BatchReply *keptBatchReply(corvexa::forexconnect::ResponseManager *answers)
{
    // Children are listed in the order they were added, so the last direct child is the newest
    // reply. With no reply the result is null, which callers check before they attach spies.
    const QList<BatchReply *> replies = answers->findChildren<BatchReply *>(QString(), Qt::FindDirectChildrenOnly);
    if (replies.isEmpty())
        return nullptr;
    // Only the reply's own deletion on finished() is cut; its other connections stay. The manager
    // remains its parent and so still deletes it in the end.
    QObject::disconnect(replies.last(), &AbstractReply::finished, replies.last(), &QObject::deleteLater);
    return replies.last();
}

// Keeps every command request so a test can answer its children one by one.
class HoldingBackend : public ScriptedBackend
{
public:
    void command(const O2G2Ptr<Request> &request) override
    {
        {
            // The inner block releases the lock before the base class runs, so the base call never
            // happens with m_heldMutex locked.
            QMutexLocker lock(&m_heldMutex);
            m_held.append(request);
        }
        ScriptedBackend::command(request);
    }
    // Returns a copy taken under the lock, so a test can go through the list while command() adds
    // to the original.
    QVector<O2G2Ptr<Request>> held()
    {
        QMutexLocker lock(&m_heldMutex);
        return m_held;
    }

private:
    // Guards m_held, so that command() and held() may be called from different threads.
    QMutex m_heldMutex;
    QVector<O2G2Ptr<Request>> m_held;
};

// A facade on the scripted backend; logged in with the four offers when asked.
struct Fixture
{
    // Filled in by madeOnBackend() through its address; the fixture uses it but never deletes it.
    HoldingBackend *backend = nullptr;
    QScopedPointer<QForexConnect> facade;

    Fixture()
    {
        // The facade is built inside a callback, so madeOnBackend() decides when the constructor
        // runs.
        facade.reset(madeOnBackend(&backend, [] { return new QForexConnect(nullptr); }));
        QVector<RowData> rows;
        for (const OfferSpec &offer : kOffers)
            rows.append(RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray(offer.id)},
                                              {IO2GOfferRow::Instrument, QByteArray(offer.instrument)},
                                              {IO2GOfferRow::SubscriptionStatus, QByteArray(offer.status)},
                                              {IO2GOfferRow::InstrumentType, offer.type},
                                              {IO2GOfferRow::Bid, 1.0}}));
        // The rows are in place before any login(), so loading the tables finds them.
        backend->setTableRows(rows);
    }

    // Waits in two steps, each up to 5 seconds: first for the session and its tables, then for the
    // sorted model to hold all four offers. Without the second step a test could look up a row
    // that is not there yet. If the first wait fails, the second is skipped.
    bool login()
    {
        facade->login();
        return QTest::qWaitFor([this] { return facade->isTablesLoaded() && facade->isConnected(); }, 5000)
            && QTest::qWaitFor([this] { return facade->sortedOfferModel()->rowCount() == kOffers.size(); }, 5000);
    }

    ~Fixture()
    {
        facade.reset();
    }
};

// The row of a model whose first column shows the instrument.
int rowOf(const QAbstractItemModel *model, const QString &instrument)
{
    // The match is exact and the first hit wins. A missing instrument gives -1, which a test can
    // poll on until the row appears.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == instrument)
            return row;
    }
    return -1;
}

// Column 1 carries the check box. The state is a QVariant rather than a Qt::CheckState so that a
// test can also pass something that is no number.
bool setChecked(QAbstractItemModel *model, const QString &instrument, const QVariant &state)
{
    return model->setData(model->index(rowOf(model, instrument), 1), state, Qt::CheckStateRole);
}

// Parameters 1, 26 and 3 of a recorded value map.
QByteArrayList subscriptionOf(const RecordedValueMap &map)
{
    // Turns each entry into "id=text" in recorded order, for example "26=D". Nothing is filtered
    // out, so comparing the whole list or its size also reveals an unexpected extra parameter.
    QByteArrayList texts;
    for (const ValueMap::Entry &entry : map.entries)
        texts << QByteArray::number(entry.id) + "=" + entry.text;
    return texts;
}

} // namespace

// Each test builds its own facade, so no state passes from one to the next. The first two look at
// the models, the others at what is sent and when finished() arrives.
class TestSymbolSubscription : public QObject
{
    Q_OBJECT

private slots:
    void lookupShowsTypesAndFinds();
    void checkStatesArePending();
    void applySendsOneRequestThenRefreshesMargins();
    void unsubscribingOnlyRefreshesNoMargins();
    void batchRefusedAsAWholeEndsWithItsText();
    void nothingSentStillFinishes_data();
    void nothingSentStillFinishes();
    void cleanupTestCase() { QTRY_COMPARE(o2gstandin::liveObjectCount(), 0); }
};

void TestSymbolSubscription::lookupShowsTypesAndFinds()
{
    QForexConnect facade(nullptr);
    // Offers go straight into the store without a login: the lookup needs only the model's rows,
    // not a session.
    OfferTableModel *store = facade.client()->tableModel()->offerTableModel();
    for (const OfferSpec &spec : kOffers) {
        corvexa::forexconnect::Offer offer;
        offer.offerId = spec.id;
        offer.instrument = spec.instrument;
        offer.subscriptionStatus = spec.status;
        offer.instrumentType = spec.type;
        store->slotInsert(offer);
    }
    SymbolLookup lookup(&facade);
    const QAbstractItemModel *model = lookup.model();
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->rowCount(), 4);
    // A type with a name shows it; 6 has none and shows the number.
    QCOMPARE(model->index(rowOf(model, "EUR/USD"), 1).data().toString(), QStringLiteral("Forex"));
    QCOMPARE(model->index(rowOf(model, "XAU/USD"), 1).data().toString(), QStringLiteral("CFD Bullion"));
    QCOMPARE(model->index(rowOf(model, "UK100"), 1).data().toString(), QStringLiteral("6"));
    // 130 is Qt::AlignRight (2) plus Qt::AlignVCenter (128).
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 130);

    // The filter ignores case and the slash, so "usdjpy" finds USD/JPY.
    lookup.setFilterString(QStringLiteral("usdjpy"));
    QCOMPARE(model->rowCount(), 1);
    // symbolAt() counts rows of the filtered model: row 0 is now USD/JPY. Rows 1 and -1 lie
    // outside it and give an empty symbol.
    QCOMPARE(lookup.symbolAt(0).symbol, QStringLiteral("USD/JPY"));
    QVERIFY(lookup.symbolAt(0).dataFeed.isEmpty());
    QVERIFY(lookup.symbolAt(1).symbol.isEmpty());
    QVERIFY(lookup.symbolAt(-1).symbol.isEmpty());

    // The text filter is cleared first so that only the status decides: EUR/USD and UK100 are T,
    // which leaves two of the four rows.
    lookup.setFilterString(QString());
    lookup.setSubscribedOnly(true);
    QVERIFY(lookup.isSubscribedOnly());
    QCOMPARE(model->rowCount(), 2);
}

void TestSymbolSubscription::checkStatesArePending()
{
    Fixture f;
    QVERIFY(f.login());
    SymbolSubscription subscription(f.facade.data());
    QAbstractItemModel *model = subscription.model();
    QCOMPARE(model->columnCount(), 3);
    const QModelIndex eurUsd = model->index(rowOf(model, "EUR/USD"), 1);
    // The check column has no display text, only a check state; EUR/USD starts checked because its
    // status is T.
    QVERIFY(!eurUsd.data().isValid());
    QCOMPARE(eurUsd.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(eurUsd.flags() & Qt::ItemIsUserCheckable);

    // Checking an unsubscribed offer and clearing it again leaves nothing pending.
    QVERIFY(setChecked(model, "USD/JPY", Qt::Checked));
    QVERIFY(subscription.hasChanges());
    QCOMPARE(model->index(rowOf(model, "USD/JPY"), 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // USD/JPY is D, so unchecking it returns to the offer's real status and the pending entry
    // disappears instead of staying as a change from D to D.
    QVERIFY(setChecked(model, "USD/JPY", Qt::Unchecked));
    QVERIFY(!subscription.hasChanges());

    // A state that is no number is refused and changes nothing.
    QVERIFY(!setChecked(model, "EUR/USD", QStringLiteral("off")));
    QVERIFY(!subscription.hasChanges());
}

void TestSymbolSubscription::applySendsOneRequestThenRefreshesMargins()
{
    Fixture f;
    QVERIFY(f.login());
    // Set only after login, so the login is answered as usual while the batch stays open for the
    // test to answer by hand.
    f.backend->setReply(ScriptedBackend::Reply::Never);
    SymbolSubscription subscription(f.facade.data());
    QSignalSpy finished(&subscription, &SymbolSubscription::finished);
    QAbstractItemModel *model = subscription.model();
    QVERIFY(setChecked(model, "USD/JPY", Qt::Checked));
    QVERIFY(setChecked(model, "XAU/USD", Qt::Checked));
    QVERIFY(setChecked(model, "EUR/USD", Qt::Unchecked));
    subscription.applyChanges();

    QTRY_COMPARE(f.backend->held().size(), 1);
    const QVector<RecordedValueMap> commands = f.backend->commands();
    QCOMPARE(subscriptionOf(commands.first()), QByteArrayList{"1=SetSubscriptionStatus"});
    QCOMPARE(commands.first().children.size(), 3);
    // Keyed by offer id, so the check does not depend on the order of the children within the
    // batch.
    QMap<QByteArray, QByteArray> statuses;
    for (const RecordedValueMap &child : commands.first().children) {
        const QByteArrayList texts = subscriptionOf(child);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.at(0), QByteArray("1=SetSubscriptionStatus"));
        statuses.insert(texts.at(2), texts.at(1));
    }
    // UK100 was not touched, so no child carries "3=4".
    QCOMPARE(statuses, (QMap<QByteArray, QByteArray>{{"3=1", "26=D"}, {"3=2", "26=T"}, {"3=3", "26=T"}}));

    // Answered child by child: finished() after the third, then one margin refresh.
    f.backend->setReply(ScriptedBackend::Reply::Complete);
    const O2G2Ptr<Request> request = f.backend->held().first();
    // The cast is unchecked; it relies on the facade running on the scripted backend.
    auto *session = static_cast<StandInSession *>(f.facade->session());
    // The request hears each answer before anyone who started listening after it was sent.
    BatchReply *reply = keptBatchReply(f.facade->client()->responseManager());
    QVERIFY(reply);
    QSignalSpy completed(reply, &BatchReply::completed);
    QSignalSpy failed(reply, &BatchReply::failed);
    for (int i = 0; i < 3; ++i) {
        const QByteArray id = request->child(i)->id();
        if (i == 1)
            session->post([session, id] { session->fail(id, "Refused"); });
        else
            session->post([session, id] { session->complete(id, ResponseData{}); });
        // The sum grows by one per answer, whichever signal carries it: one completed, then one
        // failed, then a second completed makes 3.
        QTRY_COMPARE(completed.count() + failed.count(), i + 1);
        QCOMPARE((i == 1 ? failed : completed).last().at(0).toByteArray(), id);
        // A refused child counts as answered: finished() stays at 0 after the first two answers
        // and comes with the third, although the second failed.
        QCOMPARE(finished.count(), i == 2 ? 1 : 0);
    }
    QTRY_COMPARE(f.backend->commands().size(), 2);
    QCOMPARE(subscriptionOf(f.backend->commands().last()), QByteArrayList{"1=UpdateMarginRequirements"});
    // Leaves time for a second refresh or a repeated finished() to show up before the counts are
    // checked again.
    QTest::qWait(50);
    QCOMPARE(f.backend->commands().size(), 2);
    QCOMPARE(finished.count(), 1);
}

void TestSymbolSubscription::unsubscribingOnlyRefreshesNoMargins()
{
    Fixture f;
    QVERIFY(f.login());
    SymbolSubscription subscription(f.facade.data());
    QSignalSpy finished(&subscription, &SymbolSubscription::finished);
    QVERIFY(setChecked(subscription.model(), "UK100", Qt::Unchecked));
    subscription.applyChanges();
    // No reply mode is set here, so the backend answers by itself.
    QVERIFY(finished.wait(5000));
    // A margin refresh would follow finished(), so the test waits before it counts a single
    // command.
    QTest::qWait(100);
    QCOMPARE(f.backend->commands().size(), 1);
    // value(0) gives an empty map when there is no child, so the comparison fails instead of
    // reading out of range.
    QCOMPARE(subscriptionOf(f.backend->commands().first().children.value(0)),
             (QByteArrayList{"1=SetSubscriptionStatus", "26=D", "3=4"}));
}

// A broker may refuse the whole batch with one answer under the batch's own id (no answer per
// child): each child fails with that text, the refusal is told once, and the wait ends.
void TestSymbolSubscription::batchRefusedAsAWholeEndsWithItsText()
{
    Fixture f;
    QVERIFY(f.login());
    f.backend->setReply(ScriptedBackend::Reply::Never);
    SymbolSubscription subscription(f.facade.data());
    QSignalSpy finished(&subscription, &SymbolSubscription::finished);
    QSignalSpy refused(&subscription, &SymbolSubscription::applyFailed);
    QVERIFY(setChecked(subscription.model(), "USD/JPY", Qt::Checked));
    QVERIFY(setChecked(subscription.model(), "XAU/USD", Qt::Checked));
    subscription.applyChanges();
    QTRY_COMPARE(f.backend->held().size(), 1);

    BatchReply *reply = keptBatchReply(f.facade->client()->responseManager());
    QVERIFY(reply);
    QSignalSpy completed(reply, &BatchReply::completed);
    QSignalSpy failed(reply, &BatchReply::failed);
    const O2G2Ptr<Request> request = f.backend->held().first();
    auto *session = static_cast<StandInSession *>(f.facade->session());
    // This is the id of the parent request, not of a child; the answer has to be spread over both
    // children.
    const QByteArray batchId = request->id();
    session->post([session, batchId] { session->fail(batchId, "Unknown offer"); });
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Unknown offer"));
    // Each child failed once with the batch's text.
    const QSet<QByteArray> children{request->child(0)->id(), request->child(1)->id()};
    // Reads the spy anew on each call, so the same check can be repeated after the late answer.
    // The texts are sorted because the order in which the children fail is not part of the
    // expectation.
    const auto childFailures = [&failed] {
        QStringList texts;
        for (const QList<QVariant> &arguments : qAsConst(failed))
            texts << QString::fromLatin1(arguments.at(0).toByteArray() + ' ' + arguments.at(1).toByteArray());
        texts.sort();
        return texts;
    };
    QStringList expected;
    for (const QByteArray &child : children)
        expected << QString::fromLatin1(child + " Unknown offer");
    expected.sort();
    QCOMPARE(childFailures(), expected);
    // A late answer of a child changes nothing any more.
    const QByteArray childId = request->child(0)->id();
    session->post([session, childId] { session->complete(childId, ResponseData{}); });
    // Lets the late answer arrive before the counts are compared; the reply was kept alive so that
    // its spies could still record it.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(childFailures(), expected);
    QCOMPARE(completed.count(), 0);
}

// Three ways in which applyChanges() sends nothing: nothing is pending, there is no login, or the
// backend refuses to create the request.
void TestSymbolSubscription::nothingSentStillFinishes_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no change") << true << false << false;
    QTest::newRow("tables not loaded") << false << true << false;
    QTest::newRow("creation refused") << true << true << true;
}

void TestSymbolSubscription::nothingSentStillFinishes()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, change);
    QFETCH(bool, refused);
    Fixture f;
    if (loggedIn)
        QVERIFY(f.login());
    if (refused)
        f.backend->refuseRequests("Not now");
    SymbolSubscription subscription(f.facade.data());
    QSignalSpy finished(&subscription, &SymbolSubscription::finished);
    if (change) {
        // Without the tables there are no rows to tick: the pending change is set by offer id.
        corvexa::forexconnect::Offer offer;
        offer.offerId = "2";
        offer.instrument = "USD/JPY";
        offer.subscriptionStatus = "D";
        // Without a login the store is empty, so the row is inserted by hand. After a login the
        // fixture's own USD/JPY row with the same id and status is used.
        if (!loggedIn)
            f.facade->client()->tableModel()->offerTableModel()->slotInsert(offer);
        QTRY_VERIFY(rowOf(subscription.model(), "USD/JPY") >= 0);
        QVERIFY(setChecked(subscription.model(), "USD/JPY", Qt::Checked));
    }
    subscription.applyChanges();
    // Never within the call: the caller connects to finished() afterwards.
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    // Gives a second finished() the chance to appear, since exactly one is expected.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    // Checked before the direct request below, because that one does send a command in the "no
    // change" case.
    QVERIFY(f.backend->commands().isEmpty());

    // One offer through the request itself, as the feed handler sends it: deleted after.
    QPointer<SymbolSubscriptionRequest> request = new SymbolSubscriptionRequest(f.facade->client());
    // deleteLater() waits for the event loop, so the request still exists when send() returns,
    // even if finished() came during the call.
    connect(request.data(), &SymbolSubscriptionRequest::finished, request.data(), &QObject::deleteLater);
    const QByteArray id = request->send({{QStringLiteral("offerId"), QByteArray("2")},
                                         {QStringLiteral("subscriptionStatus"), QByteArray("T")}});
    // The id is empty exactly when nothing could be sent. Only "no change" is both logged in and
    // not refused, so only that row gets an id.
    QCOMPARE(id.isEmpty(), !loggedIn || refused);
    // The request must finish and be deleted in all three rows, including those where send()
    // returned no id.
    QTRY_VERIFY(request.isNull());
}

QTEST_MAIN(TestSymbolSubscription)
#include "tst_symbolsubscription.moc"
