// Renders chart panes into PNG files, for a look at what the chart engine draws without the
// program around it: a price pane with candles, a moving-average curve, grid, watermark and
// both axes; the same pane with the crosshair, both axis cursor tags and a measure drawn; one
// price pane per chart type; and the MACD, RSI and stochastic study panes. All of them over
// the same 200 generated hourly bars, in colour scheme 6.
//
//   orvane_panedemo <output folder>
//
// Runs headless: without a platform named in QT_QPA_PLATFORM it uses "offscreen". The exit
// code is 0 when every picture was written.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QSharedPointer>
#include <QTextStream>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <functional>

#include "drawings/drawingtools.h"
#include "marketdata/marketdatatypes.h"
#include "marketdata/tacandles.h"
#include "plot/candleplot.h"
#include "core/chartcolorscheme.h"
#include "plot/indicatorplot.h"
#include "plot/linedata.h"
#include "plot/macdplot.h"
#include "plot/orvane.h"
#include "plot/plotcurve.h"
#include "plot/pricecurvecontroller.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/timescaledraw.h"

namespace {

constexpr int kBars = 200;
constexpr int kSchemeNumber = 6;
constexpr int kWidth = 1000;
constexpr int kPriceHeight = 600;
constexpr int kStudyHeight = 300;
// Where the measure starts and ends, in the picture's pixels: from the lower left to the
// upper middle, where the crosshair ends up.
constexpr QPoint kMeasureFrom(200, 420);
constexpr QPoint kMeasureTo(560, 140);

// 200 hourly bars from 2018-01-02 00:00 UTC: a random walk from a fixed seed, so that every
// run draws the same chart.
TACandles makeFixture()
{
    TACandles bars;
    bars.reserve(kBars);
    quint32 seed = 20180102u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24); // 0..1
    };
    double price = 9500.0;
    const double start = 1514851200000.0;
    for (int i = 0; i < kBars; ++i) {
        TACandle b;
        b.open = price;
        b.close = price + (next() - 0.48) * 120.0;
        b.high = std::max(b.open, b.close) + next() * 45.0;
        b.low = std::min(b.open, b.close) - next() * 45.0;
        b.volume = 20.0 + next() * 180.0;
        b.timestamp = start + i * 3600000.0;
        bars.append(b);
        price = b.close;
    }
    return bars;
}

// The 20-bar simple average of the closes, from bar 19.
QVector<double> average(const QVector<double> &values, int period)
{
    QVector<double> out(values.size(), 0.0);
    double sum = 0.0;
    for (int i = 0; i < values.size(); ++i) {
        sum += values.at(i);
        if (i >= period)
            sum -= values.at(i - period);
        out[i] = sum / period;
    }
    return out;
}

// What a chart window does for each of its panes: the shared bars for the time axis and the
// magnet, the interval, the scheme and the digits.
void prepare(QTAChartPlot &pane, const QSharedPointer<TACandles> &bars)
{
    // Wired as a chart wires its panes.
    installDrawingTools(&pane);
    pane.setCandles(bars);
    pane.timeScaleDraw()->setCandles(bars);
    pane.setIntervalType(cxdata::marketdata::DataIntervalType::Hour);
    pane.setColorScheme(ChartColorScheme(kSchemeNumber));
}

