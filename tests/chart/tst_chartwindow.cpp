// The chart window against a fake feed registered with a real mediator, on the driven clock:
// loading and live bars, titles and watermark, session breaks and the countdown, the shared
// time axis, interval linking, study panes, rendering and the meta-object's order.

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QtTest>

#include <qwt_picker.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_intervalcurve.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <memory>

#include "broker/session/qforexconnect.h"
#include "brokeroffers.h"
#include "chart/chartperiods.h"
#include "chart/chartviewrange.h"
#include "chart/datatipwidget.h"
#include "chart/qtachartchart.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingfactory.h"
#include "marketdata/chartdatarangedialog.h"
#include "marketdata/itradingsession.h"
#include "plot/candleplot.h"
#include "plot/partialrepaint.h"
#include "plot/crosshairplotpicker.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/plotdisplayname.h"
#include "plot/quotescaledraw.h"
#include "plot/horizontallinemarker.h"
#include "plot/ichimokustudy.h"
#include "plot/linedata.h"
#include "plot/pricecurvecontroller.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/timescaledraw.h"
#include "support/recordinglog.h"
#include "widgets/activityindicatorview.h"
#include "widgets/linksymbol.h"
#include "widgets/linksymbolcombobox.h"
#include "widgets/toolbuttonwithoutmenuarrow.h"
#include <qwt_text_label.h>
#include "plot/volumeindicator.h"
#include "plot/watermarkplotitem.h"
#include "support/animations.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/sessioncapabilities.h"
#include "chartrig.h"
#include "plot/scaledraw.h"

using namespace cxdata::marketdata;
using streamtest::kBase;
using streamtest::kM5;

namespace {

// Milliseconds, the unit of the bars' timestamps and of the step passed to makeBars() for hourly
// bars.
constexpr qint64 kHour = 3600000;
constexpr qint64 kDay = 24 * kHour;

using charttest::ChartRig;

// The time axis' visible span of the rig's chart.
QwtScaleDiv xDiv(const ChartRig &r)
{
    return r.chart->pricePlot()->axisScaleDiv(QwtPlot::xBottom);
}

// Studies that count their calculations and their announcements of new results: by
// calculate() (Ichimoku computes there) or by the tail-aware step of the other built-ins.
template<class Study>
class Counting : public Study
{
public:
    // The study listens to its own signal, so the counter and the connection live exactly as long
    // as the study.
    Counting() { QObject::connect(this, &IndicatorPlot::dataChanged, [this] { ++announced; }); }
    void calculate() override
    {
        // Counts first and then runs the real calculation, so the study's results are those of the
        // plain class.
        ++calculations;
        Study::calculate();
    }
    // Called once the chart is set up, so that the calculations of adding and loading do not count
    // towards the step under test.
    void reset() { calculations = announced = 0; }
    int calculations = 0;
    int announced = 0;
};

// A session that is neither of the product's two: a table whose column 1 names each row and
// whose rows may carry their chart symbol under Qt::UserRole + 1, with the capabilities given.
class TableSession : public ITradingSession
{
public:
    // The capabilities are handed in rather than fixed, so one class can stand for sessions whose
    // rows are read in different ways.
    explicit TableSession(cxdata::BrokerCapabilities capabilities) : m_capabilities(capabilities) {}
    QStandardItemModel table{0, 2};
    cxdata::BrokerCapabilities capabilities() const override { return m_capabilities; }
    cxdata::session::SessionState sessionState() const override { return cxdata::session::SessionState::Connected; }
    bool isTablesLoaded() const override { return true; }
    // The interface returns a changeable model from a const method, hence the cast. The model
    // remains a member of the session, which must therefore outlive a chart that reads it.
    QAbstractItemModel *symbolTable() const override { return const_cast<QStandardItemModel *>(&table); }
    int symbolTableColumn() const override { return 1; }
    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed("GDAX"); }
    // Puts the same text in both columns; the chart symbol goes on the item in column 1, the one
    // symbolTableColumn() names. Called without a symbol, it leaves that role invalid, which gives
    // a row that can be listed but not charted. The model takes ownership of both items.
    void addRow(const QString &text, const QVariant &symbol = QVariant())
    {
        auto *shown = new QStandardItem(text);
        shown->setData(symbol, Qt::UserRole + 1);
        table.appendRow({new QStandardItem(text), shown});
    }

private:
    cxdata::BrokerCapabilities m_capabilities;
};

// A chart of a session, wired to a rig's mediator and shown at a fixed size.
struct SessionChart
{
    explicit SessionChart(ITradingSession *session)
        : chart(session, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr, charttest::cryptoServices())
    {
        chart.resize(800, 600);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
    }
    QComboBox *symbolCombo() { return chart.findChild<QComboBox *>(QStringLiteral("symbolCombo")); }

    // Declared before the chart because the chart is constructed with this rig's mediator; the
    // same order destroys the chart first, while the mediator still exists.
    streamtest::CandleStreamRig rig;
    QTAChartChart chart;
};

// The same counters for studies whose work goes through recalculateSpecific(). Each call counts as
// one calculation whatever bar it starts from, so a full pass and a pass over the tail weigh the
// same.
template<class Study>
class CountingTail : public Study
{
public:
    CountingTail() { QObject::connect(this, &IndicatorPlot::dataChanged, [this] { ++announced; }); }
    void reset() { calculations = announced = 0; }
    int calculations = 0;
    int announced = 0;

protected:
    void recalculateSpecific(int from) override
    {
        ++calculations;
        Study::recalculateSpecific(from);
    }
};

} // namespace

// Most tests follow one pattern: a DrivenClock first, so that it is in place before the chart
// starts timers and is still there when the chart goes; then a ChartRig, whose load() or answer()
// brings bars through the fake feed; then spin() to let queued work run before anything is
// compared. Timed behaviour is reached with clock.advance(), not by waiting. Private slots are
// called by name through the meta-object, and the result is verified because a misspelt name
// merely returns false.
class TestChartWindow : public QObject
{
    Q_OBJECT

private slots:
    void titlesAndWatermark();
    void loadingVeil();
    void historyFailureShowsInDataStatus();
    void unknownSymbolIsToldOnChartAndInLog();
    void dataTipFollowsTheMouse();
    void symbolLinkChannel();
    void liveTickReachesEveryPane();
    void liveTickRestoresTheTitle();
    void newSymbolShowsNothingOfTheOld();
    void liveTickRepaintMatchesAFullRepaint_data();
    void liveTickRepaintMatchesAFullRepaint();
    void crosshairFollowsAScrollUnderAStillPointer_data();
    void crosshairFollowsAScrollUnderAStillPointer();
    void hiddenUnderThePointerLeavesNothingBehind();
    void crossLeavesEveryPaneWithThePointer();
    void exportsCarryNoCrosshairTags();
    void sessionBreaksFollowTheSymbolsSchedule();
    void countdownTimerStopsWhenSwitchedOff();
    void visibleRangeEdges_data();
    void visibleRangeEdges();
    void scrollAndFit();
    void olderBarsKeepTheRightEdge();
    void oneRecalculationPerStudyPerMerge();
    void dataRangeDialog();
    void noOlderBarsWhileAButtonIsHeld();
    void intervalLinking();
    void intervalChannelAndComboSelection();
    void symbolComboOfTheCryptoSession();
    void symbolBoxShowsItsWholeText();
    void symbolComboOfTheBroker();
    void symbolComboOfAnySession();
    void stackedStudiesShareOneTimeAxis();
    void studyPanesLeaveThePricePaneReadable_data();
    void studyPanesLeaveThePricePaneReadable();
    void everyValueAxisShowsNumbers_data();
    void everyValueAxisShowsNumbers();
    void axesForgetBarsThatWent_data();
    void axesForgetBarsThatWent();
    void tabbedStudies();
    void moreMenuToolbarAndTitleDrag();
    void timeZone_data();
    void timeZone();
    void supportedSidesOfTheSymbol();
    void rendersIntoAnImage();
    void destroyedChartHearsNothingFromItsPanes();
    void metaObjectOrder_data();
    void metaObjectOrder();
};

void TestChartWindow::titlesAndWatermark()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QTAChartChart &chart = *r.chart;
    chart.setShowWatermark(false);
    chart.setInterval(QStringLiteral("H1"));
    chart.setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, r.rig.feed.feed()));
    chart.stream()->setBidAskSide(QuotationSide::Last);
    streamtest::spin();

    // The "[*]" is Qt's placeholder for the modified mark of a window title. It belongs to the
    // window alone, so the title drawn on the price pane is the same text without it.
    QCOMPARE(chart.windowTitle(), QStringLiteral("BTC-USD, H1 Last, GDAX[*]"));
    QCOMPARE(chart.pricePlot()->displayNameItem()->text().text(), QStringLiteral("BTC-USD, H1 Last, GDAX"));
    // The side actions are found by their text among all actions of the chart; if several carry
    // the text, the last one found is checked. A null pointer would mean that the action is gone
    // or renamed.
    QAction *last = nullptr;
    for (QAction *a : chart.findChildren<QAction *>())
        last = a->text() == QLatin1String("Last") ? a : last;
    QVERIFY(last && last->isChecked());
    // Without bars the watermark names what the chart waits for, whatever the option says.
    WatermarkPlotItem *watermark = chart.pricePlot()->watermarkItem();
    QCOMPARE(watermark->text().text(), QStringLiteral("BTC-USD, H1"));
    QVERIFY(watermark->isVisible());

    chart.stream()->setSymbolName(QStringLiteral("Bitcoin"));
    // The descriptive name arrives separately from the symbol and adds a second line at once,
    // without an event loop turn between.
    QCOMPARE(watermark->text().text(), QStringLiteral("BTC-USD, H1\nBitcoin"));

    cxdata::PriceHistoryResponse response;
    // The latest pending request is the one to answer: interval, symbol and side were all changed
    // above, and the reply has to match the request for the chart's final settings.
    response.requestId = r.rig.feed.pendingRequestIds().constLast();
    response.samples = streamtest::makeBars(kBase - 50 * kHour, 50, kHour);
    r.rig.feed.finishRequest(response);
    streamtest::spin();
    QCOMPARE(chart.candles()->size(), 50);
    // With bars the option decides.
    QVERIFY(!watermark->isVisible());
    chart.setShowWatermark(true);
    QVERIFY(watermark->isVisible());
}

void TestChartWindow::loadingVeil()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    ActivityIndicatorView *veil = r.chart->activityIndicator();
    QVERIFY(veil);
    r.chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, r.rig.feed.feed()));
    r.chart->setInterval(QStringLiteral("m5"));
    streamtest::spin();
    r.chart->reload();
    streamtest::spin();
    // Brings the fade to its end at once, so the opacity can be compared exactly instead of
    // somewhere on its way.
    testsupport::finishAnimations(veil);
    QVERIFY(veil->isVisible());
    QCOMPARE(veil->opacity(), ActivityIndicatorView::ShownOpacity);
    QCOMPARE(ActivityIndicatorView::ShownOpacity, 0.45);

    cxdata::PriceHistoryResponse response;
    response.requestId = r.rig.feed.pendingRequestIds().constLast();
    response.samples = streamtest::makeBars(kBase - 50 * kM5, 50);
    r.rig.feed.finishRequest(response);
    streamtest::spin();
    QVERIFY(veil->isVisible()); // fading out
    // A count above zero proves that a fade was really running when the bars arrived; only after
    // it has ended may the veil be hidden.
    QVERIFY(testsupport::finishAnimations(veil) > 0);
    QVERIFY(!veil->isVisible());
}

void TestChartWindow::historyFailureShowsInDataStatus()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    r.chart->setInterval(QStringLiteral("m5"));
    r.chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, r.rig.feed.feed()));
    streamtest::spin();
    // Registered before the failure is sent, because the message has to be expected by the time it
    // is logged. QtTest also fails the test if the message does not come, so this line checks the
    // log text, which names symbol and interval while the chart's label does not.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("History of BTC-USD m5 from GDAX failed: HTTP 503"));
    r.rig.feed.failRequest(r.rig.feed.pendingRequestIds().constLast(), QStringLiteral("HTTP 503"));
    streamtest::spin();
    const QString failed = QStringLiteral("History from GDAX failed: HTTP 503");
    QCOMPARE(r.chart->priceCurveController()->labelText(), failed);
    // A label that is attached to a plot is on show and a detached one is not. This is why the
    // tests ask for plot() besides the text: the text alone would not show that the user sees it.
    QVERIFY(r.chart->priceCurveController()->label()->plot());

    // A live price with a status of its own does not hide the failure ...
    r.rig.feed.pushPrice(streamtest::quote(kBase - 1000, 500.0, QuoteDelayStatus::RealTime));
    streamtest::spin();
    QCOMPARE(r.chart->priceCurveController()->labelText(), failed);
    // ... the next reload does.
    r.chart->reload();
    // Checked before any answer has come: the old failure is cleared when the reload begins, not
    // when new bars arrive.
    QCOMPARE(r.chart->priceCurveController()->labelText(), QString());
    QVERIFY(!r.chart->priceCurveController()->label()->plot());
    QVERIFY(r.answer(streamtest::makeBars(kBase - 50 * kM5, 50)));
    QCOMPARE(r.chart->candles()->size(), 50);
}

