#pragma once

// The studies of a chart window: the study panes under the price pane (stacked in the
// splitter or as tabs) and the overlays the price pane draws. It places and takes panes,
// keeps the one time axis on the lowest pane and the panes' heights readable (a study pane's
// title dragged up or down resizes it), and hands every study the chart's bar series.
//
// Recalculation has one driver: each study follows the series and recalculates from its
// notification (a change of the last bar recalculates the tail, any other change marks the
// study dirty and recalculates it once). Nothing here recalculates after a history merge;
// setDirty, updateAll and updateIntraBar are there for scripts and the chart's own slots.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include <functional>

class BarSeries;
class CandlePlot;
class FlatSplitter;
class IndicatorPlot;
class QTabWidget;
class QTAChartPlot;
class QWidget;

class ChartStudies : public QObject
{
    Q_OBJECT

public:
    // The price pane, the splitter that stacks the panes and the series every study follows
    // (none owned). The tab widget of the tabbed mode is made on the chart widget.
    ChartStudies(CandlePlot *pricePane, FlatSplitter *splitter, BarSeries *series, QWidget *chart);

    CandlePlot *pricePane() const { return m_pricePane; }
    const QVector<IndicatorPlot *> &studyPanes() const { return m_studyPanes; }
    QVector<IndicatorPlot *> overlays() const;
    // Every pane of the chart, the price pane first (overlays not included).
    QVector<QTAChartPlot *> panes() const;
    // The study pane whose time axis is shown at the bottom; null without study panes.
    IndicatorPlot *bottomStudyPane() const;
    bool isTabbed() const { return m_tabbed; }
    QTabWidget *tabs() const { return m_tabs; }

    // Places a new study pane: below the others (or as a tab), with the time axis moved to it;
    // its title becomes a handle that resizes it.
    void place(IndicatorPlot *pane);
    // Takes a study pane out of the list, giving the time axis to the pane above; the caller
    // deletes it. False for a pane that is not one of the chart's.
    bool take(IndicatorPlot *pane);
    // The tab's study pane, or null.
    IndicatorPlot *tabbedPane(int index) const;
    void removeTab(int index);
    // Switches between stacked panes and tabs; the chart height sizes the tab widget.
    void setTabbed(bool on, int chartHeight);

    // Hands the series to the study once the event loop runs: the caller finishes setting
    // the study up and the pane is laid out once before its first full calculation.
    void followSeriesLater(IndicatorPlot *study);

    void setDirty(bool dirty);
    void updateAll();
    void updateIntraBar();

    // Keeps the price pane and every study pane at least at their least readable heights.
    // Where the splitter is too short for all of them, the price pane keeps a readable share
    // (kPricePaneShare) and the study panes share the rest evenly, down to a floor; the
    // splitter then never has to squeeze a pane below its minimum.
    void applyMinimumHeights();

    // A press on a study pane's title and a drag with the left button resize the pane; a
    // change of the splitter's height fits the minimum heights to it.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void tabCloseRequested(int index);
    // A study handed over by followSeriesLater has taken the series and computed its values.
    void studyFollowsSeries(IndicatorPlot *study);

private:
    void balanceHeights();
    // The least readable height of a pane: its floor, or room for its time axis, and for a
    // study pane room for its time axis and two numbers of its value axis.
    int naturalMinimumHeight(const QTAChartPlot *pane, int floor) const;
    // The canvas height at which the pane's value axis shows two numbers apart.
    int valueAxisRoom(const QTAChartPlot *pane) const;
    // The height of the pane's time axis; 0 where the pane does not show it.
    int timeAxisHeight(const QTAChartPlot *pane) const;
    // Every study pane, then every overlay.
    void forEachStudy(const std::function<void(IndicatorPlot *)> &apply) const;

    CandlePlot *m_pricePane;
    FlatSplitter *m_splitter;
    QPointer<BarSeries> m_series;
    QWidget *m_chart;
    QVector<IndicatorPlot *> m_studyPanes;
    QTabWidget *m_tabs = nullptr;
    bool m_tabbed = false;
    // Where a study pane's title was pressed (splitter coordinates), and that pane's index
    // and height at the press.
    QPoint m_titlePressPos;
    int m_titlePressIndex = -1;
    int m_titlePressSize = 0;
};
