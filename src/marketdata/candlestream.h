#pragma once

// The bars of one chart: one symbol of one data feed at one interval. The stream loads
// history through the price-history mediator, keeps the last bar current from live prices,
// appends bars as time passes, reloads when live prices show that bars are missing, loads
// older bars on demand and tells how current its data is. GUI thread only.
//
// Live prices are the hot path. They come from the mediator in batches (a feed's batch as
// its parser worker handed it over, a single price as a batch of one); the prices of a batch
// that fall into the last bar are written into the stream's bar series in place once, at the
// end of the batch (only the values that change), and cost exactly one samplesChanged(0), so
// the chart's studies recalculate once per batch. A batch that crosses into a new bar first
// writes the old bar's final values, then opens the new bar.
// The series object (series()) is the chart's one set of bars: panes read it and are told
// what changed, so nothing is copied to keep them in step.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "marketdata/barseries.h"
#include "marketdata/barvolumeaccumulator.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/datarange.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/pricehistoryrequest.h"
#include "marketdata/priceupdate.h"
#include "marketdata/pricedigits.h"
#include "marketdata/symbolattributes.h"
#include "marketdata/tacandles.h"
#include "marketdata/tradingschedule.h"

class QTimer;

namespace cxdata {
class IPriceHistoryMediator;
}