// Shows the widget at its size and lets the work it queued run, as a chart window's panes
// are on screen before their bars arrive.
void settle(QWidget &widget)
{
    widget.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The pickers' rubber bands live on an overlay of the canvas that exists only once the
// window is on screen.
bool waitForExposed(QWidget &widget)
{
    widget.show();
    for (int i = 0; i < 200; ++i) {
        QApplication::processEvents();
        if (widget.windowHandle() && widget.windowHandle()->isExposed())
            return true;
        QThread::msleep(5);
    }
    return false;
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Writes what the widget shows.
bool save(QWidget &widget, const QDir &folder, const QString &name, QTextStream &out)
{
    settle(widget);
    const QString path = folder.filePath(name);
    const bool ok = widget.grab().toImage().save(path, "PNG");
    out << (ok ? "wrote " : "FAILED ") << path << '\n';
    widget.hide();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        err << "usage: orvane_panedemo <output folder>\n";
        return 2;
    }
    QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << '\n';
        return 1;
    }

    const TACandles fixture = makeFixture();
    const auto bars = QSharedPointer<TACandles>::create(fixture);
    bool ok = true;
    double viewFirst = 0.0;
    double viewLast = kBars;

    // One pane with everything of the first picture.
    {
        CandlePlot pane;
        pane.resize(kWidth, kPriceHeight);
        prepare(pane, bars);
        pane.setDisplayDigits(2);
        pane.setWatermark(QStringLiteral("BTC-USD\nH1"));
        pane.setShowWatermark(true);
        settle(pane);
        pane.setSamples(fixture);

        auto *curve = new PlotCurve(QStringLiteral("SMA (20)"));
        curve->setYAxis(QwtPlot::yRight);
        curve->setPen(QPen(QColor(QStringLiteral("#ff6a00")), 2));
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        auto *line = new LineData(average(fixture.close, 20), 19);
        line->setStartIndex(19);
        curve->setData(line);
        curve->attach(&pane);

        PriceCurveController controller(&pane, &pane);
        controller.setColorScheme(ChartColorScheme(kSchemeNumber));
        controller.setSamples(fixture);
        controller.setShowPriceLine(true);
        ok = save(pane, folder, QStringLiteral("pane.png"), out) && ok;
        viewFirst = pane.axisScaleDiv(QwtPlot::xBottom).lowerBound();
        viewLast = pane.axisScaleDiv(QwtPlot::xBottom).upperBound();
    }

    // The price pane while the middle button drags a measure: the crosshair follows the
    // pointer and both axes tag where it is.
    {
        CandlePlot pane;
        pane.resize(kWidth, kPriceHeight);
        prepare(pane, bars);
        pane.setDisplayDigits(2);
        settle(pane);
        pane.setSamples(fixture);
        bool drawn = waitForExposed(pane);
        QWidget *canvas = pane.canvas();
        const QPoint from = canvas->mapFrom(&pane, kMeasureFrom);
        const QPoint to = canvas->mapFrom(&pane, kMeasureTo);
        drawn = drawn && canvas->rect().contains(from) && canvas->rect().contains(to);
        if (drawn) {
            sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::MiddleButton);
            sendMouse(canvas, QEvent::MouseMove, to, Qt::MiddleButton);
            drawn = save(pane, folder, QStringLiteral("crosshair-measure.png"), out);
        } else {
            out << "FAILED " << folder.filePath(QStringLiteral("crosshair-measure.png")) << '\n';
        }
        ok = drawn && ok;
    }

    // One price pane per chart type of the table.
    const QMetaEnum types = QMetaEnum::fromType<Orvane::ChartType>();
    for (int type = Orvane::Candlestick; type <= Orvane::RealBody; ++type) {
        CandlePlot pane;
        pane.resize(kWidth, kPriceHeight);
        prepare(pane, bars);
        pane.setDisplayDigits(2);
        pane.setChartType(type);
        settle(pane);
        pane.setSamples(fixture);
        const QString name = QStringLiteral("charttype-%1-%2.png")
                                 .arg(type, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(types.valueToKey(type)).toLower());
        ok = save(pane, folder, name, out) && ok;
    }

    // The study panes, showing the bars the price pane shows.
    const std::function<IndicatorPlot *()> studies[] = {
        [] { return new MacdPlot; },
        [] { return new RelativeStrengthIndexPlot; },
        [] { return new StochasticOscillatorPlot; },
    };
    for (const auto &make : studies) {
        QScopedPointer<IndicatorPlot> study(make());
        study->resize(kWidth, kStudyHeight);
        prepare(*study, bars);
        study->enableAxis(QwtPlot::xBottom, true);
        settle(*study);
        study->setSamples(fixture);
        study->setAxisScale(QwtPlot::xBottom, viewFirst, viewLast);
        study->updateAll();
        const QString name = QStringLiteral("study-%1.png").arg(study->indicatorName().toLower());
        ok = save(*study, folder, name, out) && ok;
    }

    return ok ? 0 : 1;
}
