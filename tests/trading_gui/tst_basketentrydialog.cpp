// The basket entry dialog against a logged-in scripted broker: the orders each basket sends
// (as the backend recorded them), the rows it skips, the broker's refusals and a reload of the
// tables, the remembered basket in "baskets.ini", and the model and side editor under the table.

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

#include "broker/session/orderrequestmanager.h"
#include "broker/stoplimitrejections.h"
#include "trading_gui/basketentrydialog.h"
#include "trading_gui/basketmodel.h"
#include "tradingbroker.h"
#include "wrongsideanswers.h"

namespace {

// Offer ids 1 to 5 in this order.
const QStringList kInstruments{"AUD/USD", "EUR/USD", "GBP/USD", "USD/JPY", "EUR/GBP"};

// The table is found by its object name and its model is read from the view. Tests fetch it once
// per dialog and go on using the pointer after the basket changes, so they rely on the dialog
// refilling one model rather than swapping it.
QAbstractItemModel *rows(BasketEntryDialog *dialog)
{
    return dialog->findChild<QTableView *>(QStringLiteral("tableView"))->model();
}

QComboBox *basketCase(BasketEntryDialog *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("basketCase"));
}

// Builds the text the backend records for one order of account A1, in whole units although the
// table holds thousands. For example order(4, "B", 5000, "17=M 15=d-20") gives "1=CreateOrder
// 22=OM 2=A1 3=4 5=B 6=i5000 17=M 15=d-20". An order on another account has to be spelled out by
// the test.
QString order(int offer, const char *side, int units, const char *pegs = nullptr)
{
    QString line = QStringLiteral("1=CreateOrder 22=OM 2=A1 3=%1 5=%2 6=i%3").arg(offer).arg(QLatin1String(side)).arg(units);
    // Without pegs nothing is appended, not even a space, because the tests compare the whole text
    // exactly.
    if (pegs)
        line += QLatin1Char(' ') + QLatin1String(pegs);
    return line;
}

// Cell values by row: amount, stop and limit (an invalid variant leaves the cell alone).
using Cells = QVector<QVariantList>;

} // namespace

// QtTest carries each data column in a QVariant, so this type must be known to the meta-type
// system. The macro specialises a global template and therefore has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Cells)

class tst_basketentrydialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again before each data row, so no order,
    // login or settings entry in the broker carries over from one case to the next.
    void init();
    // Runs after each case, also when a check has failed and left the test function early.
    void cleanup();
    void firstOpeningShowsTheUsdBasket();
    void ordersSent_data();
    void ordersSent();
    void wrongSidePegWaitsForYes();
    void rejectedStopIsNamedWithItsPair();
    void anotherBasketDiscardsTheRows();
    void reloadKeepsTheAccountAndRefusalsAreNamed();
    void chosenBasketIsRemembered_data();
    void chosenBasketIsRemembered();
    void buttonsFollowTheSession();
    void modelAndSideEditor();

private:
    // The dialogs take its services and a raw pointer to its facade. They are locals of the test
    // functions, so they are destroyed before cleanup() releases the broker.
    std::unique_ptr<TradingBroker> m_broker;
};

void tst_basketentrydialog::init()
{
    m_broker = std::make_unique<TradingBroker>(kInstruments);
}

void tst_basketentrydialog::cleanup()
{
    m_broker.reset();
}