// A ready feed without the symbol (a symbol typed in a case the exchange does not write):
// the chart says so where the data status goes, and the log keeps it, instead of waiting.
void TestChartWindow::unknownSymbolIsToldOnChartAndInLog()
{
    DrivenClock clock;
    QSharedPointer<RecordingLogHandler> records;
    AppServices services = charttest::cryptoServices();
    // The log is replaced by one that keeps its records, so the test can read what was written and
    // at which level.
    services.log = recordingLog(&records);
    ChartRig r(services);
    r.chart->setInterval(QStringLiteral("m5"));
    QTest::ignoreMessage(QtWarningMsg, "GDAX does not know the symbol btc-usd");
    r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("btc-usd"), r.rig.feed.feed()));
    streamtest::spin();
    const QString told = QStringLiteral("GDAX does not know the symbol btc-usd");
    QCOMPARE(r.chart->priceCurveController()->labelText(), told);
    QVERIFY(r.chart->priceCurveController()->label()->plot());
    // The symbol is turned down before anything is asked of the feed: no history request may be
    // left pending for it.
    QVERIFY(r.rig.feed.pendingRequestIds().isEmpty());
    QVERIFY(!records->records.isEmpty());
    // The message may be logged more than once, but every record must be this error with this
    // text. Anything else that reached the log during the switch would be caught here.
    for (const auto &record : qAsConst(records->records)) {
        QCOMPARE(record.first, kestal::LogLevel::Error);
        QCOMPARE(record.second, told);
    }
    // Kept to show further down that loading a symbol the feed knows adds nothing to the log.
    const int logged = records->records.size();

    // The symbol as the feed writes it loads, and the text goes.
    r.chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, r.rig.feed.feed()));
    QVERIFY(r.answer(streamtest::makeBars(kBase - 50 * kM5, 50)));
    QCOMPARE(r.chart->candles()->size(), 50);
    QCOMPARE(r.chart->priceCurveController()->labelText(), QString());
    QCOMPARE(records->records.size(), logged);
}

void TestChartWindow::dataTipFollowsTheMouse()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    DataTipWidget *tip = r.chart->dataTip();
    QVERIFY(tip);
    QCOMPARE(r.chart->showDataTips(), VisibleOnHover);
    QVERIFY(!tip->isVisible());
    // Enter and leave are sent to the chart as made-up events, so the result does not depend on
    // where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(r.chart.get(), &enter);
    QVERIFY(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(r.chart.get(), &leave);
    QVERIFY(!tip->isVisible());

    // A reload drops the bars while the pointer rests on the chart: the tip goes rather than
    // stand as an empty frame, a move over the bare chart leaves it hidden, and the first move
    // after the bars are back shows it again.
    QCoreApplication::sendEvent(r.chart.get(), &enter);
    QVERIFY(tip->isVisible());
    // Answers the H1 request with an empty series. The load itself succeeds, but the chart then
    // holds no bars, which is the state the tip must not be shown in.
    QVERIFY(r.load(TACandles(), QStringLiteral("H1")));
    QCOMPARE(r.chart->candles()->size(), 0);
    QVERIFY(!tip->isVisible());
    // Held as a QwtPicker on purpose: the plot picker has its own moved() in plot coordinates that
    // hides the base class's, and the pixel version is the one to emit here.
    QwtPicker *picker = r.chart->pricePlot()->crossHairPicker();
    emit picker->moved(QPoint(20, 20));
    QVERIFY(!tip->isVisible());
    QVERIFY(r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    emit picker->moved(QPoint(30, 20));
    QVERIFY(tip->isVisible());
    QVERIFY(!tip->fixedRows().constFirst()->valueLabel()->text().isEmpty());
    QCoreApplication::sendEvent(r.chart.get(), &leave);

    // Switched off, entering shows nothing; the mode is announced once per change.
    QSignalSpy mode(r.chart.get(), &QTAChartChart::showDataTipsChanged);
    r.chart->setShowDataTips(NeverVisible);
    r.chart->setShowDataTips(NeverVisible);
    // The second call sets the mode that is already set and must not be announced, so two calls
    // make one signal.
    QCOMPARE(mode.count(), 1);
    QCoreApplication::sendEvent(r.chart.get(), &enter);
    QVERIFY(!tip->isVisible());
}

void TestChartWindow::symbolLinkChannel()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    LinkSymbol *link = r.chart->linkSymbol();
    QVERIFY(link);
    QCOMPARE(link->symbol(), fx::ChartSymbol(streamtest::kSymbol, r.rig.feed.feed()));
    link->setChannel(2);
    QSignalSpy announced(link, &LinkSymbol::symbolChanged);

    // Another window on channel 2 switched to ETH-USD: the chart follows.
    const fx::ChartSymbol eth(QStringLiteral("ETH-USD"), r.rig.feed.feed());
    // changeSymbol() takes the channel of the sender, so this call stands for a message from
    // another window. The chart is on channel 2 and follows; the same call with channel 3 below
    // must leave it on ETH-USD.
    link->changeSymbol(2, eth);
    QCOMPARE(r.chart->symbol(), QStringLiteral("ETH-USD"));
    // Another channel is not followed.
    link->changeSymbol(3, fx::ChartSymbol(QStringLiteral("LTC-USD"), r.rig.feed.feed()));
    QCOMPARE(r.chart->symbol(), QStringLiteral("ETH-USD"));

    r.chart->setLinkingDisabled(true);
    // Disabling the linking greys out both channel boxes, the one for symbols and the one for
    // intervals.
    QVERIFY(!r.chart->findChild<LinkSymbolComboBox *>()->isEnabled());
    QVERIFY(!r.chart->findChild<QComboBox *>(QStringLiteral("intervalChannelCombo"))->isEnabled());
}

void TestChartWindow::liveTickReachesEveryPane()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    auto *macd = new MacdPlot;
    r.chart->addIndicator(macd);
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    streamtest::spin();
    const int barCount = r.chart->candles()->size();
    // The close of the bar before the last is the witness that a tick changes the last bar and
    // nothing earlier.
    const double closeBefore = r.chart->candles()->close.at(barCount - 2);
    // The address of the close column, not its values. If it is the same after the tick, the
    // vector was written in place; a copy or a reallocation would have moved it. constData() is
    // used because it does not detach the vector itself.
    const double *closeColumn = r.chart->candles()->close.constData();

    // A price inside the last bar (its period runs to kBase).
    r.rig.feed.pushPrice(streamtest::quote(kBase - 1000, 500.0));
    streamtest::spin();
    const TACandles &after = *r.chart->candles();
    QCOMPARE(after.size(), barCount);
    // The quote is stamped one second before the last bar's period ends, so it updates that bar
    // and starts no new one. At 500 it lies above the bar's range, so close and high must both
    // become 500.
    QCOMPARE(after.close.constLast(), 500.0);
    QCOMPARE(after.high.constLast(), 500.0);
    QCOMPARE(after.close.at(barCount - 2), closeBefore);
    QCOMPARE(r.chart->pricePlot()->samples().close.constLast(), 500.0);
    QCOMPARE(macd->inputSamples().close.constLast(), 500.0);
    // The chart's bars are the stream's series, written in place.
    QCOMPARE(r.chart->candles().data(), &r.chart->stream()->series()->bars());
    QCOMPARE(after.close.constData(), closeColumn);
}

void TestChartWindow::liveTickRestoresTheTitle()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    PlotDisplayName *name = r.chart->pricePlot()->displayNameItem();
    const QString title = name->text().text();
    // The slot is private, so it is called by name. It puts a connection status where the title
    // stands.
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "slotSteamStatus", Q_ARG(QString, QStringLiteral("reconnecting"))));
    QCOMPARE(name->text().text(), QStringLiteral("reconnecting"));
    // The capitals come from the font and not from the text, which is why the text above still
    // compares in lower case. Whoever restores the title has to reset the font as well.
    QCOMPARE(name->text().font().capitalization(), QFont::AllUppercase);

    // A price inside the last bar puts the title back, capitals off.
    r.rig.feed.pushPrice(streamtest::quote(kBase - 1000, 199.5));
    streamtest::spin();
    QCOMPARE(r.chart->candles()->size(), 100);
    QCOMPARE(name->text().text(), title);
    QCOMPARE(name->text().font().capitalization(), QFont::MixedCase);
}

void TestChartWindow::newSymbolShowsNothingOfTheOld()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    auto *ichimoku = new IchimokuStudy;
    r.chart->addOverlayIndicator(ichimoku);
    r.chart->addIndicator(new MacdPlot);
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    streamtest::spin();
    CandlePlot *price = r.chart->pricePlot();
    auto *axis = dynamic_cast<QuoteScaleDraw *>(price->axisScaleDraw(QwtPlot::yRight));
    QVERIFY(axis);
    // Adds up the points of the Ichimoku cloud and of every curve of both studies. A sum of zero
    // therefore proves that none of them has anything to draw, and a sum above zero that something
    // came back.
    const auto shownPoints = [&] {
        size_t points = ichimoku->cloud()->dataSize();
        for (IndicatorPlot *study : {static_cast<IndicatorPlot *>(ichimoku), r.chart->studyPlots().constFirst()}) {
            for (QwtPlotItem *item : study->curves())
                points += static_cast<QwtPlotCurve *>(item)->dataSize();
        }
        return points;
    };
    QVERIFY(shownPoints() > 0);
    HorizontalLineMarker *line = r.chart->priceCurveController()->priceLine();
    r.chart->priceCurveController()->setShowPriceLine(true);
    QCOMPARE(axis->lastPrice(), 199.0);
    QVERIFY(axis->hasComponent(QwtAbstractScaleDraw::Labels));
    QVERIFY(line->isVisible());
    // The fake feed has to know ETH-USD before the switch; otherwise the chart would report an
    // unknown symbol instead of loading.
    r.rig.feed.setSymbolAttributes(QStringLiteral("ETH-USD"), streamtest::exchangeAttributes());

    // While ETH-USD loads, nothing of BTC-USD's prices shows under its title.
    r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), r.rig.feed.feed()));
    streamtest::spin();
    QCOMPARE(r.chart->candles()->size(), 0);
    QCOMPARE(price->displayNameItem()->text().text(), QStringLiteral("ETH-USD, m5 Bid, GDAX"));
    // 0.0 stands for no last price on the value axis. The labels go as well, since the old
    // market's numbers would read as prices of the new symbol.
    QCOMPARE(axis->lastPrice(), 0.0);
    QVERIFY(!axis->hasComponent(QwtAbstractScaleDraw::Labels));
    QVERIFY(!line->isVisible());
    // Nor BTC-USD's studies: no lines, no cloud, so no value tags either.
    QCOMPARE(shownPoints(), size_t(0));

    TACandles eth = streamtest::makeBars(kBase - 100 * kM5, 100);
    // Lifts the closes by 1000, so the last one is 199 + 1000 = 1199. A price left over from
    // BTC-USD could not be mistaken for the new one.
    for (double &close : eth.close)
        close += 1000.0;
    QVERIFY(r.answer(eth));
    QCOMPARE(axis->lastPrice(), 1199.0);
    QVERIFY(axis->hasComponent(QwtAbstractScaleDraw::Labels));
    QVERIFY(line->isVisible());
    QCOMPARE(line->value(), 1199.0);
    QVERIFY(shownPoints() > 0);

    // "Reload All Data" empties the bars as well: the studies show nothing until they are back.
    r.chart->reload();
    streamtest::spin();
    QCOMPARE(r.chart->candles()->size(), 0);
    QCOMPARE(shownPoints(), size_t(0));
    QVERIFY(r.answer(eth));
    QVERIFY(shownPoints() > 0);
}