class CandleStream : public QObject
{
    Q_OBJECT
    Q_PROPERTY(fx::DataFeed dataFeed READ dataFeed WRITE setDataFeed NOTIFY dataFeedChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName NOTIFY symbolNameChanged)
    Q_PROPERTY(QString interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(cxdata::marketdata::DataRange dataRange READ dataRange WRITE setDataRange NOTIFY dataRangeChanged)
    Q_PROPERTY(int displayDigits READ displayDigits WRITE setDisplayDigits NOTIFY displayDigitsChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    Q_PROPERTY(QuotationSide bidAskSide READ bidAskSide WRITE setBidAskSide NOTIFY bidAskSideChanged)
    Q_PROPERTY(bool showWeekendData READ showWeekendData WRITE setShowWeekendData NOTIFY showWeekendDataChanged)
    Q_PROPERTY(QString dataStatusText READ dataStatusText WRITE setDataStatusText NOTIFY dataStatusTextChanged)

public:
    // Bars a stream keeps at most unless told otherwise.
    static constexpr int DefaultMaximumBars = 15000;

    // How many bars a reload asks for, per interval unit; read at every reload.
    using BarCountSource = std::function<int(cxdata::marketdata::DataIntervalType unit)>;

    // The owner hands in the mediator (not owned; nullptr leaves the stream without data)
    // and the bar counts (none: 0 bars for every unit, the feed's own choice).
    explicit CandleStream(cxdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    CandleStream(cxdata::IPriceHistoryMediator *mediator, BarCountSource barCounts, QObject *parent = nullptr);
    ~CandleStream() override;

    cxdata::IPriceHistoryMediator *mediator() const { return m_mediator.data(); }
    void setBarCountSource(BarCountSource barCounts) { m_barCounts = std::move(barCounts); }

    fx::DataFeed dataFeed() const { return m_dataFeed; }
    QString symbol() const { return m_symbol; }
    QString symbolName() const { return m_symbolName; }
    QString interval() const { return m_interval; }
    cxdata::marketdata::DataRange dataRange() const { return m_dataRange; }
    int displayDigits() const { return m_displayDigits; }
    double pointSize() const { return m_pointSize; }
    QuotationSide bidAskSide() const { return m_bidAskSide; }
    bool showWeekendData() const { return m_showWeekendData; }
    QString dataStatusText() const { return m_dataStatusText; }
    // The feed's text of the last failed history request, or that the ready feed does not
    // know the symbol; empty again after a reload.
    QString historyError() const { return m_historyError; }

    void setBidAskSide(QuotationSide side);
    void setOpenPriceCandlesMode(cxdata::marketdata::OpenPriceCandlesMode mode);

    // The unit of the interval (NotSet until an interval parsed).
    cxdata::marketdata::DataIntervalType intervalType() const { return m_timeFrameUnit; }
    cxdata::marketdata::OpenPriceCandlesMode openPriceCandlesMode() const { return m_openPriceCandlesMode; }
    // The last live price applied; 0 before the first.
    double currentPrice() const { return m_currentPrice; }
    // A shallow copy: cheap, and it stays as it is while the stream moves on. A reader that
    // follows the bars takes series() instead.
    TACandles samples() const { return m_series->bars(); }
    // The one owner of the stream's bars, owned by the stream.
    BarSeries *series() const { return m_series; }
    cxdata::marketdata::TradingSchedule schedule() const { return m_schedule; }
    fx::ChartSymbol chartSymbol() const { return fx::ChartSymbol(m_symbol, m_dataFeed); }
    cxdata::marketdata::SymbolAttributes symbolAttributes() const { return m_attributes; }
    // The smallest price step of the symbol (tick value over price scale of its attributes);
    // 1.0 until the attributes arrive.
    double minimumMove() const { return m_attributes.minimumMove(); }
    cxdata::marketdata::QuoteDelayStatus delayStatus() const { return m_delayStatus; }
    // UTC end of the last bar's period; invalid while there are no bars.
    QDateTime lastBarCloseTime() const;

    // True while a request for bars before the first bar is outstanding, and after an
    // answer showed that the feed has no older bars (until cancelPendingRequest or a reload).
    bool isLoading() const { return !m_olderDataRequestId.isEmpty(); }
    // Asks for up to `wanted` bars before the first bar; nothing for 0 or fewer.
    void loadOlderData(int wanted);
    void cancelPendingRequest();

    int maximumBars() const { return m_maximumBars; }
    // The bar cap applies from the next merge on; values below 1 are taken as 1.
    void setMaximumBars(int bars);

signals:
    void samplesChanged(cxdata::marketdata::PriceUpdateReason reason);
    void samplesReset();
    void samplesLoaded();
    void dataFeedChanged(fx::DataFeed arg);
    void symbolChanged(QString arg);
    void chartSymbolChanged(fx::ChartSymbol arg);
    void intervalChanged(QString arg);
    void dataRangeChanged(cxdata::marketdata::DataRange dataRange);
    void displayDigitsChanged(int arg);
    void pointSizeChanged(double arg);
    void timeFrameUnitChanged(cxdata::marketdata::DataIntervalType);
    void symbolNameChanged(QString arg);
    void bidAskSideChanged(QuotationSide side);
    void showWeekendDataChanged(bool arg);
    void symbolAttributesLoaded(cxdata::marketdata::SymbolAttributes);
    void dataStatusTextChanged(QString dataStatusText);
    void openPriceCandlesModeChanged(cxdata::marketdata::OpenPriceCandlesMode);
    // The feed is ready and does not know the symbol; the text says so, as the data status.
    void unknownSymbol(QString message);

public slots:
    void setDataFeed(fx::DataFeed arg);
    void setSymbol(QString arg);
    void setChartSymbol(fx::ChartSymbol arg);
    void setSymbolName(QString arg);
    void setInterval(QString arg);
    // Does not reload: the chart reloads after changing the range.
    void setDataRange(cxdata::marketdata::DataRange dataRange);
    void setDisplayDigits(int arg);
    // Cancels what is pending, empties the series and loads again on the next event-loop
    // turn; several calls within one turn load once.
    void reloadData();
    void reloadDataNow();
    // Loads again from the last bar the history reached, keeping the bars held.
    void reloadBuiltBars();
    void setPointSize(double arg);
    void setShowWeekendData(bool arg);
    void clearSamples();
    void setDataStatusText(QString dataStatusText);

private slots:
    bool addSamples(const TACandles &samples, double lastBarTime, double lastBarVolume);
    void onRequestFinished(const cxdata::PriceHistoryResponse &response);
    void onRequestFailed(const QString &requestId, const QString &error);
    void onPriceUpdated(const fx::DataFeed &dataFeed, const cxdata::marketdata::PriceUpdate &priceUpdate);
    bool changed(double price, double volume, double timestamp);
    void updateLastBar(double price, double volume, double timestamp);
    void appendNewBar(double price, double ts, double lastBarTime, double lastBarVolume);
    void slotQueueRequest();
    void reloadDataSince(const QDateTime &dateFrom, const QDateTime &dateTo);
    void slotCancelRequest();
    void updateOfferID();
    void onChartSessionStateChanged(const fx::DataFeed &dataFeed, cxdata::session::ChartSessionState status);
    void onSymbolListLoaded(const fx::DataFeed &dataFeed);
    void loadData();
    // A batch of live prices of any feed; the stream takes those of its feed and symbol.
    void onPricesUpdated(const fx::DataFeed &dataFeed, const QVector<cxdata::marketdata::PriceUpdate> &priceUpdates);

private:
    void connectMediator();
    const TACandles &bars() const { return m_series->bars(); }
    bool feedAcceptsRequests() const;
    void reportUnknownSymbol();
    cxdata::PriceHistoryRequest buildRequest() const;
    // Sends the request; the id (empty when refused) joins the pending ids.
    QString sendRequest(const cxdata::PriceHistoryRequest &request);
    // Whether the update carries a price for the stream's side, and which.
    bool priceForSide(const cxdata::marketdata::PriceUpdate &update, double *price) const;
    void playQueuedPriceUpdates();
    // Passes the prices of the stream's symbol through changed() with the last bar's write
    // held back to the end; takes the delay status of the last price accepted.
    void applyPrices(const QVector<cxdata::marketdata::PriceUpdate> &updates);
    // Writes the last bar's held-back values into the series and announces them.
    void flushLastBar();
    void restartLiveBar(double lastBarTime, double lastBarVolume);
    void refreshLastBarEnd();
    // Takes prices into the rule for the symbol's digits and announces new digits, before
    // the panes see the prices (a tag made from them carries the new digits).
    void notePrices(const TACandles &bars);
    void notePrice(double price);
    void refreshDisplayDigits();
    // Tells the mediator the digits the symbol's prices have raised the rule to, so that the
    // quote board writes the symbol's prices as the chart does.
    void shareDigits();
    void scheduleGapRequest();
    void setDelayStatus(cxdata::marketdata::QuoteDelayStatus status);
    QString statusText(cxdata::marketdata::QuoteDelayStatus status) const;
    // After a failed or refused load: nothing more will come to merge the held-back prices
    // after, so they are applied now and live prices flow again.
    void stopQueueingUnlessLoading();
    // Moves the live-price subscription from the given pair to the stream's current one; a
    // pair without feed or symbol holds none.
    void moveSubscription(const fx::DataFeed &oldFeed, const QString &oldSymbol);

    QPointer<cxdata::IPriceHistoryMediator> m_mediator;
    BarCountSource m_barCounts;
    QTimer *m_reloadTimer = nullptr;
    QuotationSide m_bidAskSide = QuotationSide::Bid;
    bool m_showWeekendData = false;
    BarSeries *m_series = nullptr;
    TACandles m_oneBar; // the bar being appended, reused
    QVector<cxdata::marketdata::PriceUpdate> m_queuedPrices;
    double m_lastBarTime = 0.0;
    double m_currentOpen = 0.0;
    double m_currentHigh = 0.0;
    double m_currentLow = 0.0;
    double m_currentPrice = 0.0;
    QDateTime m_lastHistoryBarTime;
    cxdata::marketdata::BarVolumeAccumulator m_volume;
    QStringList m_pendingRequestIds;
    QString m_olderDataRequestId;
    cxdata::marketdata::TradingSchedule m_schedule;
    fx::DataFeed m_dataFeed;
    cxdata::marketdata::OpenPriceCandlesMode m_openPriceCandlesMode =
        cxdata::marketdata::OpenPriceCandlesMode::FirstPrice;
    QString m_symbol;
    QString m_symbolName;
    QString m_interval;
    cxdata::marketdata::SymbolAttributes m_attributes;
    bool m_attributesValid = false;
    int m_displayDigits = 0;
    // The symbol's tick size and the prices seen since the last reset decide the digits.
    cxdata::marketdata::PriceDigits m_priceDigits;
    // The digits last told to the mediator, and of which symbol.
    int m_sharedDigits = -1;
    QString m_sharedSymbol;
    fx::DataFeed m_sharedFeed;
    double m_pointSize = 1.0;
    cxdata::marketdata::DataRange m_dataRange;
    cxdata::marketdata::DataIntervalType m_timeFrameUnit = cxdata::marketdata::DataIntervalType::NotSet;
    cxdata::marketdata::DataIntervalType m_barUnit = cxdata::marketdata::DataIntervalType::Minute;
    int m_barCount = 0;
    int m_maximumBars = DefaultMaximumBars;
    bool m_queueLivePrices = false;
    bool m_replaying = false;
    // While a batch is applied the last bar's values are only noted (m_lastBarPending) and
    // written once by flushLastBar().
    bool m_batching = false;
    bool m_lastBarPending = false;
    double m_lastBarVolume = 0.0;
    bool m_gapRequestQueued = false;
    // Set while setChartSymbol changes feed and symbol: the subscription moves once, from the
    // old pair to the new, so no feed is asked about the other feed's symbol.
    bool m_settingChartSymbol = false;
    QString m_dataStatusText;
    QString m_historyError;
    cxdata::marketdata::QuoteDelayStatus m_delayStatus = cxdata::marketdata::QuoteDelayStatus::None;
    // The last bar's period (UTC ms); end 0 while unknown. The start differs from the last
    // bar's time only when a feed's bar times do not match the schedule.
    qint64 m_lastBarStart = 0;
    qint64 m_lastBarEnd = 0;
};