// No login happens here: the basket's rows and sides have to be there without a session.
void tst_basketentrydialog::firstOpeningShowsTheUsdBasket()
{
    const QString file = m_broker->config.path() + QStringLiteral("/baskets.ini");
    // Guards the starting point, since a basket already stored in this file would decide which one
    // is shown.
    QVERIFY(!QFileInfo::exists(file));
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Basket Entry"));
    QCOMPARE(basketCase(&dialog)->currentText(), QStringLiteral("USD Basket"));
    QCOMPARE(basketCase(&dialog)->count(), 5);
    QAbstractItemModel *model = rows(&dialog);
    QCOMPARE(model->rowCount(), 4);
    QStringList shown;
    for (int row = 0; row < 4; ++row) {
        shown << model->index(row, 0).data().toString() + model->index(row, 1).data().toString();
        QCOMPARE(model->index(row, 2).data().toInt(), 0);
        // An unset stop shows as an empty cell, whereas the amount starts at 0.
        QVERIFY(model->index(row, 3).data().toString().isEmpty());
    }
    // Each entry is the pair followed by its side. Buying the USD basket means buying dollars, so
    // pairs quoted in USD are sold (S) and USD/JPY, where the dollar comes first, is bought (B).
    QCOMPARE(shown, (QStringList{"AUD/USDS", "EUR/USDS", "GBP/USDS", "USD/JPYB"}));
    QVERIFY(QFileInfo(file).isFile());
    // The dialog is still open at this point: opening it creates the file but puts no choice in it
    // yet.
    QCOMPARE(QFileInfo(file).size(), 0);
}

// Each row gives the basket, the cells to type, the button to press, the exact orders expected and
// the text the label must end with. An empty last column means that the label must stay hidden.
void tst_basketentrydialog::ordersSent_data()
{
    QTest::addColumn<QString>("basket");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<bool>("buy");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("notOffered");
    const QVariant none;
    const Cells tens{{10, none, none}, {10, none, none}, {10, none, none}, {10, none, none}};
    // With no cells typed every amount stays 0, and a row of 0 is passed over silently: no order
    // and no message.
    QTest::newRow("all amounts 0") << "USD Basket" << Cells() << true << QStringList() << QString();
    QTest::newRow("buy the USD basket")
        << "USD Basket" << tens << true
        << QStringList{order(1, "S", 10000), order(2, "S", 10000), order(3, "S", 10000), order(4, "B", 10000)} << QString();
    // Selling the basket turns every row's side round, so the three S rows go out as B and USD/JPY
    // goes out as S.
    QTest::newRow("sell the USD basket")
        << "USD Basket" << tens << false
        << QStringList{order(1, "B", 10000), order(2, "B", 10000), order(3, "B", 10000), order(4, "S", 10000)} << QString();
    // The empty lists leave the first three amounts at 0, so USD/JPY alone is sent, with a stop of
    // 20 and a limit of 40.
    const Cells pegs{{}, {}, {}, {5, 20, 40}};
    // The cells hold distances and the side gives them their sign. A buy has its stop below and
    // its limit above, hence 15=d-20 and 16=d40.
    QTest::newRow("pegs of a buy") << "USD Basket" << pegs << true
                                   << QStringList{order(4, "B", 5000, "17=M 15=d-20 18=O 16=d40")} << QString();
    // For a sell the same two distances change sign: the stop goes above (d20) and the limit below
    // (d-40).
    QTest::newRow("pegs of a sell") << "USD Basket" << pegs << false
                                    << QStringList{order(4, "S", 5000, "17=M 15=d20 18=O 16=d-40")} << QString();
    // The fraction is cut off, not rounded: 12.7 becomes 12, where rounding would give 13. The
    // limit was left blank, so the 18 and 16 entries are absent from the order.
    QTest::newRow("fractional stop") << "USD Basket" << Cells{{}, {3, 12.7, none}} << true
                                     << QStringList{order(2, "S", 3000, "17=M 15=d12")} << QString();
    // An amount the broker cannot take stops the whole basket, with the reason.
    QTest::newRow("negative amount") << "USD Basket" << Cells{{}, {-3, 12.7, none}, {2, none, none}} << true
                                     << QStringList() << "EUR/USD: The amount -3,000 is not above 0. Nothing was sent.";
    // The model accepts the text and the refusal comes when the basket is sent. The message names
    // the first bad row; the letters typed as stop and limit in the second row are not mentioned,
    // and its valid amount of 2 is not sent either.
    QTest::newRow("amount no number")
        << "USD Basket" << Cells{{"ten", none, none}, {2, "x", "y"}} << true << QStringList()
        << "AUD/USD: The amount \"ten\" is not a number. Nothing was sent.";
    // The limit applies to units, not to the thousands typed: 60000 in the cell means 60,000,000,
    // which is more than 50,000,000.
    QTest::newRow("amount above the maximum")
        << "USD Basket" << Cells{{60000, none, none}} << true << QStringList()
        << "AUD/USD: The amount 60,000,000 is above the broker's maximum of 50,000,000 for this instrument and account. "
           "Nothing was sent.";
    // Unlike a bad amount, a pair the broker does not offer does not hold back the others. Two of
    // the four rows go out in table order, and the two that are missing from kInstruments are
    // listed in the label.
    QTest::newRow("pairs not offered")
        << "GBP Basket" << Cells{{1, none, none}, {1, none, none}, {1, none, none}, {1, none, none}} << true
        << QStringList{order(5, "S", 1000), order(3, "B", 1000)} << "GBP/AUD, GBP/JPY";
}