void TestChartWindow::liveTickRepaintMatchesAFullRepaint_data()
{
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<int>("drawings");
    // Last bar: 198.5 to 199, high 200, low 198; the view shows about 97 to 201.
    QTest::addColumn<bool>("layoutMoves");
    // The rows go from the least to the most repainting: 198.7 lies within the last bar, 200.4
    // raises its high but stays inside the view, and 260 forces a new value scale.
    QTest::newRow("inside the bar") << QVector<double>{198.7} << 0 << false;
    QTest::newRow("new high inside the view") << QVector<double>{200.4} << 0 << false;
    QTest::newRow("beyond the value axis") << QVector<double>{260.0} << 0 << false;
    // A feed's batch: several prices before the panes paint once.
    QTest::newRow("several prices, one paint") << QVector<double>{198.7, 200.4, 198.1, 199.6} << 0 << false;
    // Enough drawings for the price pane to keep their picture and start its strips from it.
    QTest::newRow("many drawings") << QVector<double>{198.7, 200.4} << 24 << false;
    // A layout pass after the last full paint moves the price axis' ends (as labels of
    // another size do) without resizing the canvas: the ticks must not draw into the canvas'
    // store drawn with the old ends, and the kept picture is taken again. The prices stay
    // inside the bar, so that the value axis stays as it is and only strips repaint.
    QTest::newRow("price axis ends moved") << QVector<double>{198.7, 199.2} << 0 << true;
    QTest::newRow("many drawings, price axis ends moved") << QVector<double>{198.7, 199.2} << 24 << true;
}

// Paints every pane once in full, lets live ticks repaint parts of it, takes a picture, then
// forces a full replot and takes another. The two must be equal to the pixel. That holds for any
// shortcut in the painting, so it is the test to run after changing what a tick redraws.
void TestChartWindow::liveTickRepaintMatchesAFullRepaint()
{
    QFETCH(QVector<double>, prices);
    QFETCH(int, drawings);
    QFETCH(bool, layoutMoves);
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    r.chart->resize(900, 700);
    r.chart->addOverlayIndicator(new MovingAveragePlot);
    r.chart->addIndicator(new MacdPlot);
    r.chart->addIndicator(new RelativeStrengthIndexPlot);
    r.chart->addIndicator(new StochasticOscillatorPlot);
    r.chart->addIndicator(new VolumeIndicator);
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    streamtest::spin();
    CandlePlot *price = r.chart->pricePlot();
    auto *factory = qobject_cast<DrawingFactory *>(price->drawingFactory());
    // Three drawings a round: a horizontal line, a trend and a retracement. With 24 drawings this
    // makes 8 rounds, whose hues run from 0 to 280 and so stay within the circle of 360.
    for (int i = 0; i < drawings / 3; ++i) {
        const QColor color = QColor::fromHsv(i * 40, 220, 230);
        price->addDrawing(factory->createHLine(QPointF(10 + i, 110.0 + 11 * i), QPen(color, 1)));
        price->addDrawing(factory->createTrend(QPointF(5 * i, 100.0), QPointF(5 * i + 60, 190.0 - 4 * i), QPen(color, 2)));
        drawingobjects::AbstractDrawing *fib = factory->createFib(QPointF(70 + i, 120.0), QPointF(90 + i, 195.0), QPen(color, 1));
        // An alpha of 40 makes the fill translucent. Painting it twice over the same pixels would
        // come out denser than painting it once, so a strip that is not cleared first shows in the
        // comparison.
        fib->setBrush(QColor(color.red(), color.green(), color.blue(), 40));
        fib->setDrawingOptions(drawingobjects::AbstractDrawing::ExtendRight);
        price->addDrawing(fib);
    }
    price->replot();
    QVector<QTAChartPlot *> panes{price};
    for (IndicatorPlot *p : r.chart->studyPlots())
        panes.append(p);
    // Painting every canvas here gives each pane a complete picture from before the tick. Without
    // it the first grab after the tick could be a full paint and the comparison would prove
    // nothing.
    for (QTAChartPlot *pane : panes)
        pane->canvas()->grab();
    // Nothing of the program's own sits under the user's drawings on the price pane.
    QCOMPARE(partialrepaint::keptItemCount(price) >= drawings, true);
    if (layoutMoves) {
        const QSize canvasSize = price->canvas()->size();
        const double top = price->canvasMap(QwtPlot::yRight).p2();
        QwtScaleWidget *priceAxis = price->axisWidget(QwtPlot::yRight);
        // Widens the axis' margins by 20 pixels at both ends. The canvas keeps its size, yet a
        // given price now falls on another pixel row; the two checks below make sure that exactly
        // this happened.
        priceAxis->setMinBorderDist(priceAxis->startBorderDist() + 20, priceAxis->endBorderDist() + 20);
        price->updateAxes();
        price->updateLayout();
        QCOMPARE(price->canvas()->size(), canvasSize);
        QVERIFY(price->canvasMap(QwtPlot::yRight).p2() != top);
    }

    // Remembered so that the rows with a moved layout can prove that the ticks did not change the
    // value scale.
    const QwtScaleDiv valueAxis = price->axisScaleDiv(QwtPlot::yRight);
    for (double price : qAsConst(prices))
        r.rig.feed.pushPrice(streamtest::quote(kBase - 1000, price));
    // The event loop runs once after all the prices, not once per price, so the panes get to paint
    // the whole batch together.
    streamtest::spin();
    QCOMPARE(r.chart->candles()->close.constLast(), prices.constLast());
    if (layoutMoves) {
        // No new value scale, hence no full replot that would draw the store anew anyway.
        QVERIFY(price->axisScaleDiv(QwtPlot::yRight) == valueAxis);
        // Forces the paint that has to take the kept picture again, so that the count on the next
        // line speaks of the state after the tick.
        price->canvas()->grab();
        QCOMPARE(partialrepaint::keptItemCount(price) >= drawings, true);
    }
    for (QTAChartPlot *pane : panes) {
        // This picture must be taken before replot(), which draws everything anew and would wipe
        // out whatever a partial repaint left wrong.
        const QImage afterTick = pane->canvas()->grab().toImage();
        pane->replot();
        const QImage full = pane->canvas()->grab().toImage();
        // The moving average's redrawn tail starts a few bars before the tick: its joins
        // there are shaded as the full drawing shades them.
        QVERIFY2(afterTick == full, qPrintable(pane->metaObject()->className()));
    }
}

void TestChartWindow::crosshairFollowsAScrollUnderAStillPointer_data()
{
    QTest::addColumn<bool>("drag");
    QTest::newRow("wheel") << false;
    QTest::newRow("drag") << true;
}

// The time and price tags, the data tip and what the canvas shows after the next tick all
// follow the bars that moved under the pointer.
void TestChartWindow::crosshairFollowsAScrollUnderAStillPointer()
{
    QFETCH(bool, drag);
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    chart->addOverlayIndicator(new MovingAveragePlot);
    auto *rsi = new RelativeStrengthIndexPlot;
    chart->addIndicator(rsi);
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 300 * kM5, 300)));
    streamtest::spin();
    // With the hand tool a press and move drags the view, which the drag row relies on.
    chart->activateChartTool(Orvane::Hand);
    CandlePlot *price = chart->pricePlot();
    QWidget *canvas = price->canvas();
    const QPoint start(canvas->width() / 2, canvas->height() / 2);
    h.leave();
    // Two moves: the first brings the pointer onto the canvas 40 pixels to the left, the second
    // moves it to the place where it will rest.
    h.moveTo(canvas, start - QPoint(40, 0));
    h.moveTo(canvas, start);
    // A cursor value of 0.0 means that no tag is shown, so this confirms that the pointer was
    // noticed before anything scrolls.
    QVERIFY(price->timeScaleDraw()->cursorValue() != 0.0);
    const double lowerBefore = price->axisScaleDiv(QwtPlot::xBottom).lowerBound();

    QPoint rest = start;
    if (drag) {
        QWindow *window = h.host.windowHandle();
        const QPoint at = canvas->mapTo(&h.host, start);
        // The drag goes through the window rather than to the canvas, so the press, moves and
        // release reach the widgets the way real input does. The pointer ends 150 pixels to the
        // right, and the expected values are taken at that spot.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(window, at + QPoint(60, 0));
        QTest::mouseMove(window, at + QPoint(150, 0));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(150, 0));
        rest = start + QPoint(150, 0);
    } else {
        // An angle of -240 is two notches of a common mouse wheel, which counts 120 a notch. No
        // move event follows, so the tags have to be brought up to date by the scroll itself.
        QWheelEvent wheel(QPointF(start), QPointF(canvas->mapToGlobal(start)), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &wheel);
    }
    streamtest::spin();
    // The expected time and price are read back from the axes after the scroll, at the pixel where
    // the pointer rests. Tags still holding the values from before the scroll would differ.
    const double x = price->invTransform(QwtPlot::xBottom, rest.x());
    const double y = price->invTransform(QwtPlot::yRight, rest.y());
    // The view has to move by more than five bars. If it stood still, the old tags would be right
    // by accident and the checks below would say nothing.
    QVERIFY2(std::fabs(price->axisScaleDiv(QwtPlot::xBottom).lowerBound() - lowerBefore) > 5.0, "the view moved");
    QVERIFY(qFuzzyCompare(price->timeScaleDraw()->cursorValue(), x));
    QVERIFY(qFuzzyCompare(price->valueScaleDraw()->cursorValue(), y));
    QVERIFY(qFuzzyCompare(rsi->timeScaleDraw()->cursorValue(), x));
    // The time under the pointer is rounded to the nearest bar. Bars count from 0 while the tip
    // counts from 1, so bar 150 reads "151/300".
    const int bar = int(chartview::roundHalfAway(x));
    QCOMPARE(chart->dataTip()->fixedRows().at(3)->valueLabel()->text(), QStringLiteral("%1/300").arg(bar + 1));

    // A live tick after the scroll repaints strips of a canvas drawn at the new scales.
    QVector<QTAChartPlot *> panes{price, rsi};
    // Both canvases are painted at the new scales before the tick, so what the tick redraws is
    // laid over a complete picture.
    for (QTAChartPlot *pane : panes)
        pane->canvas()->grab();
    h.r.rig.feed.pushPrice(streamtest::quote(kBase - 1000, 398.7));
    streamtest::spin();
    for (QTAChartPlot *pane : panes) {
        const QImage afterTick = pane->canvas()->grab().toImage();
        pane->replot();
        QCOMPARE(pane->canvas()->grab().toImage(), afterTick);
    }
}

// A chart hidden under a resting pointer (a workspace switch, a restart restoring its windows)
// hears no leave: shown again with the pointer elsewhere, it wears no title, tags or tip.
void TestChartWindow::hiddenUnderThePointerLeavesNothingBehind()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    CandlePlot *price = chart->pricePlot();
    QWidget *canvas = price->canvas();
    // Establishes the state that must not survive: title, tip and time tag are all checked to be
    // on show before the window is hidden.
    h.restOn(canvas);
    QVERIFY(price->displayNameItem()->isVisible());
    QVERIFY(chart->dataTip()->isVisible());
    QVERIFY(price->timeScaleDraw()->cursorValue() != 0.0);

    // The host is hidden and shown without any leave event in between, so the chart has to clean
    // up because it was hidden and not because the pointer left.
    h.host.hide();
    streamtest::spin();
    h.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.host));
    QVERIFY(!price->displayNameItem()->isVisible());
    QVERIFY(!chart->dataTip()->isVisible());
    // A value of 0.0 means no tag; time and price are checked separately because they sit on two
    // different axes.
    QCOMPARE(price->timeScaleDraw()->cursorValue(), 0.0);
    QCOMPARE(price->valueScaleDraw()->cursorValue(), 0.0);
    QVERIFY(!price->crossHairPicker()->isActive());
}

