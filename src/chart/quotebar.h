#pragma once

// The one-line quote strip of the main window's status bar: a symbol link channel, a command
// line and the bid, ask, high and low of the broker offer it shows. The command line takes a
// symbol to quote, or a short command that asks the main window to change the active chart's
// symbol ("s "), interval ("i ") or to open a chart ("c "). Only offers of the "FXCM" feed can
// be quoted; the chart commands work without a broker session.
//
// GUI thread only.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include "marketdata/chartsymbol.h"

class ITradingSession;
class LineEdit;
class LinkSymbol;
class LinkSymbolComboBox;
class OfferTableProxyModel;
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

    OfferTableProxyModel *offers() const { return m_offers; }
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
    // "s " and "c ": the symbol of the rest, or empty when the command is not accepted.
    static QString commandSymbol(const QString &text);

    QPointer<ITradingSession> m_session;
    OfferTableProxyModel *m_offers;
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