void tst_basketentrydialog::ordersSent()
{
    QFETCH(QString, basket);
    QFETCH(Cells, cells);
    QFETCH(bool, buy);
    QFETCH(QStringList, sent);
    QFETCH(QString, notOffered);
    m_broker->login();
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    // Every expected order names account A1, so the list must have been filled before a button is
    // pressed.
    QTRY_COMPARE(dialog.findChild<QComboBox *>(QStringLiteral("accounts"))->currentText(), QStringLiteral("A1"));
    basketCase(&dialog)->setCurrentText(basket);
    QAbstractItemModel *model = rows(&dialog);
    for (int row = 0; row < cells.size(); ++row) {
        // The three values of a row go to columns 2, 3 and 4: amount, stop and limit. Shorter
        // lists leave the remaining cells as they are.
        for (int i = 0; i < cells.at(row).size(); ++i) {
            if (cells.at(row).at(i).isValid())
                QVERIFY(model->setData(model->index(row, 2 + i), cells.at(row).at(i)));
        }
    }
    auto *button = dialog.findChild<QPushButton *>(QLatin1String(buy ? "buy" : "sell"));
    QVERIFY(button->isEnabled());
    button->click();
    // The lists are compared whole, so the sequence of the orders counts as well as their content.
    QCOMPARE(m_broker->commands(sent.size()), sent);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("notOffered"));
    // The dialog is never shown, so isVisible() would be false in either case. isHidden() tells
    // whether the label itself was hidden.
    QCOMPARE(!label->isHidden(), !notOffered.isEmpty());
    // Just the end is compared, which leaves the dialog free to put an introduction before the
    // pairs.
    if (!notOffered.isEmpty())
        QVERIFY2(label->text().endsWith(notOffered), qPrintable(label->text()));
}

// A negative stop distance puts a buy's stop above its fill: the basket asks once, naming the
// pair, and sends nothing of itself on No.
void tst_basketentrydialog::wrongSidePegWaitsForYes()
{
    m_broker->login();
    WrongSideAnswers answers;
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    QTRY_COMPARE(dialog.findChild<QComboBox *>(QStringLiteral("accounts"))->currentText(), QStringLiteral("A1"));
    basketCase(&dialog)->setCurrentText(QStringLiteral("USD Basket"));
    QAbstractItemModel *model = rows(&dialog);
    QVERIFY(model->setData(model->index(0, 2), 1));
    QVERIFY(model->setData(model->index(3, 2), 5));
    // A stop typed as 20 becomes d-20 for a buy, so -20 becomes d20, above the fill. The limit of
    // 40 in the next cell is on its proper side.
    QVERIFY(model->setData(model->index(3, 3), -20));
    QVERIFY(model->setData(model->index(3, 4), 40));
    auto *buy = dialog.findChild<QPushButton *>(QStringLiteral("buy"));
    buy->click();
    // The AUD/USD row had nothing wrong with it, yet it is held back too: the answer decides for
    // the whole basket.
    QCOMPARE(m_broker->commands(0), QStringList());
    const QStringList asked = answers.takeQuestions();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QLatin1String("USD/JPY: The stop of 20 pips is above the buy's fill")),
             qPrintable(asked.first()));

    answers.answer(true);
    buy->click();
    // The refused attempt left the cells as typed, so a second click sends both rows without
    // entering them again.
    QCOMPARE(m_broker->commands(2), (QStringList{order(1, "S", 1000), order(4, "B", 5000, "17=M 15=d20 18=O 16=d40")}));
}