// The pointer over a study pane draws the cross in every pane; leaving that pane (down off
// the chart) takes it from all of them, and entering another pane brings it back.
void TestChartWindow::crossLeavesEveryPaneWithThePointer()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    chart->addIndicator(new MacdPlot);
    chart->addIndicator(new RelativeStrengthIndexPlot);
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    streamtest::spin();
    QVector<QTAChartPlot *> panes{chart->pricePlot()};
    for (IndicatorPlot *pane : chart->studyPlots())
        panes.append(pane);
    // Counts the panes whose crosshair is active. Comparing the count with the number of panes
    // catches a cross missing in one pane, and comparing it with 0 catches one left behind.
    const auto activeCrosses = [&panes] {
        int active = 0;
        for (QTAChartPlot *pane : panes)
            active += pane->crossHairPicker()->isActive() ? 1 : 0;
        return active;
    };

    QWidget *bottom = panes.constLast()->canvas();
    h.leave();
    // The pointer enters the lowest pane with the first move and shifts slightly with the second,
    // so that pane has had both an entry and a movement before the crosses are counted.
    h.moveTo(bottom, QPoint(bottom->width() - 120, bottom->height() / 2));
    h.moveTo(bottom, QPoint(bottom->width() - 100, bottom->height() / 2 + 2));
    QCOMPARE(activeCrosses(), panes.size());
    // Down and off the chart.
    h.moveTo(bottom, QPoint(bottom->width() - 100, bottom->height() - 2));
    h.leave();
    streamtest::spin();
    QCOMPARE(activeCrosses(), 0);

    // Enters through the price pane this time: the cross must come back everywhere after it has
    // been removed, whichever pane the pointer is over.
    h.restOn(chart->pricePlot()->canvas());
    QCOMPARE(activeCrosses(), panes.size());
    h.leave();
    streamtest::spin();
    QCOMPARE(activeCrosses(), 0);
}

// A picture of the chart taken while the pointer rests on it shows the bars, not the pointer.
void TestChartWindow::exportsCarryNoCrosshairTags()
{
    DrivenClock clock;
    charttest::HostedChart h(charttest::cryptoServices());
    QTAChartChart *chart = h.r.chart.get();
    QVERIFY(h.r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    CandlePlot *price = chart->pricePlot();
    // Renders the chart into a fresh white image of its own size, so two pictures differ only
    // where the chart was drawn differently.
    auto picture = [chart] {
        QImage image(chart->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart->render(&painter, image.size(), QPoint(0, 0));
        return image;
    };
    h.restOn(price->canvas());
    const double time = price->timeScaleDraw()->cursorValue();
    const double value = price->valueScaleDraw()->cursorValue();
    // Makes sure both tags are on show first; otherwise an export without them would be no
    // achievement.
    QVERIFY(time != 0.0 && value != 0.0);
    picture(); // the first picture settles the scale widgets' margins
    const QImage hovered = picture();
    // The tags on screen stay.
    QCOMPARE(price->timeScaleDraw()->cursorValue(), time);
    QCOMPARE(price->valueScaleDraw()->cursorValue(), value);
    // The same layout without the tags draws the same picture. (Leaving would do too, but the
    // value axis may change its width meanwhile.)
    price->timeScaleDraw()->setCursorValue(0.0);
    price->valueScaleDraw()->setCursorValue(0.0);
    // The picture taken under the pointer must equal one taken with both cursor values at 0.0,
    // that is without tags. Setting the values directly leaves the layout alone, so a difference
    // could come only from something the pointer had added.
    QCOMPARE(hovered, picture());
}

void TestChartWindow::sessionBreaksFollowTheSymbolsSchedule()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    // A second feed on the same mediator, with the same symbol name but other attributes. When the
    // chart moves to it, the schedule changes and the symbol's name does not, so breaks cached by
    // name alone would stay where they were.
    FakeFeedHandler fxcm(fx::DataFeed("FXCM"));
    r.rig.mediator.registerHandler(&fxcm, fxcm.feed());
    fxcm.setSymbolAttributes(streamtest::kSymbol, streamtest::fxcmAttributes());

    r.chart->setShowSessionBreaks(true);
    const TACandles bars = streamtest::makeBars(kBase - 96 * kHour, 96, kHour);
    QVERIFY(r.load(bars, QStringLiteral("H1")));
    auto breakTimes = [&r](const QTimeZone &zone) {
        QList<QTime> times;
        // Break positions are places on the bar axis. They are turned into bar numbers and those
        // at bar 0 or beyond the last bar are left out, since the list may reach past the bars.
        // What remains is read as the local time of the bar the break stands at.
        for (double position : r.chart->pricePlot()->sessionBreaks()) {
            const int i = int(position);
            if (i > 0 && i < r.chart->candles()->size())
                times.append(QDateTime::fromMSecsSinceEpoch(qint64(r.chart->candles()->timestamp.at(i)), zone).time());
        }
        return times;
    };
    QList<QTime> times = breakTimes(QTimeZone::utc());
    // Four midnights in 96 hours from 10:00.
    QCOMPARE(times.size(), 4);
    for (const QTime &t : times)
        QCOMPARE(t, QTime(0, 0));

    // Another exchange: its trading day starts at 17:00 New York time.
    r.chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, fxcm.feed()));
    streamtest::spin();
    QVERIFY(!fxcm.pendingRequestIds().isEmpty());
    cxdata::PriceHistoryResponse response;
    // The second feed is not the rig's own, so its request is answered here by hand, with the same
    // bars as before. Only the schedule can then account for breaks at other places.
    response.requestId = fxcm.pendingRequestIds().constLast();
    response.samples = bars;
    fxcm.finishRequest(response);
    streamtest::spin();
    times = breakTimes(QTimeZone("America/New_York"));
    QVERIFY(times.size() >= 3);
    for (const QTime &t : times)
        QCOMPARE(t, QTime(17, 0));
}

void TestChartWindow::countdownTimerStopsWhenSwitchedOff()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    // Timers that run in the chart anyway. The countdown is measured against this number, so the
    // test does not depend on how many other timers there are.
    const int idle = clock.activeTimerCount();
    // Two rounds, because a timer that was started again without the old one being stopped would
    // show only from the second round on.
    for (int i = 0; i < 2; ++i) {
        r.chart->setShowCountdown(true);
        QCOMPARE(clock.activeTimerCount(), idle + 1);
        r.chart->setShowCountdown(false);
        QCOMPARE(clock.activeTimerCount(), idle);
    }
}

void TestChartWindow::visibleRangeEdges_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<bool>("atBeginning");
    QTest::addColumn<bool>("atEnd");
    // The view edges to set for 121 bars, of which the last has index 120. Half a bar of margin is
    // not yet the beginning; 1.2 bars before the first one is.
    QTest::newRow("half-bar margins") << -0.5 << 120.0 << false << false;
    QTest::newRow("past both ends") << -1.2 << 120.4 << true << true;
    QTest::newRow("inside") << 20.0 << 80.0 << false << false;
}

void TestChartWindow::visibleRangeEdges()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(bool, atBeginning);
    QFETCH(bool, atEnd);
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 121 * kM5, 121)));
    CandlePlot *price = r.chart->pricePlot();
    // Switched off so that the chart leaves the view where the test puts it instead of pulling the
    // last bar back into sight.
    price->setEnsureLastVisible(false);
    // Starts from a view in the middle of the bars, where both flags are false. A flag that is
    // true afterwards must have come from the new edges.
    price->setAxisScale(QwtPlot::xBottom, 30, 60);
    price->replot();
    QVERIFY(!r.chart->atXBeginning());
    QVERIFY(!r.chart->atXEnd());

    price->setAxisScale(QwtPlot::xBottom, lower, upper);
    price->replot();
    QCOMPARE(r.chart->atXBeginning(), atBeginning);
    QCOMPARE(r.chart->atXEnd(), atEnd);
    // The button that scrolls to the end is offered exactly while the end is not in view.
    QCOMPARE(price->isScrollToEndVisible(), !atEnd);
}

void TestChartWindow::scrollAndFit()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 250 * kM5, 250)));
    CandlePlot *price = r.chart->pricePlot();
    price->setEnsureLastVisible(false);
    price->setAxisScale(QwtPlot::xBottom, 10, 40);
    price->replot();

    // The view is 30 bars wide and keeps that width. With its upper edge at bar 100 it starts at
    // 70; with its lower edge at bar 5 it ends at 35.
    r.chart->scrollToBarUpper(100);
    QCOMPARE(xDiv(r).lowerBound(), 70.0);
    QCOMPARE(xDiv(r).upperBound(), 100.0);
    r.chart->scrollToBar(5);
    QCOMPARE(xDiv(r).lowerBound(), 5.0);
    QCOMPARE(xDiv(r).upperBound(), 35.0);

    DataRange range;
    range.type = DataRange::Dynamic;
    // Fifty bars back from bar 200 give a lower edge of 200 - 50 = 150, and the upper edge of 201
    // leaves bar 200 its full width. Without a range the view runs from 0 to the number of bars,
    // 250.
    range.bars = 50;
    range.lastDate = QDateTime::fromMSecsSinceEpoch(qint64(r.chart->candles()->timestamp.at(200)), Qt::UTC);
    r.chart->stream()->setDataRange(range);
    r.chart->fitDataRange();
    QCOMPARE(xDiv(r).lowerBound(), 150.0);
    QCOMPARE(xDiv(r).upperBound(), 201.0);

    // Without a range the view shows every bar.
    r.chart->stream()->setDataRange(DataRange());
    r.chart->fitDataRange();
    QCOMPARE(xDiv(r).lowerBound(), 0.0);
    QCOMPARE(xDiv(r).upperBound(), 250.0);
}

void TestChartWindow::olderBarsKeepTheRightEdge()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    const TACandles bars = streamtest::makeBars(kBase - 121 * kM5, 121);
    QVERIFY(r.load(bars));
    CandlePlot *price = r.chart->pricePlot();
    price->setEnsureLastVisible(false);
    price->setAxisScale(QwtPlot::xBottom, -3.0, 60.0);
    price->replot();
    QVERIFY(r.chart->atXBeginning());
    QVERIFY(!r.chart->atXEnd());
    // The time at the right edge is remembered as well as its position, because the position has
    // to change for the same bar to stay there.
    const double rightTime = bars.timestamp.at(60);

    // The request for older bars is delayed, so nothing is asked until the driven clock has moved
    // on. One request must then be pending, not one per change of the view.
    clock.advance(300);
    QCOMPARE(r.rig.feed.pendingRequestIds().size(), 1);
    cxdata::PriceHistoryResponse response;
    response.requestId = r.rig.feed.pendingRequestIds().constFirst();
    // These fifty bars start 171 periods before kBase and end 121 before it, exactly where the
    // loaded series begins, so they join without a gap or an overlap.
    response.samples = streamtest::makeBars(kBase - 171 * kM5, 50);
    r.rig.feed.finishRequest(response);
    streamtest::spin();

    QCOMPARE(r.chart->candles()->size(), 171);
    // Fifty bars in front shift every index by 50: the right edge goes from 60 to 110 and the left
    // from -3 to 47, which keeps the width at 63. Bar 110 must carry the time that bar 60 had.
    QCOMPARE(xDiv(r).upperBound(), 110.0);
    QCOMPARE(xDiv(r).upperBound() - xDiv(r).lowerBound(), 63.0);
    QCOMPARE(r.chart->candles()->timestamp.at(110), rightTime);
}

void TestChartWindow::oneRecalculationPerStudyPerMerge()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    const TACandles bars = streamtest::makeBars(kBase - 121 * kM5, 121);
    QVERIFY(r.load(bars));
    // Each study is a counting version of a built-in one. Two work through the tail-aware step and
    // Ichimoku through calculate(), so each is counted at the place where it really computes.
    auto *average = new CountingTail<MovingAveragePlot>;
    auto *macd = new CountingTail<MacdPlot>;
    auto *ichimoku = new Counting<IchimokuStudy>;
    r.chart->addOverlayIndicator(average);
    r.chart->addIndicator(macd);
    r.chart->addOverlayIndicator(ichimoku);
    streamtest::spin();
    CandlePlot *price = r.chart->pricePlot();
    price->setEnsureLastVisible(false);
    price->setAxisScale(QwtPlot::xBottom, -3.0, 60.0);
    price->replot();
    // The counters are cleared after the studies are added and the view is set, so that just the
    // merge is measured.
    average->reset();
    macd->reset();
    ichimoku->reset();

    // Older bars merge in front: one calculation and one announcement per study.
    clock.advance(300);
    // The view reaches past the first bar, so the chart asks for older bars by itself; answer()
    // then delivers them. Two calculations would mean that a study ran once for the merge and
    // again for the notice that follows.
    QVERIFY(r.answer(streamtest::makeBars(kBase - 171 * kM5, 50)));
    QCOMPARE(r.chart->candles()->size(), 171);
    QCOMPARE(average->calculations, 1);
    QCOMPARE(average->announced, 1);
    QCOMPARE(macd->calculations, 1);
    QCOMPARE(macd->announced, 1);
    QCOMPARE(ichimoku->calculations, 1);
    QCOMPARE(ichimoku->announced, 1);
    // Ichimoku shows the merged bars: its lagging line is the closes.
    const auto *lagging = dynamic_cast<const QwtPlotCurve *>(ichimoku->curves().at(4));
    // Both casts may give null if the curve or its data is of another kind, and the check on the
    // next line then stops the test before the values are read.
    const auto *line = lagging ? dynamic_cast<const LineData *>(lagging->data()) : nullptr;
    QVERIFY(line);
    QCOMPARE(line->values(), r.chart->candles()->close);
}

