#pragma once

// The one-line quote strip of the main window's status bar: a symbol link channel, a command
// line and the bid, ask, high and low of the quote it shows. The command line takes a symbol
// to quote, or a short command that asks the main window to change the active chart's symbol
// ("s "), interval ("i ") or to open a chart ("c "); "s " and "c " take a feed as well
// ("s GDAX:BTC-USD"). Broker offers ("FXCM") come from the broker session's offers table,
// every other feed's quotes from the quote board, which has no high and low; the chart
// commands work without either.
//
// GUI thread only.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include "marketdata/chartsymbol.h"

class ITradingSession;
class BestBidOfferTableModel;
class LineEdit;
class LinkSymbol;
class LinkSymbolComboBox;
class OfferColumnsProxyModel;
class QAction;
class QCompleter;
class QLabel;
class QMenu;
class QPropertyAnimation;

class QuoteBar : public QWidget
{
    Q_OBJECT

public:
    QuoteBar(ITradingSession *session, QWidget *parent);
    ~QuoteBar() override;

    void setPlaceholderText(const QString &text);
    LinkSymbol *linkSymbol() const;
    // The instrument of the shown offer; empty when none was shown yet.
    QString currentSymbol() const;

    // The quote board whose rows show symbols of the other feeds; not owned, may be null.
    void setQuoteBoard(BestBidOfferTableModel *board);

    OfferColumnsProxyModel *offers() const { return m_offers; }
    LineEdit *commandLine() const { return m_commandLine; }
    QCompleter *completer() const { return m_completer; }
    QWidget *valuesContainer() const { return m_values; }
    int displayDigits() const { return m_displayDigits; }
    // The bid, high, low and ask labels, in this order.
    QList<QLabel *> valueLabels() const;
    // The context menu the bar would show, or null when it has nothing to offer; the caller
    // owns it.
    QMenu *createContextMenu();

signals:
    void showChartForSymbolRequested(QString symbol);
    void replaceChartSymbolRequested(QString symbol);
    void replaceChartIntervalRequested(QString interval);
    void showTicketsForSymbolRequested(QString symbol);
    // "s " and "c " with a feed: the feed's name as the quote board spells it when it lists
    // the symbol, else as typed (upper case); the receiver checks that the feed exists and
    // asks the feed for its own spelling of the symbol, which may be in any case.
    void replaceChartInstrumentRequested(fx::ChartSymbol symbol);
    void showChartForInstrumentRequested(fx::ChartSymbol symbol);

public slots:
    void tablesLoaded();
    void setCurrentIndex(QModelIndex proxyIndex);
    void slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void updateValues();

private slots:
    void setInstrument(fx::ChartSymbol symbol);
    void slotReplaceChart();
    void slotShowChart();
    void slotShowTicket();
    void slotSetInstrument();
    void hideValuesIfEmpty();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRow(const QModelIndex &offerIndex);
    void showValues();
    void hideValues();
    void showBoardRow(const QModelIndex &boardIndex);
    bool showsBoardRow() const;
    // The quote board's row of the symbol, on that feed or, with an empty feed, on any;
    // both compared without regard to case. Invalid when there is none.
    QModelIndex findBoardRow(const QString &dataFeed, const QString &symbol) const;
    // "s " and "c ": the symbol of the rest with its feed (empty when none was given), or an
    // empty symbol when the command is not accepted.
    fx::ChartSymbol commandSymbol(const QString &text) const;

    QPointer<ITradingSession> m_session;
    OfferColumnsProxyModel *m_offers;
    QPointer<BestBidOfferTableModel> m_board;
    // A row of the offers view or of the quote board.
    QPersistentModelIndex m_currentRow;
    int m_displayDigits = 0;
    bool m_busy = false;
    LinkSymbolComboBox *m_linkCombo;
    LineEdit *m_commandLine;
    QCompleter *m_completer;
    QWidget *m_values;
    QLabel *m_bid;
    QLabel *m_high;
    QLabel *m_low;
    QLabel *m_ask;
    QAction *m_replaceChart;
    QAction *m_showChart;
    QAction *m_showTicket;
    QPointer<QPropertyAnimation> m_hiding;
};
