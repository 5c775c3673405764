#pragma once

// The chart window's toolbar: the symbol box (filled from the session's symbol table), the
// symbol link channel, the interval box and the interval link channel, the four price-side
// actions and the "..." button with its menu. It keeps the boxes, the interval action group
// and the side actions in step with the stream; a side chosen goes straight to the stream,
// an interval chosen is announced so the chart can keep its left edge and its link.
//
// GUI thread only.

#include <QColor>
#include <QVector>
#include <QObject>
#include <QPointer>
#include <QString>

#include "marketdata/brokercapabilities.h"
#include "marketdata/chartsymbol.h"
#include "marketdata/marketdatatypes.h"

class CandleStream;
class ITradingSession;
class LinkSymbol;
class LinkSymbolComboBox;
class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QToolBar;
class QWidget;
class SymbolComboBox;
class ToolButtonWithoutMenuArrow;

class ChartToolBar : public QObject
{
    Q_OBJECT

public:
    // The toolbar and its menu are made on the chart widget; the session (may be null) and
    // the stream are not owned.
    ChartToolBar(ITradingSession *session, cxdata::BrokerCapabilities capabilities, CandleStream *stream,
                 QWidget *chart);

    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *moreMenu() const { return m_moreMenu; }
    // One checkable action per offered interval, for the menus.
    QActionGroup *intervalActions() const { return m_intervalActions; }
    LinkSymbol *linkSymbol() const;
    int intervalChannel() const;
    void setIntervalChannel(int channel);
    void setLinkingDisabled(bool disabled);

    // The interval actions and the interval box offer the chart's intervals again.
    void offerIntervals();
    void selectSymbol(const QString &symbol);
    void selectInterval(const QString &interval);
    void checkSide(QuotationSide side);
    // Only the sides the symbol's feed offers can be chosen.
    void enableSides(const QVector<QuotationSide> &sides);
    // The toolbar drawn in the theme's background and foreground.
    void setColors(const QColor &background, const QColor &foreground);

signals:
    void intervalChosen(const QString &interval);

private:
    void buildSideActions();
    void fillSymbols();
    // The chart symbol of a row of the symbol box, as the session reads it; empty without one.
    fx::ChartSymbol rowSymbol(int row) const;

    QPointer<ITradingSession> m_session;
    // Whether the session's rows carry their own symbols decides how the box lists them.
    cxdata::BrokerCapabilities m_capabilities;
    CandleStream *m_stream;
    QWidget *m_chart;
    QToolBar *m_toolBar = nullptr;
    SymbolComboBox *m_symbolCombo = nullptr;
    QComboBox *m_intervalCombo = nullptr;
    LinkSymbolComboBox *m_symbolLinkCombo = nullptr;
    QComboBox *m_intervalChannelCombo = nullptr;
    QAction *m_askAction = nullptr;
    QAction *m_bidAction = nullptr;
    QAction *m_midAction = nullptr;
    QAction *m_lastAction = nullptr;
    QActionGroup *m_sideActions = nullptr;
    QMenu *m_moreMenu = nullptr;
    ToolButtonWithoutMenuArrow *m_moreButton = nullptr;
    QActionGroup *m_intervalActions = nullptr;
};