void TestChartWindow::dataRangeDialog()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 50 * kM5, 50)));
    r.chart->pricePlot()->setEnsureLastVisible(false);
    // The number of requests so far. Accepting the dialog unchanged must not raise it, accepting a
    // new range must.
    const int requests = r.rig.feed.requests().size();

    // Accepted without a change: no reload.
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "slotSelectDataRange"));
    // The dialog is found as a child of the chart while it is open: the slot returns without
    // waiting for the user, which is what lets the test fill it in.
    auto *dialog = r.chart->findChild<ChartDataRangeDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->dataRangeType(), 0);
    dialog->accept();
    streamtest::spin();
    QCOMPARE(r.rig.feed.requests().size(), requests);
    // Deferred deletions are not carried out by simply processing events here, so they are sent
    // explicitly. The old dialog has to be gone before the next one is looked up, or findChild()
    // could return the wrong one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!r.chart->findChild<ChartDataRangeDialog *>());

    // A fixed range is stored and loaded.
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "slotSelectDataRange"));
    dialog = r.chart->findChild<ChartDataRangeDialog *>();
    // Entry 3 of the dialog's types is the fixed range, as the stored type below shows; entry 0
    // was the chart's state without a range.
    dialog->setDataRangeType(3);
    dialog->setFirstDate(QDateTime::fromMSecsSinceEpoch(kBase - 40 * kM5, Qt::UTC));
    dialog->setLastDate(QDateTime::fromMSecsSinceEpoch(kBase - 10 * kM5, Qt::UTC));
    dialog->accept();
    streamtest::spin();
    QCOMPARE(r.chart->stream()->dataRange().type, quint8(DataRange::Fixed));
    QVERIFY(r.rig.feed.requests().size() > requests);
}

void TestChartWindow::noOlderBarsWhileAButtonIsHeld()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 121 * kM5, 121)));
    CandlePlot *price = r.chart->pricePlot();
    price->setEnsureLastVisible(false);
    // Pressed through the window so that the application as a whole knows of the held button; a
    // single event sent to a widget would not change that state.
    QTest::mousePress(r.chart->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    price->setAxisScale(QwtPlot::xBottom, -5.0, 60.0);
    price->replot();
    QVERIFY(r.chart->atXBeginning());
    // Long past the 300 ms after which the request normally goes out, so an empty list means that
    // it is being held back and not that it is still to come.
    clock.advance(1500);
    QVERIFY(r.rig.feed.pendingRequestIds().isEmpty());

    QTest::mouseRelease(r.chart->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    clock.advance(300);
    // The request is postponed and not dropped: it goes out soon after the release, and once.
    QCOMPARE(r.rig.feed.pendingRequestIds().size(), 1);
}

void TestChartWindow::intervalLinking()
{
    DrivenClock clock;
    ChartRig a(charttest::cryptoServices());
    ChartRig b(charttest::cryptoServices());
    QVERIFY(a.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    QVERIFY(b.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    // The main window's hub passes every announcement to every chart.
    for (QTAChartChart *from : {a.chart.get(), b.chart.get()}) {
        for (QTAChartChart *to : {a.chart.get(), b.chart.get()})
            QObject::connect(from, &QTAChartChart::linkIntervalChanged, to, &QTAChartChart::linkInterval);
    }
    // Both charts join channel 2 after their bars are in. Each is connected to both, itself
    // included, so every announcement comes back to its sender and a chart that answered echoes
    // would loop.
    a.chart->setIntervalChannel(2);
    b.chart->setIntervalChannel(2);
    QSignalSpy aInterval(a.chart.get(), &QTAChartChart::intervalChanged);
    QSignalSpy aLink(a.chart.get(), &QTAChartChart::linkIntervalChanged);
    QSignalSpy bLink(b.chart.get(), &QTAChartChart::linkIntervalChanged);

    auto *combo = a.chart->findChild<QComboBox *>(QStringLiteral("intervalCombo"));
    QVERIFY(combo);
    // Emitted by hand because changing the box from code does not count as a choice by the user
    // and emits no such signal.
    emit combo->textActivated(QStringLiteral("H1"));

    // One change of interval and one announcement, with the channel first and the interval second.
    // More would mean that the sender took its own echo for a new choice.
    QCOMPARE(aInterval.count(), 1);
    QCOMPARE(aInterval.at(0).at(0).toString(), QStringLiteral("H1"));
    QCOMPARE(aLink.count(), 1);
    QCOMPARE(aLink.at(0).at(0).toInt(), 2);
    QCOMPARE(aLink.at(0).at(1).toString(), QStringLiteral("H1"));
    QCOMPARE(b.chart->interval(), QStringLiteral("H1"));
    // The follower announced once, and both ignored the echo.
    QCOMPARE(bLink.count(), 1);

    // A chart on channel 0 neither sends nor follows.
    b.chart->setIntervalChannel(0);
    emit combo->textActivated(QStringLiteral("m15"));
    QCOMPARE(b.chart->interval(), QStringLiteral("H1"));
    QCOMPARE(bLink.count(), 1);

    // An empty or unchanged interval does nothing.
    aInterval.clear();
    // An empty interval is ignored, and m15 is what the chart already shows, so neither call may
    // announce anything.
    a.chart->setInterval(QString());
    a.chart->setInterval(QStringLiteral("m15"));
    QCOMPARE(aInterval.count(), 0);
}

void TestChartWindow::intervalChannelAndComboSelection()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    auto *channel = r.chart->findChild<QComboBox *>(QStringLiteral("intervalChannelCombo"));
    QVERIFY(channel);
    // Channels 0 to 4. The values 5 and -1 lie just outside on either side and are ignored, so the
    // chart stays on channel 3 instead of being moved to the nearest valid one.
    QCOMPARE(channel->count(), 5);
    r.chart->setIntervalChannel(3);
    QCOMPARE(r.chart->intervalChannel(), 3);
    r.chart->setIntervalChannel(5);
    QCOMPARE(r.chart->intervalChannel(), 3);
    r.chart->setIntervalChannel(-1);
    QCOMPARE(r.chart->intervalChannel(), 3);

    auto *combo = r.chart->findChild<QComboBox *>(QStringLiteral("intervalCombo"));
    QCOMPARE(combo->count(), chartperiods::offeredIntervals().size());
    // "M1" and "m1" differ in case alone, a month against a minute. A search through the box that
    // ignored case would select the same entry for both.
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "updateIntervalComboSelection", Q_ARG(QString, QStringLiteral("M1"))));
    QCOMPARE(combo->currentText(), QStringLiteral("M1"));
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "updateIntervalComboSelection", Q_ARG(QString, QStringLiteral("m1"))));
    QCOMPARE(combo->currentText(), QStringLiteral("m1"));
    // An interval that the box does not offer clears the selection instead of leaving the last one
    // standing, which would name the wrong interval.
    QVERIFY(QMetaObject::invokeMethod(r.chart.get(), "updateIntervalComboSelection", Q_ARG(QString, QStringLiteral("m7"))));
    QCOMPARE(combo->currentIndex(), -1);
}

void TestChartWindow::symbolComboOfTheCryptoSession()
{
    DrivenClock clock;
    // The crypto session's symbol table: each row carries its chart symbol; one has lost it.
    TableSession session(sessiontest::cryptoCapabilities());
    session.addRow(QStringLiteral("ETH-USD GDAX"), QVariant::fromValue(fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX"))));
    session.addRow(QStringLiteral("broken row"));
    session.addRow(QStringLiteral("BTC-USD GDAX"), QVariant::fromValue(fx::ChartSymbol(streamtest::kSymbol, fx::DataFeed("GDAX"))));
    SessionChart c(&session);
    QTAChartChart *chart = &c.chart;
    QComboBox *combo = c.symbolCombo();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);

    // Row 1 carries no chart symbol. Choosing it leaves the chart without a symbol rather than
    // charting its text.
    emit combo->activated(1);
    QCOMPARE(chart->symbol(), QString());
    emit combo->activated(2);
    QCOMPARE(chart->symbol(), streamtest::kSymbol);
    QCOMPARE(chart->dataFeed(), fx::DataFeed("GDAX"));
    // The selection follows the stream's chart symbol.
    QCOMPARE(combo->currentIndex(), 2);
    chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("ETH-USD"), fx::DataFeed("GDAX")));
    QCOMPARE(combo->currentIndex(), 0);
    // A symbol the catalogue lacks selects nothing, yet the box names it.
    chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("LTC-USD"), fx::DataFeed("GDAX")));
    // The selection is cleared, since no row matches, and the name moves to the placeholder. An
    // index left at the previous row would show a symbol that the chart is not showing.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->placeholderText(), QStringLiteral("LTC-USD"));
    const QImage named = combo->grab().toImage(); // the name is painted, not only stored
    combo->setPlaceholderText(QString());
    // The picture with the name must differ from one taken after the placeholder is emptied. Were
    // the name stored but not painted, the two would be equal.
    QVERIFY(combo->grab().toImage() != named);
}

void TestChartWindow::symbolBoxShowsItsWholeText()
{
    DrivenClock clock;
    TableSession session(sessiontest::cryptoCapabilities());
    SessionChart c(&session);
    QTAChartChart *chart = &c.chart;
    QComboBox *combo = c.symbolCombo();
    QVERIFY(combo);
    // The room the style leaves for the text must hold all of it, whatever the box was
    // sized for when it was first shown.
    auto textFits = [combo](const QString &text) {
        // Layout changes caused by the new text are handled in the event loop, so it has to run
        // before the box is measured.
        QCoreApplication::processEvents();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        option.subControls = QStyle::SC_All;
        // Asks the style for the area left for the text after the arrow and the frame, and
        // compares that with the width of the text in the box's font. The width of the whole box
        // would be too generous.
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return field.width() >= combo->fontMetrics().horizontalAdvance(text);
    };
    // No catalogue row: the placeholder names the symbol.
    const QString longSymbol = QStringLiteral("GDAX:BTC-USDT-PERP");
    chart->setChartSymbol(fx::ChartSymbol(longSymbol, fx::DataFeed("GDAX")));
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(textFits(longSymbol));
    // A catalogue row longer than the minimum contents length.
    const QString rowText = QStringLiteral("GDAX:BTC-USD");
    // The row is added after the chart was built, so the box has to follow the session's table as
    // it grows, in its contents as well as in its width.
    session.addRow(rowText, QVariant::fromValue(fx::ChartSymbol(streamtest::kSymbol, fx::DataFeed("GDAX"))));
    chart->setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, fx::DataFeed("GDAX")));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(textFits(rowText));
}