// The broker takes a pair's order but rejects its stop: the dialog names the pair and says it
// until clicked, through the next send of the basket.
void tst_basketentrydialog::rejectedStopIsNamedWithItsPair()
{
    m_broker->login();
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    QTRY_COMPARE(dialog.findChild<QComboBox *>(QStringLiteral("accounts"))->currentText(), QStringLiteral("A1"));
    basketCase(&dialog)->setCurrentText(QStringLiteral("USD Basket"));
    QAbstractItemModel *model = rows(&dialog);
    QVERIFY(model->setData(model->index(0, 2), 1));
    QVERIFY(model->setData(model->index(3, 2), 5));
    QVERIFY(model->setData(model->index(3, 3), 20));
    // The spy has to be in place before the click, because the request ids it catches are needed
    // to tie the broker's later report to this order.
    QSignalSpy sent(m_broker->facade->orderRequestManager(), &OrderRequestManager::requestSent);
    auto *buy = dialog.findChild<QPushButton *>(QStringLiteral("buy"));
    buy->click();
    QCOMPARE(m_broker->commands(2), (QStringList{order(1, "S", 1000), order(4, "B", 5000, "17=M 15=d-20")}));
    QCOMPARE(sent.size(), 2);
    stoplimitrejections::Order pair;
    // Rows are sent from top to bottom, so the second signal belongs to USD/JPY. Its first
    // argument is the request id by which the opened trade is matched to the order.
    pair.requestId = sent.at(1).first().toByteArray();
    pair.offerId = "4";
    pair.amount = 5000;
    m_broker->backend->pushUpdates(
        stoplimitrejections::tradeOpenedWithout(pair, "50", "Stop rejected: Stop too close to market"));
    const QString said = QStringLiteral("USD/JPY: The broker rejected the stop of trade 50 (USD/JPY): Stop too close "
                                        "to market. The position has no stop.");
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("notOffered"));
    QTRY_COMPARE(label->text(), said);
    buy->click();
    // The recorded commands add up over the test: two from the first click and two from the
    // second.
    QCOMPARE(m_broker->commands(4).size(), 4);
    QCOMPARE(label->text(), said);
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(label->isHidden());
}

void tst_basketentrydialog::anotherBasketDiscardsTheRows()
{
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    QAbstractItemModel *model = rows(&dialog);
    model->setData(model->index(0, 2), 7);
    model->setData(model->index(0, 1), QStringLiteral("B"));
    basketCase(&dialog)->setCurrentText(QStringLiteral("JPY Basket"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("AUD/JPY"));
    // Returning to the first basket rebuilds its rows from the basket's definition, so the amount
    // of 7 and the changed side are gone instead of being restored.
    basketCase(&dialog)->setCurrentText(QStringLiteral("USD Basket"));
    QCOMPARE(model->index(0, 2).data().toInt(), 0);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("S"));
}

