#pragma once

// The price pane of a chart: it holds the chart's bars, draws them through one study chosen
// by the chart type, keeps the value and time axes fitted to the bars, shows a "Scroll to
// End" button in the canvas' bottom-right corner and carries the last-price tag and the
// bar countdown on its value axis.
//
// Live prices: a candle stream changes its last bar in place. A pane that follows the
// stream's bar series (setBarSeries) lets go of the series' columns, its study too, while
// the stream writes, and takes them back afterwards, so a tick copies no column whatever the
// length of the series. updateLastBar() does the same for bars handed over by value: it
// copies just the last bar into the pane's own series.

#include <QString>
#include <QVariantMap>
#include <QVector>

#include "marketdata/tacandles.h"
#include "plot/qtachartplot.h"

class QToolButton;
class AbstractStudy;
class QuoteScaleDraw;
class QwtPlotRescalerEx;

class CandlePlot : public QTAChartPlot
{
    Q_OBJECT
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth)

public:
    explicit CandlePlot(QWidget *parent = nullptr);
    ~CandlePlot() override;

    void setColorScheme(ChartColorScheme scheme) override;
    QVariantMap valuesAt(int index) override;
    QVector<DataTipItem> dataTipItems(int index) override;
    void updateLayout() override;

    // Pixels per bar: the canvas width over the visible span; 0 while the span is empty.
    double barWidth() const;
    void setScrollToEndVisible(bool visible);
    bool isScrollToEndVisible() const;
    // A copy of the held series.
    TACandles samples() const { return m_samples; }
    // The study's last index; 0 without bars.
    int lastBarIndex() const override;
    bool isPricePane() const override { return true; }

    // The series changed in its last bar only (a live price): same bars, same last time.
    // Anything else is taken as a new series (setSamples).
    void updateLastBar(const TACandles &samples);

    AbstractStudy *study() const { return m_study; }
    QuoteScaleDraw *quoteScaleDraw() const { return m_quoteScaleDraw; }
    QwtPlotRescalerEx *rescaler() const { return m_rescaler; }
    QToolButton *scrollToEndButton() const { return m_scrollToEndButton; }

Q_SIGNALS:
    void samplesChanged();
    void scrollToEndButtonClicked();

public Q_SLOTS:
    void setSamples(TACandles samples);
    void shiftChart();
    void resetPriceScale();
    void resetTimeScale();
    void updateYAxisScaleToVisibleSamples() override;
    void ensureXSampleVisible(double index);
    void ensureYSampleVisible();
    void scrollToEnd() override;
    void showLineChart(bool on);
    void setBarWidth(double barWidth);
    void setCountdownText(QString text);

private Q_SLOTS:
    void onChartTypeChanged(int type);
    void zoomDefault();

protected:
    void barsAboutToChange() override;
    void barsChanged(BarSeries::Change change) override;

private:
    void takeSamples(TACandles samples, bool wasEmpty);
    // The study lets go of the held bars, and takes them back after a change of the last bar.
    void letStudyGo();
    // Redraws the last bar's columns after a live tick; everything when that cannot be done.
    void repaintLastBar();
    void takeLastBar();
    // Takes the current study's item off the pane and puts the new study in its place.
    void replaceStudy(AbstractStudy *study);
    // What every chart-type switch ends with: the new study gets the bars and the scheme,
    // and the view comes back to the bars when it shows none of them.
    void finishStudySwitch();
    // The bars right of the last one that the view keeps free.
    double rightGap() const;
    // Widens [min, max] by the margins, on logarithmic axes in their transformed space.
    void widen(double &min, double &max, double top, double bottom) const;
    void showLastPrice();
    void showPriceLabels(bool on);
    void applyAxisScale(int axis, double min, double max);

    TACandles m_samples;
    AbstractStudy *m_study = nullptr;
    QwtPlotRescalerEx *m_rescaler = nullptr;
    QToolButton *m_scrollToEndButton = nullptr;
    bool m_barWidthSet = false;
    QuoteScaleDraw *m_quoteScaleDraw = nullptr;
    // Between the series' two announcements: the bars were let go of, and how many there were.
    bool m_released = false;
    int m_heldBars = 0;
};