void TestChartWindow::symbolComboOfTheBroker()
{
    AppServices brokerSession;
    brokerSession.capabilities = sessiontest::brokerCapabilities();
    DrivenClock clock;
    streamtest::CandleStreamRig rig;
    QForexConnect session{QSharedPointer<kestal::Log>()};
    // Added out of order and in mixed case. The expected list below is sorted without regard to
    // case; by character codes "EUR/USD" would come before "aud/cad".
    for (const char *instrument : {"usd/jpy", "EUR/USD", "aud/cad"})
        addBrokerOffer(session, {instrument});
    QTAChartChart chart(&session, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr, brokerSession);
    chart.setChartSymbol(fx::ChartSymbol(QStringLiteral("EUR/USD"), fx::DataFeed("OTHER")));
    auto *combo = chart.findChild<QComboBox *>(QStringLiteral("symbolCombo"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    QCOMPARE(texts, (QStringList{"aud/cad", "EUR/USD", "usd/jpy"}));
    // The chart is on the feed OTHER, yet the row is found: for this session the box matches rows
    // by the instrument's name and not by the feed.
    QCOMPARE(combo->currentText(), QStringLiteral("EUR/USD"));

    // A choice in the toolbar moves the chart to the mediator's default feed; setSymbol from
    // elsewhere keeps the feed.
    emit combo->textActivated(QStringLiteral("usd/jpy"));
    QCOMPARE(chart.stream()->chartSymbol(), fx::ChartSymbol(QStringLiteral("usd/jpy"), rig.mediator.defaultDataFeed()));
    chart.setDataFeed(fx::DataFeed("OTHER"));
    chart.setSymbol(QStringLiteral("aud/cad"));
    QCOMPARE(chart.dataFeed(), fx::DataFeed("OTHER"));
}

// The chart reads the session's symbols through the session interface alone: a session that
// is neither of the product's two still fills the box, and each row's chart symbol (symbol
// and feed) is what a choice charts.
void TestChartWindow::symbolComboOfAnySession()
{
    DrivenClock clock;
    streamtest::CandleStreamRig rig;
    // One capability is enough here. The two rows added below share the symbol and differ in feed,
    // so a chart that took the name alone could not tell them apart.
    TableSession session(cxdata::BrokerCapability::ChartSymbolRows);
    const QList<fx::ChartSymbol> symbols{fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("GDAX")),
                                         fx::ChartSymbol(QStringLiteral("BTC-USD"), fx::DataFeed("BITSTAMP"))};
    for (const fx::ChartSymbol &symbol : symbols)
        session.addRow(symbol.symbol + QStringLiteral(" ") + symbol.dataFeed.name(), QVariant::fromValue(symbol));
    // Only the capability decides how the box reads the rows.
    AppServices rowsCarrySymbols;
    rowsCarrySymbols.capabilities = session.capabilities();
    QTAChartChart chart(&session, &rig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr, rowsCarrySymbols);
    auto *combo = chart.findChild<QComboBox *>(QStringLiteral("symbolCombo"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("BTC-USD BITSTAMP"));

    emit combo->activated(1);
    // The feed of the chosen row comes along: row 1 is the BITSTAMP one. Symbol and feed are
    // compared together.
    QCOMPARE(chart.stream()->chartSymbol(), symbols.at(1));
    // The session's tables arriving again put the chart's own row in the box.
    combo->setCurrentIndex(0);
    emit session.tablesLoaded();
    // Moving the box to row 0 from code does not change the chart, so box and chart disagree until
    // the tables are announced again. The chart's symbol wins and the box returns to row 1.
    QCOMPARE(combo->currentIndex(), 1);
}

void TestChartWindow::stackedStudiesShareOneTimeAxis()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    QTAChartChart &chart = *r.chart;
    QSignalSpy added(&chart, &QTAChartChart::plotAdded);
    IndicatorPlot *studies[] = {new MacdPlot, new RelativeStrengthIndexPlot, new StochasticOscillatorPlot};
    for (IndicatorPlot *s : studies)
        chart.addIndicator(s);
    QCOMPARE(added.count(), 3);
    // Lists which panes draw a time axis, the price pane first and the studies from top to bottom.
    // The expected lists have exactly one true, at the end: the lowest pane carries the axis for
    // all.
    auto shown = [&chart]() {
        QVector<bool> axes{chart.pricePlot()->axisEnabled(QwtPlot::xBottom)};
        for (IndicatorPlot *p : chart.studyPlots())
            axes.append(p->axisEnabled(QwtPlot::xBottom));
        return axes;
    };
    QCOMPARE(shown(), (QVector<bool>{false, false, false, true}));
    // The study panes take their bars from the event loop.
    streamtest::spin();
    QCOMPARE(studies[0]->inputSamples().size(), 100);

    // The studies go in the order lowest, uppermost, last one left. Removing the lowest hands the
    // axis to the study above it, removing the uppermost moves nothing, and removing the last
    // gives the axis back to the price pane.
    chart.removeIndicator(studies[2]);
    QCOMPARE(shown(), (QVector<bool>{false, false, true}));
    chart.removeIndicator(studies[0]);
    QCOMPARE(shown(), (QVector<bool>{false, true}));
    chart.removeIndicator(studies[1]);
    QCOMPARE(shown(), (QVector<bool>{true}));
    streamtest::spin();
}

void TestChartWindow::studyPanesLeaveThePricePaneReadable_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("studies");
    QTest::addColumn<bool>("onScreen");
    // Each size is tried with the studies added before and after the window is shown, because a
    // splitter that has not been laid out yet shares its height in another way than one already on
    // screen.
    QTest::newRow("volume, small chart, before show") << QSize(472, 290) << 1 << false;
    QTest::newRow("volume, small chart, on screen") << QSize(472, 290) << 1 << true;
    QTest::newRow("four studies, before show") << QSize(900, 859) << 4 << false;
    QTest::newRow("four studies, on screen") << QSize(900, 859) << 4 << true;
    // Too short for every pane's minimum: the price pane keeps its share, none is squeezed.
    QTest::newRow("four studies, short chart") << QSize(575, 245) << 4 << true;
    QTest::newRow("four studies, short chart, before show") << QSize(575, 245) << 4 << false;
}

void TestChartWindow::studyPanesLeaveThePricePaneReadable()
{
    QFETCH(QSize, size);
    QFETCH(int, studies);
    QFETCH(bool, onScreen);
    DrivenClock clock;
    streamtest::CandleStreamRig rig;
    // Inside a sub-window the chart gets the size it is given, whatever its panes ask for.
    QWidget host;
    host.resize(size);
    QTAChartChart chart(nullptr, &rig.mediator, streamtest::CandleStreamRig::barCounts(), &host,
                        charttest::cryptoServices());
    chart.setGeometry(QRect(QPoint(), size));
    auto show = [&host] {
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    };
    if (onScreen)
        show();
    // All four studies are made and the surplus is deleted below, since a study that was not added
    // to the chart has no other owner.
    IndicatorPlot *made[] = {new VolumeIndicator, new MacdPlot, new RelativeStrengthIndexPlot,
                             new StochasticOscillatorPlot};
    for (int i = 0; i < studies; ++i)
        chart.addIndicator(made[i]);
    for (int i = studies; i < 4; ++i)
        delete made[i];
    if (!onScreen)
        show();
    streamtest::spin();

    auto *splitter = qobject_cast<QSplitter *>(chart.pricePlot()->parentWidget());
    QVERIFY(splitter);
    // The required height is 100 pixels or two fifths of the splitter, whichever is less: a
    // splitter of 200 pixels asks for 80, and from 250 pixels on it is 100.
    const int price = chart.pricePlot()->height();
    // 100 pixels where the chart has them, else a readable share of the splitter.
    QVERIFY2(price >= std::min(100, splitter->height() * 2 / 5),
             qPrintable(QStringLiteral("%1 of %2").arg(price).arg(splitter->height())));
    QVERIFY(price >= chart.pricePlot()->minimumHeight());
    // The price pane keeps the largest share, as its stretch factor says; every pane keeps
    // its minimum and the panes follow each other inside the splitter.
    int bottom = chart.pricePlot()->geometry().bottom();
    // Goes down the panes with the bottom of the one before: each must start below it, so no two
    // overlap, and after the loop the last bottom must lie inside the splitter, so none is pushed
    // out of sight.
    for (IndicatorPlot *pane : chart.studyPlots()) {
        QVERIFY2(pane->height() >= pane->minimumHeight(),
                 qPrintable(QStringLiteral("%1 < %2").arg(pane->height()).arg(pane->minimumHeight())));
        QVERIFY2(price > pane->height(), qPrintable(QStringLiteral("%1 / %2").arg(price).arg(pane->height())));
        // The time axis under the lowest study leaves its canvas room for the values.
        QVERIFY2(pane->canvas()->height() >= 15, qPrintable(QString::number(pane->canvas()->height())));
        QVERIFY(pane->geometry().top() > bottom);
        bottom = pane->geometry().bottom();
    }
    QVERIFY2(bottom < splitter->height(), qPrintable(QStringLiteral("%1 / %2").arg(bottom).arg(splitter->height())));
}

void TestChartWindow::everyValueAxisShowsNumbers_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("studies");
    QTest::addColumn<bool>("flatCloses");
    QTest::newRow("RSI on a small tile") << QSize(560, 230) << QStringList{"RSI"} << false;
    QTest::newRow("RSI and MACD on a small tile") << QSize(560, 230) << QStringList{"RSI", "MACD"} << false;
    QTest::newRow("RSI on a shorter tile") << QSize(560, 200) << QStringList{"RSI"} << false;
    QTest::newRow("RSI and MACD, maximised") << QSize(1200, 800) << QStringList{"RSI", "MACD"} << false;
    // A study whose values are all one number (the volume of bars that all traded 10, a MACD
    // of closes that never move, a script study returning a constant).
    QTest::newRow("flat volume on a small tile") << QSize(615, 245) << QStringList{"Volume"} << false;
    QTest::newRow("flat MACD on a small tile") << QSize(615, 245) << QStringList{"MACD"} << true;
}

// A study added to a small chart comes up tall enough for its value axis to show numbers,
// and no value axis (the price pane's neither) is left with fewer than two numbers, or with
// numbers printed over each other; the price pane keeps its share.
void TestChartWindow::everyValueAxisShowsNumbers()
{
    QFETCH(QSize, size);
    QFETCH(QStringList, studies);
    QFETCH(bool, flatCloses);
    DrivenClock clock;
    charttest::ChartRig r(charttest::cryptoServices());
    r.chart->resize(size);
    TACandles bars = streamtest::makeBars(streamtest::kBase - 60 * streamtest::kM5, 60);
    // Open and close are both set to 100 for every bar, so the averages behind the MACD are equal
    // and all its values are the same. An axis built from such values has no range of its own to
    // divide.
    if (flatCloses) {
        for (double &close : bars.close)
            close = 100.0;
        bars.open = bars.close;
    }
    QVERIFY(r.load(bars));
    for (const QString &study : studies) {
        if (study == QLatin1String("RSI"))
            r.chart->addIndicator(new RelativeStrengthIndexPlot);
        else if (study == QLatin1String("MACD"))
            r.chart->addIndicator(new MacdPlot);
        else
            r.chart->addIndicator(new VolumeIndicator);
    }
    streamtest::spin();
    // The tick count follows the layout a turn later.
    QVERIFY(QTest::qWaitFor([&] {
        // Lets the event loop run until the last study has a canvas with some height, with an
        // upper limit on the wait that is scaled to the machine.
        streamtest::spin();
        return r.chart->studyPlots().constLast()->canvas()->height() > 0;
    }, testsupport::scaledMs(2000)));
    QVector<QTAChartPlot *> panes{r.chart->pricePlot()};
    for (IndicatorPlot *pane : r.chart->studyPlots())
        panes << pane;
    for (QTAChartPlot *pane : panes) {
        const QwtScaleDiv div = pane->axisScaleDiv(QwtPlot::yRight);
        const QwtScaleMap map = pane->canvasMap(QwtPlot::yRight);
        const double labelHeight = pane->axisScaleDraw(QwtPlot::yRight)->maxLabelHeight(pane->axisFont(QwtPlot::yRight));
        QVector<double> rows;
        // Collects the pixel rows of the major ticks that lie within the scale; a tick outside it
        // is not drawn and must not count as a number the user can read.
        for (const double tick : div.ticks(QwtScaleDiv::MajorTick)) {
            if (div.contains(tick))
                rows << map.transform(tick);
        }
        // Built before the checks so that a failure names the pane, its canvas height and where
        // the ticks fell, which is what is needed to see why there was no room.
        const QString where = QStringLiteral("%1: canvas %2, ticks at %3")
                                  .arg(QLatin1String(pane->metaObject()->className()))
                                  .arg(pane->canvas()->height())
                                  .arg(QStringList([&] {
                                      QStringList t;
                                      for (double y : rows)
                                          t << QString::number(y);
                                      return t;
                                  }()).join(QLatin1Char(' ')));
        // Two numbers are the least from which a reader can judge the scale.
        QVERIFY2(rows.size() >= 2, qPrintable(where));
        // Two whole numbers stand on the canvas of a study, not halves of them at its edges.
        if (pane != r.chart->pricePlot())
            QVERIFY2(pane->canvas()->height() >= 2 * labelHeight, qPrintable(where));
        // Neighbouring labels are centred on their ticks, so ticks at least one label height apart
        // do not print over each other.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(std::abs(rows.at(i) - rows.at(i - 1)) >= labelHeight, qPrintable(where));
    }

    auto *splitter = qobject_cast<QSplitter *>(r.chart->pricePlot()->parentWidget());
    QVERIFY(splitter);
    const int price = r.chart->pricePlot()->height();
    QVERIFY2(price >= std::min(100, splitter->height() * 2 / 5),
             qPrintable(QStringLiteral("%1 of %2").arg(price).arg(splitter->height())));
}

