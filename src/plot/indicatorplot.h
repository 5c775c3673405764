#pragma once

// The common base of every study of a chart. A study either shows itself as a pane of its
// own under the price pane (an oscillator) or, with the Overlay flag, stays a hidden widget
// whose curves and shared items the price pane attaches and draws. The chart window drives
// every study alike through the virtual operations below: it hands over the bars
// (setSamples), asks for a recalculation (updateAll, or update(true) after a change of the
// last bar only) and marks studies dirty when their bars were replaced. A study that follows
// the chart's bar series does all of that itself on the series' notification.
//
// The base keeps enough about the input the results were last computed from to tell three
// cases apart cheaply: nothing changed (the same shared series was handed over again), only
// the last bar changed or one bar was appended, or anything else. Subclasses use that to skip
// needless work and to recompute just the tail of their results on a live tick.

#include <QList>
#include <QPen>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

#include "marketdata/tacandles.h"
#include "plot/indicatorparameters.h"
#include "plot/orvane.h"
#include "plot/qtachartplot.h"

class LineData;
class QwtPlotCurve;
class QwtPlotItem;
class PlotLevelsItem;

class IndicatorPlot : public QTAChartPlot
{
    Q_OBJECT
    Q_PROPERTY(bool isDirty READ isDirty WRITE setDirty NOTIFY dirtyChanged)

public:
    // What kind of study this is (a 32-bit set of these bits).
    enum Flag : quint32 {
        Overlay = 1,         // drawn on the price pane
        VolumeStudy = 2,     // carried only
        UnstablePeriod = 4,  // carried only
        Candlestick = 8,     // a candlestick-pattern study (shown on the price pane)
        FitValueAxis = 16    // the value axis follows the visible values after every change
    };

    explicit IndicatorPlot(QWidget *parent = nullptr);
    ~IndicatorPlot() override;

    // The study's own virtual operations, in this order (setSamples and calculate are slots).
    virtual TACandles samples() const;
    virtual TACandles inputSamples() const;
    // The short name ("MACD", "RSI", ...).
    virtual QString indicatorName() const = 0;
    // "b" built-in, "talib", "js"; the chart file keeps it as the study's type.
    virtual QString indicatorType() const = 0;

    // Series of the input for scripts (copies, implicitly shared). close() hides
    // QWidget::close() on purpose: scripts reach the closes under that name.
    Q_INVOKABLE QVector<double> open() const { return m_input.open; }
    Q_INVOKABLE QVector<double> high() const { return m_input.high; }
    Q_INVOKABLE QVector<double> low() const { return m_input.low; }
    Q_INVOKABLE QVector<double> close() const { return m_input.close; }
    Q_INVOKABLE QVector<double> volume() const { return m_input.volume; }
    Q_INVOKABLE QVector<double> openInterest() const { return m_input.openInterest; }
    Q_INVOKABLE QVector<double> timestamp() const { return m_input.timestamp; }

    // Recalculates after a change of the bars; refreshLast tells that only the last bar
    // changed. The base runs updateAll().
    Q_INVOKABLE virtual bool update(bool refreshLast);
    // Recomputes everything (where something changed) and refreshes the curves.
    Q_INVOKABLE virtual bool updateAll() = 0;
    // QWidget's repaint requests stay reachable beside update(bool).
    using QWidget::update;

    virtual cxta::IndicatorParameters parameters() const = 0;
    virtual QVector<QPen> pens() const;
    // Opens the study's own attributes editor, made with the given parent, for the user's
    // "Edit Study"; false when the study has nothing to edit (the base).
    virtual bool editAttributes(QWidget *parent);
    // Number of input bars. Hides QWidget::size(); use QWidget::size() for the widget's.
    virtual int size() const;
    virtual void removeAllIndicatorPlotItems();

    QVariantMap valuesAt(int index) override;
    QVector<DataTipItem> dataTipItems(int index) override;

    // The study's own curves in their fixed order; the price pane attaches an overlay's.
    QList<QwtPlotItem *> curves() const { return m_curves; }

