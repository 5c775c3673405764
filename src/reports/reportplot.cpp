/*
 * Supplies what the statement charts have in common: it condenses table rows into one point per
 * period, draws them as a filled curve and fits the time axis to them. setGroupedCurve is the
 * centre; it fills the sample vectors, picks axis and symbol, hands the samples to the curve and
 * settles the scale last. The curve helpers work on the first entry of m_curves and do nothing
 * before addAreaCurve has run. Grid, curves, markers and scale draws are handed to Qwt, which
 * deletes them.
 */
#include "reports/reportplot.h"

#include <QMap>
#include <QPalette>

#include <qwt_column_symbol.h>
#include <qwt_date.h>
#include <qwt_date_scale_draw.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include "reports/qfcreport.h"
#include "reports/reporttablemodel.h"

namespace {
const QColor kCurveColor(0x57, 0x9D, 0x1C);
const QColor kAreaColor(0xAE, 0xCF, 0x00);
} // namespace

ReportPlot::ReportPlot(QFCReport *report, QWidget *parent) : QwtPlot(parent), m_report(report)
{
    // The explicit this is needed because the new variable already hides the method of the same
    // name.
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(this->canvas()))
        canvas->setFrameStyle(QFrame::NoFrame);
    m_grid = new QwtPlotGrid;
    m_grid->setMajorPen(QPen(QColor(QStringLiteral("white")), 1, Qt::SolidLine));
    m_grid->setMinorPen(QPen(QColor(QStringLiteral("white")), 1, Qt::DashLine));
    m_grid->attach(this);
    m_palette = QStringList{"#004586", "#FF420E", "#FFD320", "#579D1C", "#7E0021", "#83CAFF",
                            "#314004", "#AECF00", "#4B1F6F", "#FF950E", "#C5000B", "#0084D1"};
}

ReportPlot::~ReportPlot() = default;

QString ReportPlot::groupingName() const
{
    switch (m_grouping) {
    // The numbers 4, 5 and 6 equal QwtDate's Day, Week and Month, which lets periodStart cast the
    // grouping directly; 0 stands for no period and is handled apart.
    case 0:
        return tr("Trade");
    case 4:
        return tr("Day");
    case 5:
        return tr("Week");
    case 6:
        return tr("Month");
    default:
        return QString();
    }
}

QString ReportPlot::valueTypeSymbol() const
{
    switch (m_valueType) {
    case 0:
        return QString(QChar(0x00A4));
    case 1:
        return QStringLiteral("%");
    case 2:
        return tr("Pips");
    default:
        return QString();
    }
}

ReportPlot::TableColumns::TableColumns(const ReportTableModel *model, const QStringList &names)
    : model(model), names(names)
{
    const QStringList present = model ? model->columnNames() : QStringList();
    // A missing column is stored as -1 rather than left out, so indexes stays parallel to names:
    // for names a and b, with only b in the table at column 3, it holds -1 and 3.
    for (const QString &name : names)
        indexes.append(present.indexOf(name));
}

bool ReportPlot::TableColumns::counted(int row) const
{
    // The model must not be null here, and grouping_type must be among the names given to the
    // constructor, or the lookup yields -1.
    return model->intAt(row, (*this)[QStringLiteral("grouping_type")]) == 2;
}

void ReportPlot::addAreaCurve()
{
    auto *curve = new QwtPlotCurve(QString());
    m_curves.append(curve);
    curve->attach(this);
    setDateAxis();
    // The pen has to be set before setCurveSymbol, which takes the dots' colour from it.
    curve->setPen(QPen(kCurveColor, 6, Qt::SolidLine));
    QBrush brush = curve->brush();
    // With no brush style a colour alone would leave the area unfilled.
    if (brush.style() == Qt::NoBrush)
        brush.setStyle(Qt::SolidPattern);
    brush.setColor(kAreaColor);
    curve->setBrush(brush);
    setCurveSymbol(true);
}

void ReportPlot::addHorizontalLine(double y, QPen pen)
{
    auto *marker = new QwtPlotMarker;
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLinePen(pen);
    marker->setYValue(y);
    marker->attach(this);
    replot();
}

void ReportPlot::setCurveSamples(QVector<double> x, QVector<double> y)
{
    if (m_curves.isEmpty())
        return;
    m_curves.first()->setSamples(x, y);
}