void TestChartWindow::axesForgetBarsThatWent_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("linked");
    QTest::newRow("unknown symbol on a tile") << QSize(410, 375) << false;
    QTest::newRow("unknown symbol in a small window") << QSize(515, 275) << false;
    QTest::newRow("linked tile reloading") << QSize(410, 375) << true;
    QTest::newRow("linked small window reloading") << QSize(515, 275) << true;
}

// The bars go (a symbol the feed does not know; a linked tile that follows another symbol and
// waits for its bars): the time axis shows no time of the old market, and a pointer on the
// empty chart gets no price tag read from the old market's scale. What the axes show is
// compared with what they show once their label caches are made to write everything anew.
void TestChartWindow::axesForgetBarsThatWent()
{
    QFETCH(QSize, size);
    QFETCH(bool, linked);
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    r.chart->resize(size);
    r.chart->addIndicator(new RelativeStrengthIndexPlot);
    QVERIFY(r.load(streamtest::makeBars(kBase - 60 * kM5, 60)));
    streamtest::spin();
    CandlePlot *price = r.chart->pricePlot();
    QTAChartPlot *lowest = r.chart->studyPlots().constLast();
    QVERIFY(lowest->axisEnabled(QwtPlot::xBottom));
    QWidget *canvas = price->canvas();
    QWidget *valueAxis = price->axisWidget(QwtPlot::yRight);
    // The same spot is used before and after the bars go, so the same price would be tagged if the
    // old scale were still in use.
    const QPoint middle(canvas->width() / 2, canvas->height() / 2);
    // Sends the move straight to the canvas with no button held, so the picture does not depend on
    // the real pointer.
    const auto pointAt = [canvas](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
    };
    const auto leave = [canvas] {
        QEvent gone(QEvent::Leave);
        QCoreApplication::sendEvent(canvas, &gone);
    };
    // With bars the pointer's price is tagged on the value axis: the comparison below sees a tag.
    pointAt(middle);
    const QImage tagged = valueAxis->grab().toImage();
    leave();
    // Shows that the comparison can fail: with bars the pointer does change the value axis.
    // Without this the check at the end could pass because tags are never visible in such a
    // picture.
    QVERIFY(valueAxis->grab().toImage() != tagged);

    // Two ways to lose the bars: following a linked window to ETH-USD, whose history is left
    // unanswered, or a symbol that the feed does not know. Both must end with no bars.
    if (linked) {
        LinkSymbol *link = r.chart->linkSymbol();
        link->setChannel(2);
        link->changeSymbol(2, fx::ChartSymbol(QStringLiteral("ETH-USD"), r.rig.feed.feed()));
    } else {
        QTest::ignoreMessage(QtWarningMsg, "GDAX does not know the symbol btc-usd");
        r.chart->setChartSymbol(fx::ChartSymbol(QStringLiteral("btc-usd"), r.rig.feed.feed()));
    }
    streamtest::spin();
    QCOMPARE(r.chart->candles()->size(), 0);

    for (QTAChartPlot *pane : {static_cast<QTAChartPlot *>(price), lowest}) {
        // Only a pane that draws a time axis can show old times; with a study below, that is the
        // lowest pane and not the price pane.
        if (!pane->axisEnabled(QwtPlot::xBottom))
            continue;
        QWidget *timeAxis = pane->axisWidget(QwtPlot::xBottom);
        const QImage shown = timeAxis->grab().toImage();
        // Dropping the cached labels makes the axis write them anew. If the picture changes, what
        // was on show before came from the cache and belonged to bars that are gone.
        pane->timeScaleDraw()->invalidateCache();
        QVERIFY2(timeAxis->grab().toImage() == shown, pane->metaObject()->className());
    }
    pointAt(middle);
    const QImage pointed = valueAxis->grab().toImage();
    leave();
    // The picture with the pointer on the empty chart must equal the one after it has left: no
    // price tag without bars.
    QVERIFY(valueAxis->grab().toImage() == pointed);
}

void TestChartWindow::tabbedStudies()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QTAChartChart &chart = *r.chart;
    chart.addIndicator(new MacdPlot);
    chart.addIndicator(new RelativeStrengthIndexPlot);
    chart.setShowStudiesTabbed(true);
    auto *tabs = chart.findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QVERIFY(tabs->isVisible());
    auto *splitter = qobject_cast<QSplitter *>(tabs->parentWidget());
    QVERIFY(splitter);
    // The tab widget takes the place under the price pane, index 1 of the same splitter.
    QCOMPARE(splitter->indexOf(tabs), 1);
    const QList<int> sizes = splitter->sizes();
    // The price pane should get about 70 percent of the height; 0.03 either way allows for the
    // splitter's rounding and minimum sizes.
    const double share = double(sizes.at(0)) / (sizes.at(0) + sizes.at(1));
    QVERIFY2(qAbs(share - 0.7) < 0.03, qPrintable(QString::number(share)));
    // In tabs a single study is visible at a time, so every one needs its own time axis, unlike in
    // the stack.
    for (IndicatorPlot *p : chart.studyPlots())
        QVERIFY(p->axisEnabled(QwtPlot::xBottom));

    // Closing tabs removes the studies; the last one hides the tab widget.
    emit tabs->tabCloseRequested(0);
    // Index 0 is closed twice: after the first removal the remaining study moves up to index 0.
    QCOMPARE(chart.studyPlots().size(), 1);
    QVERIFY(tabs->isVisible());
    emit tabs->tabCloseRequested(0);
    QVERIFY(chart.studyPlots().isEmpty());
    QVERIFY(!tabs->isVisible());
    QVERIFY(chart.pricePlot()->axisEnabled(QwtPlot::xBottom));

    // Back to the stack: the panes return under the price pane.
    chart.addIndicator(new MacdPlot);
    chart.addIndicator(new RelativeStrengthIndexPlot);
    chart.setShowStudiesTabbed(false);
    QVERIFY(!chart.findChild<QTabWidget *>());
    // Three widgets: the price pane and two studies. The tab widget itself is deleted and not just
    // hidden, and the time axis goes back to the lowest pane alone.
    QCOMPARE(splitter->count(), 3);
    QVERIFY(!chart.studyPlots().at(0)->axisEnabled(QwtPlot::xBottom));
    QVERIFY(chart.studyPlots().at(1)->axisEnabled(QwtPlot::xBottom));
    streamtest::spin();
}

void TestChartWindow::moreMenuToolbarAndTitleDrag()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QTAChartChart &chart = *r.chart;
    // The menu's contents are made when it is about to open, so the slot is called in place of a
    // click. It has to be called again after a change to the studies for the entries to follow.
    QVERIFY(QMetaObject::invokeMethod(&chart, "slotAboutToShowMoreMenu"));
    auto *moreButton = chart.findChild<ToolButtonWithoutMenuArrow *>();
    QVERIFY(moreButton);
    QCOMPARE(moreButton->text(), QStringLiteral("..."));
    QMenu *more = moreButton->menu();
    QVERIFY(more);
    // Finds an entry by its text and returns null if there is none. The caller has to check before
    // using the result, as a renamed entry ends up here.
    auto entry = [](QWidget *menu, const QString &text) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    for (const QString &sub : {QStringLiteral("Remove Overlay"), QStringLiteral("Remove Study")}) {
        QAction *menuAction = entry(more, sub);
        QVERIFY(menuAction && menuAction->menu());
        // A submenu with nothing to remove holds one disabled "Empty" entry, so it still opens and
        // says why.
        QCOMPARE(menuAction->menu()->actions().size(), 1);
        QCOMPARE(menuAction->menu()->actions().at(0)->text(), QStringLiteral("Empty"));
        QVERIFY(!menuAction->menu()->actions().at(0)->isEnabled());
    }
    QVERIFY(!entry(more, QStringLiteral("Remove All Studies"))->isEnabled());

    // The study entry names its pane weakly and removes it.
    auto *macd = new MacdPlot;
    chart.addIndicator(macd);
    QVERIFY(QMetaObject::invokeMethod(&chart, "slotAboutToShowMoreMenu"));
    QVERIFY(entry(more, QStringLiteral("Remove All Studies"))->isEnabled());

    // Dragging a study pane's title up by 30 pixels grows it by 30; the press alone does not.
    auto *splitter = qobject_cast<QSplitter *>(macd->parentWidget());
    QVERIFY(splitter);
    QWidget *title = macd->titleLabel();
    // Index 1 is the study under the price pane. Its height is compared after the press and after
    // the move, to separate the two.
    const int before = splitter->sizes().at(1);
    const QPoint at = title->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, title->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &press);
    QCOMPARE(splitter->sizes().at(1), before);
    const QPoint up = at - QPoint(0, 30);
    // The move carries the global position 30 pixels higher with the left button still held. The
    // expected gain is exactly 30, so the drag follows the pointer one to one.
    QMouseEvent move(QEvent::MouseMove, up, title->mapToGlobal(up), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &move);
    QCOMPARE(splitter->sizes().at(1), before + 30);

    // The entry bears the text of the pane's own title, so it is looked up by the current title
    // and not by a fixed name.
    QAction *removeStudy = entry(entry(more, QStringLiteral("Remove Study"))->menu(), macd->displayNameItem()->text().text());
    QVERIFY(removeStudy);
    removeStudy->trigger();
    QVERIFY(chart.studyPlots().isEmpty());

    // "Show Toolbar" (Ctrl+K) is checked over the shown toolbar: the first click hides it.
    QAction *toolbar = entry(&chart, QStringLiteral("Show Toolbar"));
    QVERIFY(toolbar);
    QCOMPARE(toolbar->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_K));
    auto *bar = chart.findChild<QToolBar *>();
    QVERIFY(bar->isVisible());
    QVERIFY(chart.showToolbar());
    QSignalSpy shown(&chart, &QTAChartChart::showToolbarChanged);
    // Triggering the action hides the bar and announces it once; setting the property back
    // announces it a second time, which makes two in all.
    toolbar->trigger();
    QCOMPARE(shown.count(), 1);
    QVERIFY(!bar->isVisible());
    QVERIFY(!chart.showToolbar());
    chart.setShowToolbar(true);
    QCOMPARE(shown.count(), 2);
    QVERIFY(bar->isVisible());
}

void TestChartWindow::timeZone_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("spec");
    QTest::addColumn<QByteArray>("zone");

    // The rig's symbol attributes carry no zone until loaded; "Exchange" then shows UTC.
    QTest::newRow("local") << QByteArray("Local") << 0 << "Local" << int(Qt::LocalTime) << QByteArray();
    QTest::newRow("utc") << QByteArray("UTC") << 1 << "UTC" << int(Qt::UTC) << QByteArray();
    // The modes are 0 for local, 1 for UTC, 2 for the exchange and 3 for a named zone. An unknown
    // name keeps mode 3 but falls back to UTC, both in the setting and in the zone in use. Names
    // are compared by case, so "local" is an unknown zone and not mode 0.
    QTest::newRow("exchange without zone") << QByteArray("Exchange") << 2 << "Exchange" << int(Qt::TimeZone) << QByteArray("UTC");
    QTest::newRow("tokyo") << QByteArray("Asia/Tokyo") << 3 << "Asia/Tokyo" << int(Qt::TimeZone) << QByteArray("Asia/Tokyo");
    QTest::newRow("unknown zone") << QByteArray("Nowhere/Atlantis") << 3 << "UTC" << int(Qt::TimeZone) << QByteArray("UTC");
    QTest::newRow("empty") << QByteArray() << 3 << "UTC" << int(Qt::TimeZone) << QByteArray("UTC");
    QTest::newRow("case matters") << QByteArray("local") << 3 << "UTC" << int(Qt::TimeZone) << QByteArray("UTC");
}