// A reconnection or a new login reloads the accounts: the one chosen stays. The broker's
// refusal of each pair's order is named in the dialog.
void tst_basketentrydialog::reloadKeepsTheAccountAndRefusalsAreNamed()
{
    using namespace o2gstandin;
    // Replaces the broker's usual tables to get a second account. The offers keep the ids 1 to 5
    // of kInstruments, and all share one quote because no price appears in the orders checked
    // here.
    QVector<RowData> book;
    for (int i = 0; i < kInstruments.size(); ++i)
        book << RowData(OffersTable, {{IO2GOfferRow::OfferID, QByteArray::number(i + 1)},
                                      {IO2GOfferRow::Instrument, kInstruments.at(i).toLatin1()},
                                      {IO2GOfferRow::Bid, 1.1000},
                                      {IO2GOfferRow::Ask, 1.1002},
                                      {IO2GOfferRow::Digits, 5},
                                      {IO2GOfferRow::PointSize, 0.0001}});
    book << RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A1"}})
         << RowData(AccountsTable, {{IO2GAccountRow::AccountID, "A2"}});
    // Must come before the login, which is when the session loads these tables.
    m_broker->backend->setTableRows(book);
    m_broker->login();
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    auto *accounts = dialog.findChild<QComboBox *>(QStringLiteral("accounts"));
    const int second = accounts->findText(QStringLiteral("A2"));
    // A2 must not be the first entry, or a dialog that fell back to the first account would pass
    // as well.
    QVERIFY(second > 0);
    accounts->setCurrentIndex(second);
    // setCurrentIndex() does not emit activated(), which the combo box keeps for a choice by the
    // user, so the test emits it to stand for one.
    emit accounts->activated(second);
    QAbstractItemModel *model = rows(&dialog);
    QVERIFY(model->setData(model->index(1, 2), 10));
    QVERIFY(model->setData(model->index(2, 2), 10));
    // The session says its tables are loaded after their rows arrive: a click in between
    // must not send on the first account.
    QStringList shownOnArrival;
    // Notes the account shown at each insertion, which catches a brief jump to the first account
    // that a check after the login would miss.
    connect(accounts->model(), &QAbstractItemModel::rowsInserted, &dialog,
            [&] { shownOnArrival << accounts->currentText(); });

    m_broker->facade->logout();
    QTRY_VERIFY(!m_broker->facade->isConnected());
    m_broker->login();
    // Proves that the list really was refilled, and keeps last() from being called on an empty
    // list.
    QVERIFY(!shownOnArrival.isEmpty());
    QCOMPARE(shownOnArrival.last(), QStringLiteral("A2"));
    QCOMPARE(accounts->currentText(), QStringLiteral("A2"));

    m_broker->backend->setReply(ScriptedBackend::Reply::Fail, "Trading halted by dealer");
    auto *buy = dialog.findChild<QPushButton *>(QStringLiteral("buy"));
    QTRY_VERIFY(buy->isEnabled());
    buy->click();
    // Both orders carry A2, and the amounts typed before the reconnection are still in the table.
    QCOMPARE(m_broker->commands(2), (QStringList{"1=CreateOrder 22=OM 2=A2 3=2 5=S 6=i10000",
                                                 "1=CreateOrder 22=OM 2=A2 3=3 5=S 6=i10000"}));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("notOffered"));
    QTRY_COMPARE(label->text(), QStringLiteral("EUR/USD: Order refused by the broker: Trading halted by dealer\n"
                                               "GBP/USD: Order refused by the broker: Trading halted by dealer"));
    QVERIFY(!label->isHidden());
}

void tst_basketentrydialog::chosenBasketIsRemembered_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("written");
    // The stored number is a position counted from 0 among the five baskets, so 3 selects the GBP
    // basket.
    QTest::newRow("GBP") << QByteArray("[baskets]\ncurrent=3\n") << "GBP Basket" << 3;
    // Positions run from 0 to 4, so 7 selects nothing: the box and the table are empty, and -1 is
    // stored on closing.
    QTest::newRow("past the end") << QByteArray("[baskets]\ncurrent=7\n") << "" << -1;
    // Text that is not a number reads as 0, which is the USD basket, and that 0 then replaces it
    // in the file.
    QTest::newRow("no number") << QByteArray("[baskets]\ncurrent=AUD\n") << "USD Basket" << 0;
}