    quint32 flags() const { return m_flags; }
    void setFlags(quint32 flags) { m_flags = flags; }
    bool testFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on = true);

    int barsOffset() const { return m_barsOffset; }
    void setBarsOffset(int offset);
    Orvane::AppliedPrice priceSource() const { return Orvane::AppliedPrice(m_priceSource); }
    void setPriceSource(Orvane::AppliedPrice source);

    bool isDirty() const { return m_dirty; }

    // A live change of bars handed over by value, recalculated as update(true) does. When
    // `samples` has as many bars as the input and the same last time, only the last bar's
    // values that differ are copied into the study's own series, in place; anything else is
    // handed over as a new series (setSamples). A study that follows the chart's bar series
    // (setBarSeries) needs none of this: it is told of each change and recalculates itself,
    // update(true) after a change of the last bar and updateAll() after any other.
    bool updateLastBar(const TACandles &samples);

    // Whether the display digits follow the values shown (a study given no digits of its
    // own): after each change of the results, enough decimals for the largest recent value
    // (decimalsForMagnitude). An overlay keeps the price pane's digits instead.
    bool digitsFollowValues() const { return m_digitsFollowValues; }
    void setDigitsFollowValues(bool on);

    // The level values as text ("70,30"); empty while no level was ever set.
    QString levels() const;
    PlotLevelsItem *levelsItem() const { return m_levelsItem; }

    // Extra items (a cloud, markers) handed to the pane that shows the study: at most one
    // entry per item. Adding announces the item; for an overlay the chart window connects
    // that to the price pane's addPlotItem.
    QList<QSharedPointer<QwtPlotItem>> indicatorPlotItems() const { return m_indicatorPlotItems; }
    void addIndicatorPlotItem(const QSharedPointer<QwtPlotItem> &item);
    void removeIndicatorPlotItem(const QSharedPointer<QwtPlotItem> &item);

Q_SIGNALS:
    void dataChanged();
    void indicatorPlotItemAdded(QSharedPointer<QwtPlotItem> item);
    void indicatorPlotItemRemoved(QSharedPointer<QwtPlotItem> item);
    void dirtyChanged(bool arg);
    void priceSourceChanged(Orvane::AppliedPrice);
    void barsOffsetChanged(int);

public Q_SLOTS:
    // Fits the value axis (FitValueAxis), repaints the value axes of the curves and the pane
    // once. Connected to dataChanged(); does nothing while the pane is hidden.
    void updatePlot();
    // Replaces the input; nothing is recomputed and nothing is announced.
    virtual void setSamples(TACandles samples);
    virtual void calculate() = 0;
    // The right value axis to the extent of the own curves' values over the visible bars; on
    // a pane that is shown, widened to whole steps of its ticks (and a step more where the
    // value tags would cover every number) so that a number stays readable beside the tags.
    void updateYAxisScaleToVisibleSamples() override;
    // Stores the flag; only a change to true is announced.
    void setDirty(bool arg = true);
    void setLevels(QString levels);