void TestChartWindow::timeZone()
{
    QFETCH(QByteArray, value);
    QFETCH(int, mode);
    QFETCH(QString, setting);
    QFETCH(int, spec);
    QFETCH(QByteArray, zone);
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    r.chart->addIndicator(new RelativeStrengthIndexPlot);
    r.chart->setTimeZone(value);
    QCOMPARE(int(r.chart->timeZoneMode()), mode);
    QCOMPARE(r.chart->timeZoneSettingValue(), setting);
    // Every pane has its own time scale and each must get the zone, the price pane as well as the
    // study. The zone is compared just for rows that name one; local time and UTC are told apart
    // by the time spec alone.
    for (IndicatorPlot *pane : r.chart->studyPlots()) {
        QCOMPARE(pane->timeScaleDraw()->timeSpec(), spec);
        if (!zone.isEmpty())
            QCOMPARE(pane->timeScaleDraw()->timeZone().id(), zone);
    }
    QCOMPARE(r.chart->pricePlot()->timeScaleDraw()->timeSpec(), spec);
    if (!zone.isEmpty())
        QCOMPARE(r.chart->pricePlot()->timeScaleDraw()->timeZone().id(), zone);
}

void TestChartWindow::supportedSidesOfTheSymbol()
{
    DrivenClock clock;
    // A feed that quotes Bid and Ask only.
    streamtest::CandleStreamRig fxRig(fx::DataFeed("FXCM"), streamtest::fxcmAttributes());
    QTAChartChart chart(nullptr, &fxRig.mediator, streamtest::CandleStreamRig::barCounts(), nullptr,
                        charttest::cryptoServices());
    // The side Last is chosen before the chart knows which symbol it will show. Once the symbol's
    // attributes arrive and lack that side, the stream has to move to Bid.
    chart.stream()->setBidAskSide(QuotationSide::Last);
    chart.setTimeZone("Exchange");
    chart.setChartSymbol(fx::ChartSymbol(streamtest::kSymbol, fxRig.feed.feed()));
    streamtest::spin();
    QCOMPARE(chart.stream()->bidAskSide(), QuotationSide::Bid);
    // Collects the state of the actions by their text, so an action that is missing reads as
    // disabled. That is why the two supported sides are checked to be enabled and not just the
    // others to be disabled.
    QMap<QString, bool> enabled;
    for (QAction *a : chart.findChildren<QAction *>())
        enabled.insert(a->text(), a->isEnabled());
    QVERIFY(enabled.value("Bid") && enabled.value("Ask"));
    QVERIFY(!enabled.value("Mid") && !enabled.value("Last"));
    // With attributes that do carry a zone, the "Exchange" setting resolves to it; timeZone_data()
    // covers the case without one.
    QCOMPARE(chart.timeZoneId(), QByteArray("America/New_York"));
}

void TestChartWindow::rendersIntoAnImage()
{
    DrivenClock clock;
    ChartRig r(charttest::cryptoServices());
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    r.chart->addIndicator(new MacdPlot);
    streamtest::spin();

    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        r.chart->render(&painter, image.size(), QPoint(0, 0));
    }
    // Many colours: bars, axes and the study were drawn, not just a fill.
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough: 267 by 200 samples of the 800 by 600 image.
    // An image with only the white fill would give one colour, and more than 20 need real content.
    for (int y = 0; y < image.height(); y += 3) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(line[x]);
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/chart-render.png"));
}

void TestChartWindow::destroyedChartHearsNothingFromItsPanes()
{
    ChartRig r(charttest::cryptoServices());
    auto *kept = new MovingAveragePlot;
    auto *dropped = new MovingAveragePlot;
    r.chart->addOverlayIndicator(kept);
    r.chart->addOverlayIndicator(dropped);
    r.chart->addIndicator(new RelativeStrengthIndexPlot);
    QVERIFY(r.load(streamtest::makeBars(kBase - 100 * kM5, 100)));
    streamtest::spin();
    QSignalSpy aboutToBeRemoved(r.chart.get(), &QTAChartChart::overlayIndicatorAboutToBeRemoved);
    QSignalSpy removing(r.chart.get(), &QTAChartChart::removingIndicator);
    // A third spy sits on the pane itself. Comparing it with the two on the chart shows where an
    // announcement stops: the pane may speak without the chart passing it on.
    QSignalSpy paneRemoving(r.chart->pricePlot(), &QTAChartPlot::removingOverlayIndicator);

    // A removal the price pane starts still reaches the chart, which deletes the overlay.
    const QPointer<IndicatorPlot> droppedGuard(dropped);
    r.chart->pricePlot()->removeOverlayIndicator(dropped);
    QCOMPARE(paneRemoving.count(), 1);
    QCOMPARE(aboutToBeRemoved.count(), 1);
    QCOMPARE(removing.count(), 1);
    // The overlay is not deleted within the call but from the event loop, so the check is repeated
    // until the guarded pointer is null.
    QTRY_VERIFY(droppedGuard.isNull());

    // Going with the chart, the pane announces the overlay it still holds; the chart, half
    // destroyed by then, must not hear it.
    const QPointer<IndicatorPlot> keptGuard(kept);
    // Destroys the chart together with its panes. The spies keep their records after the objects
    // they watched are gone, so the counts can still be read.
    r.chart.reset();
    // The pane has announced both overlays, the dropped one and the one it still held, while the
    // chart's counts stay at 1 from the earlier removal. Had the chart heard the second, its slot
    // would have run on members already destroyed.
    QCOMPARE(paneRemoving.count(), 2);
    QCOMPARE(aboutToBeRemoved.count(), 1);
    QCOMPARE(removing.count(), 1);
    QVERIFY(keptGuard.isNull());
}

// The lists hold the normalised signatures in the order of the meta-object, which is the order of
// declaration. A slot with a default argument appears twice, as setStudiesDirty(bool) and
// setStudiesDirty() do. Whoever adds, moves or removes a signal, slot or property has to change
// the list at the same place.
void TestChartWindow::metaObjectOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("signals") << int(QMetaMethod::Signal) << QStringList{
        "rubberBandChanged(int)", "selectionMade()", "plotItemSelected(QwtPlotItem*)", "selectionChanged()",
        "plotAdded(QTAChartPlot*)", "plotAboutToBeRemoved(QTAChartPlot*)", "overlayIndicatorAdded(IndicatorPlot*)",
        "overlayIndicatorAboutToBeRemoved(IndicatorPlot*)", "linkIntervalChanged(int,QString)",
        "newEntryStopLimitOrder(cxdata::trading::OrderTicketPrefill)", "removingIndicator(IndicatorPlot*)",
        "dataFeedChanged(fx::DataFeed)", "symbolChanged(QString)", "intervalChanged(QString)",
        "includeWeekendDataChanged(bool)", "openPriceCandlesModeChanged(cxdata::marketdata::OpenPriceCandlesMode)",
        "crossHairMoved(QPoint)", "showDataTipsChanged(VisibilityMode)", "showToolbarChanged(bool)",
        "showGridChanged(bool)", "showSessionBreaksChanged(bool)", "showLegendChanged(bool)",
        "showWatermarkChanged(bool)", "showCountdownChanged(bool)", "showStudiesTabbedChanged(bool)",
        "leftPosChanged(double)", "atXBeginningChanged(bool)", "atXEndChanged(bool)"};

    QTest::newRow("slots") << int(QMetaMethod::Slot) << QStringList{
        "setDataFeed(fx::DataFeed)", "setSymbol(QString)", "setChartSymbol(fx::ChartSymbol)", "setInterval(QString)",
        "addOverlayIndicator(IndicatorPlot*)", "addIndicator(IndicatorPlot*)", "slotSelectedToolBoxAction(QAction*)",
        "activateChartTool(Orvane::ChartAction)", "setChartType(Orvane::ChartType)", "reload()", "reloadBuiltBars()",
        "scrollToBar(double)", "scrollToBarUpper(double)", "scrollToDate(double)", "scrollToDateUpper(double)",
        "scrollToEnd()", "resetTimeScale()", "resetPriceScale()", "resetScales()", "fitDataRange()",
        "createDrawing(QVariantMap)", "clearSelection()", "removeSelectedItems()",
        "removeAllDrawingToolsForSymbol(QString)", "cut()", "copy()", "paste()", "delete_()", "selectAll()",
        "duplicate()", "deselect()", "setItemBrush(QBrush)", "setItemPen(QPen)", "linkInterval(int,QString)",
        "setIntervalChannel(int)", "exportPlots()", "writeToWorkspace(QString,QString)", "writeToWorkspace(QString)",
        "saveChartTemplate(QSettings&)", "readEarlySettings(QSettings&)", "readSettings(QSettings&)",
        "readTimeScaleSettings(QSettings&)", "writeTimeScaleSettings(QSettings&)", "readPriceScaleSettings(QSettings&)",
        "writePriceScaleSettings(QSettings&)", "removeOverlayIndicator(IndicatorPlot*)", "removeAllIndicators()",
        "setStudiesDirty(bool)", "setStudiesDirty()", "updateIndicators()", "updateIndicatorsIntraBar()",
        "setRubberBandPen(QPen)", "updateXAxisMaxMajor()", "slotSetTheme()", "onShowStudiesTabbedChanged(bool)",
        "setShowDataTips(VisibilityMode)", "setShowGrid(bool)", "setShowSessionBreaks(bool)", "setShowLegend(bool)",
        "setShowWatermark(bool)", "setShowCountdown(bool)", "setShowStudiesTabbed(bool)", "setLeftPos(double)",
        "setAxisFont(int,QFont)", "axisFont(int)",
        // private slots
        "tablesLoaded()", "updateAvailableIntervals()", "fillTimeFrameActionGroup()", "setInterval(QAction*)",
        "onSymbolChanged(QString)", "updateBriefTitle()", "updateSymbolComboSelection(QString)",
        "updateIntervalComboSelection(QString)", "updateWindowTitle()", "updateChartTitleCache()", "updateWatermark()",
        "connectSignals()", "scaleDivChanged()", "cursorLocationChanged(double,double)", "pannerPanned(int,int)",
        "pannerMoved(int,int)", "setCrosshairDisabled(bool)", "setMinimumExtent(int,double)",
        "setAxisMinimumExtent(int,QFont)", "syncYAxisMinimumExtent()", "syncScaleBorderDist(int)",
        "onCrossHairMoved(QPoint)", "setAtXBeginning(bool)", "setAtXEnd(bool)", "onSamplesLoaded()",
        "onSamplesChanged(cxdata::marketdata::PriceUpdateReason)", "fetchMoreLater()", "fetchMoreNow()",
        "slotSteamStatus(QString)", "updateCountdownText()", "slotSelectDataRange()", "updateDataStatusDisplay()",
        "removeIndicator()", "editIndicatorAttributes()", "editOverlayAttributes()", "removeTabbedStudy(int)",
        "slotRemoveOverlayIndicator()", "onSelectionChanged()", "onEditDrawingAttributes(QwtPlotItem*)",
        "showDrawingsForSymbol(QString)", "showDrawingsForSymbol(QTAChartPlot*,QString)", "createEntryLimitOrder()",
        "createEntryStopOrder()", "createEntryAtMarketOrder()", "createAlarm()",
        "slotRemoveAllDrawingToolsForSymbol()", "slotEditAttributes()", "slotBringToFront()", "slotBringForward()",
        "slotSendBackward()", "slotSendToBack()", "slotEraseItem()", "onEditChart()", "onShowSessionBreaksChanged(bool)",
        "onShowCountdownChanged(bool)", "setPlotBidSide()", "setPlotAskSide()", "setPlotMidSide()", "setPlotLastSide()",
        "slotSetTimeZoneId()", "onStreamBidAskSideChanged(QuotationSide)", "slotAboutToShowMoreMenu()"};

    // The kind -1 is no method type; it tells the test to read the properties instead.
    QTest::newRow("properties") << -1 << QStringList{
        "dataFeed", "symbol", "interval", "showGrid", "showSessionBreaks", "showLegend", "showWatermark",
        "showCountdown", "showStudiesTabbed", "leftPos"};
}

void TestChartWindow::metaObjectOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    const QMetaObject &mo = QTAChartChart::staticMetaObject;
    QStringList found;
    if (kind < 0) {
        // Counting starts at the offset, so members inherited from the base classes stay out and a
        // change there does not disturb the lists.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            found.append(QString::fromLatin1(mo.property(i).name()));
    } else {
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod m = mo.method(i);
            // Signals, slots and other invokable methods share one index range; filtering by type
            // keeps their relative order within each list.
            if (int(m.methodType()) == kind)
                found.append(QString::fromLatin1(m.methodSignature()));
        }
    }
    QCOMPARE(found, names);
}

QTEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