void tst_basketentrydialog::chosenBasketIsRemembered()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(int, written);
    const QString file = m_broker->config.path() + QStringLiteral("/baskets.ini");
    {
        // The inner scope closes the file, so its content is on disk before a dialog reads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stored);
    }
    {
        // The scope ends the dialog before the stored value is read back below, since the choice
        // is written by the time it has closed.
        BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
        QCOMPARE(basketCase(&dialog)->currentText(), shown);
        QCOMPARE(rows(&dialog)->rowCount(), shown.isEmpty() ? 0 : 4);
    }
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("baskets/current")).toInt(), written);

    // Closing on another basket opens the next dialog on it.
    {
        BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
        basketCase(&dialog)->setCurrentText(QStringLiteral("AUD Basket"));
    }
    BasketEntryDialog reopened(m_broker->services, m_broker->facade.get(), nullptr);
    QCOMPARE(basketCase(&reopened)->currentText(), QStringLiteral("AUD Basket"));
}

void tst_basketentrydialog::buttonsFollowTheSession()
{
    BasketEntryDialog dialog(m_broker->services, m_broker->facade.get(), nullptr);
    auto *buy = dialog.findChild<QPushButton *>(QStringLiteral("buy"));
    auto *sell = dialog.findChild<QPushButton *>(QStringLiteral("sell"));
    QVERIFY(!buy->isEnabled() && !sell->isEnabled());
    m_broker->login();
    // The open dialog has to follow the session by itself, as it is not reopened after the login
    // or the logout.
    QTRY_VERIFY(buy->isEnabled() && sell->isEnabled());
    QTRY_COMPARE(dialog.findChild<QComboBox *>(QStringLiteral("accounts"))->currentText(), QStringLiteral("A1"));
    m_broker->facade->logout();
    QTRY_VERIFY(!buy->isEnabled() && !sell->isEnabled());
}

void tst_basketentrydialog::modelAndSideEditor()
{
    BasketModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.clear();
    // Clearing an empty model must not announce a removal, as there is no row range to name, but
    // it still tells its views that the layout changed.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(layout.count(), 1);
    model.appendRow("EUR/USD", "B", 2.9);
    // Amounts are whole thousands and the fraction is dropped: 2.9 is kept as 2.
    QCOMPARE(model.index(0, 2).data().toInt(), 2);
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    // Writing under the display role is refused even though this cell can be edited; the other
    // writes here use setData()'s default edit role.
    QVERIFY(!model.setData(model.index(0, 3), 5, Qt::DisplayRole));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount (K)"));
    QVERIFY(!model.headerData(2, Qt::Vertical).isValid());
    model.clear();
    QCOMPARE(removed.count(), 1);

    model.appendRow("EUR/USD", "S", 1);
    model.appendRow("USD/JPY", "b", 1);
    BuySellDelegate delegate;
    QWidget parent;
    // Declared after its parent widget, the editor is destroyed first and takes itself off the
    // parent, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    delegate.setEditorData(combo, model.index(0, 1));
    QCOMPARE(combo->currentText(), QStringLiteral("S"));
    // The match is exact: a lower-case side leaves the editor as it was.
    delegate.setEditorData(combo, model.index(1, 1));
    QCOMPARE(combo->currentText(), QStringLiteral("S"));
    // Entry 0 is B. Writing the editor back replaces the lower-case side, so a choice in the
    // editor repairs what loading could not match.
    combo->setCurrentIndex(0);
    delegate.setModelData(combo, &model, model.index(1, 1));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("B"));
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in this source file, so its generated moc code is included after it.
QTEST_MAIN(tst_basketentrydialog)
#include "tst_basketentrydialog.moc"