void ReportPlot::setReportTitle(QString title)
{
    StringCell parameters;
    if (m_report && m_report->accountActivityModel())
        parameters = m_report->accountActivityModel()->parameters();
    const QString from = parameters.value(QStringLiteral("from"), tr("Unknown"));
    const QString till = parameters.value(QStringLiteral("till"), tr("Unknown"));
    // This form of arg replaces all places in one pass, so a "%1" inside the title is left alone.
    // The title stands on the first line although it is the third argument.
    setTitle(QwtText(QStringLiteral("%3<br><b><small>%1 - %2").arg(from, till, title), QwtText::RichText));
}

QDateTime ReportPlot::periodStart(const QDateTime &time) const
{
    return QwtDate::floor(time, static_cast<QwtDate::IntervalType>(m_grouping));
}

void ReportPlot::setGroupedCurve(const QList<RowValue> &values)
{
    m_xSamples.clear();
    m_ySamples.clear();
    if (m_grouping == 0) {
        for (const RowValue &value : values) {
            m_xSamples.append(value.row);
            m_ySamples.append(value.value);
        }
        setPlainAxis();
        setCurveSymbol(false);
    } else {
        QMap<QDateTime, double> periods;
        // Inserting again under the same start overwrites, so the last row of a period wins, and
        // the map sorts the periods. By day, Monday 100 and 120 and Tuesday 90 give 120 and 90;
        // the first point is then set to 100.
        for (const RowValue &value : values)
            periods.insert(periodStart(value.time), value.value);
        for (auto it = periods.cbegin(); it != periods.cend(); ++it) {
            m_xSamples.append(QwtDate::toDouble(it.key()));
            m_ySamples.append(it.value());
        }
        // A curve starts where the statement does: its first point shows the first row's
        // value. A period alone is no curve, and its one point shows what the period ended
        // with, as every period's point does; the first row's value would stand for a period
        // whose every later row it leaves out.
        if (m_ySamples.size() > 1)
            m_ySamples[0] = values.first().value;
        setDateAxis();
        setCurveSymbol(true);
    }
    setCurveSamples(m_xSamples, m_ySamples);
    // Runs for "Trade" too: the empty list turns automatic scaling back on after an earlier single
    // period had fixed the axis.
    fitPeriodAxis(periods(values));
}

QList<QDateTime> ReportPlot::periods(const QList<RowValue> &values) const
{
    QList<QDateTime> starts;
    if (m_grouping == 0)
        return starts;
    for (const RowValue &value : values) {
        const QDateTime start = periodStart(value.time);
        if (!starts.contains(start))
            starts.append(start);
        // A second start already rules out the single-period case, so the remaining rows need not
        // be searched.
        if (starts.size() > 1)
            break;
    }
    return starts;
}

void ReportPlot::fitPeriodAxis(const QList<QDateTime> &starts)
{
    // The automatic scale spreads a range of no width by half its value on either side: one
    // period alone, milliseconds since 1970, would stand on an axis of eighty years. The axis
    // shows the period before and after it instead.
    if (starts.size() != 1 || !starts.constFirst().isValid()) {
        setAxisAutoScale(QwtPlot::xBottom, true);
        return;
    }
    const QDateTime start = starts.constFirst();
    QDateTime before = start;
    QDateTime after = start;
    switch (m_grouping) {
    case QwtDate::Day:
        before = start.addDays(-1);
        after = start.addDays(1);
        break;
    case QwtDate::Month:
        before = start.addMonths(-1);
        after = start.addMonths(1);
        break;
    // For weeks, a start on 8 March gives an axis from 1 to 15 March.
    default:
        before = start.addDays(-7);
        after = start.addDays(7);
        break;
    }
    setAxisScale(QwtPlot::xBottom, QwtDate::toDouble(before), QwtDate::toDouble(after));
}

void ReportPlot::setDateAxis()
{
    // The plot deletes the previous scale draw when it is given a new one. The labels are written
    // in UTC.
    setAxisScaleDraw(QwtPlot::xBottom, new QwtDateScaleDraw(Qt::UTC));
}

void ReportPlot::setPlainAxis()
{
    setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
}

void ReportPlot::setCurveSymbol(bool dots)
{
    if (m_curves.isEmpty())
        return;
    QwtPlotCurve *curve = m_curves.first();
    if (!dots) {
        // Null removes the dots; setSymbol deletes the symbol it replaces.
        curve->setSymbol(nullptr);
        return;
    }
    const QColor color = curve->pen().color();
    curve->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(color), QPen(color), QSize(8, 8)));
}

QwtColumnSymbol *ReportPlot::columnSymbol(const QColor &color, int lineWidth) const
{
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setLineWidth(lineWidth);
    // QPalette derives the lighter and darker shades from this one colour. The caller owns the
    // returned symbol until it hands it to a chart item.
    symbol->setPalette(QPalette(color));
    return symbol;
}