protected:
    // The subclass's curves, in order; the base deletes them with the study.
    void appendCurve(QwtPlotItem *curve);
    // Lets go of a curve; the caller deletes it.
    void removeCurve(QwtPlotItem *curve) { m_curves.removeAll(curve); }
    void setPens(const QVector<QPen> &pens) { m_pens = pens; }

    // The one update skeleton of the studies that compute from their bars: their updateAll()
    // returns recalculate(). It decides how much there is to compute (nothing, the tail after
    // a live tick that update(true) announced, or everything), runs recalculateSpecific(),
    // shows the bound results and announces dataChanged(). Unchanged bars skip the work, never
    // the announcement; the dirty flag is left alone unless the study recomputes only while
    // dirty, which clears it and computes.
    bool recalculate();
    // Empties what the curves and bands show, for a series without bars; announces
    // dataChanged() when anything was shown.
    virtual void clearShownResults();
    // The study's own calculation: brings its results up to date from bar `from` (0: all of
    // them). Before a tail (from > 0) the bound curves have let go of their result vectors,
    // so the tails are rewritten in place.
    virtual void recalculateSpecific(int from);
    // A study whose results change only when the chart window replaces its bars.
    virtual bool recalculatesOnlyWhileDirty() const { return false; }
    // Shows the result vector on an own curve from bar `first` (value index and x offset
    // both); recalculate() hands a whole new result to the curve as a new line series and a
    // tail in place. The vector must live as long as the study.
    void bindResult(QwtPlotCurve *curve, const QVector<double> *values, int first);
    // Hands the bound results to their curves: from 0 as new line series, else in place.
    void publishResults(int from);
    // Before a full calculation: every line curve lets go of its result (other curves keep
    // theirs until they are published again).
    void releaseLineResults();
    // Runs a change of the study's curves shown on `pane` (this study, or the price pane that
    // shows an overlay's curves): the price pane repaints once for the whole change, or only
    // the columns from bar `from` on for a tail (from > 0).
    void changeCurvesOn(QwtPlot *pane, int from, const std::function<void()> &change);

    // What a recalculation has to do for the current input.
    enum class Refresh {
        Nothing, // no bars, or the results stand for exactly this input
        Tail,    // only the last calculated bar changed and at most one bar was appended
        All
    };
    // `refreshLast` is the caller's promise that at most the last bar changed; with it a Tail
    // answer gives in *from the first bar to recompute.
    Refresh refreshNeeded(bool refreshLast, int *from = nullptr) const;

    // Whether the input was replaced by a different series since markCalculated().
    bool isInputChanged() const { return m_inputChanged; }
    // Whether markCalculated() was ever called.
    bool hasCalculated() const { return m_calculated; }
    // Remembers the input the results now stand for.
    void markCalculated();
    // The results no longer stand for the input (the study's settings changed): the next
    // recalculation computes everything.
    void invalidateResults() { m_calculated = false; }
    // The first bar from which the results of the calculated input can be brought up to date
    // with the current one, when the two differ at most in the calculated last bar and one
    // appended bar (a live tick); -1 when more may have changed. Cheap checks only (the first
    // bar's time and the bar before the calculated last one): a caller uses it where the
    // chart window promises a change of the last bar.
    int tailStart() const;

    // Announces dataChanged() for a change of the bars [firstX, lastX] (plot x) only: when
    // that range lies outside the visible one and the value axis stays as it is, the pane is
    // not repainted.
    void emitDataChangedInRange(double firstX, double lastX);

    void barsAboutToChange() override;
    void barsChanged(BarSeries::Change change) override;

private:
    void followValueDigits();
    // Curves that show an input column let go of it around a write of the input, and take
    // the current one back afterwards.
    void letInputColumnsGo();
    void takeInputColumnsBack();
    struct HeldColumn
    {
        LineData *line;
        QVector<double> TACandles::*column;
    };

    struct BoundResult
    {
        QwtPlotCurve *curve;
        const QVector<double> *values;
        int first;
    };
    // Makes the bound curves let go of their results; false (nothing let go) when a curve
    // has no line series to take them back.
    bool letResultsGo();
    // Members, after those of the pane.
    TACandles m_input;
    QList<QwtPlotItem *> m_curves;
    QVector<QPen> m_pens;
    quint32 m_flags = 0;
    PlotLevelsItem *m_levelsItem = nullptr;
    int m_priceSource = Orvane::PriceClose;
    int m_barsOffset = 0;
    QList<QSharedPointer<QwtPlotItem>> m_indicatorPlotItems;
    bool m_dirty = true;

    QVector<BoundResult> m_boundResults;
    QVector<HeldColumn> m_heldColumns;
    // Between the series' two announcements: the input was let go of, and how long it was.
    bool m_released = false;
    int m_heldBars = 0;
    // update(true) is under way: the skeleton may compute only the tail.
    bool m_refreshLast = false;
    bool m_digitsFollowValues = false;

    // What the results were last computed from.
    bool m_inputChanged = true;
    bool m_calculated = false;
    int m_calculatedSize = 0;
    double m_calculatedFirstTime = 0.0;
    TACandle m_calculatedAnchor; // the bar before the calculated last one
    // Whether the last value-axis fit moved the axis, for updatePlot; Unknown when a
    // subclass's own fit ran.
    enum class AxisFit { Unknown, Unchanged, Changed };
    // A range around lowest..highest whose ends are ticks of step, with at least one tick whose
    // label no value tag covers, on the pane as it is laid out now; false when there is none
    // (the pane not laid out, or too short for a label beside a tag).
    bool readableRange(double lowest, double highest, double *low, double *high, double *step) const;
    AxisFit m_axisFit = AxisFit::Unknown;
    double m_fitLow = 0.0;
    double m_fitHigh = 0.0;
    double m_fitStep = 0.0;
    bool m_fitValid = false;
    // The x range of a partial change announced by emitDataChangedInRange.
    bool m_partialChange = false;
    double m_changedFirstX = 0.0;
    double m_changedLastX = 0.0;
};

Q_DECLARE_METATYPE(QSharedPointer<QwtPlotItem>)
