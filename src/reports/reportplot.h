#pragma once

// The base of the seven statement charts: the report they read, the palette, the grid, the
// area curve of the curve charts, the grouping and value type the window sets, and the
// two-line title with the statement's period. Every calculate() rebuilds the chart from the
// report's tables, so it may be called at any time.

#include <QDateTime>
#include <QList>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QVector>

#include <qwt_plot.h>

class QFCReport;
class QwtColumnSymbol;
class QwtPlotCurve;
class QwtPlotGrid;
class ReportTableModel;

class ReportPlot : public QwtPlot
{
    Q_OBJECT

public:
    ReportPlot(QFCReport *report, QWidget *parent = nullptr);
    ~ReportPlot() override;

    // 0 "Trade" (one point or bar per counted row), 4 "Day", 5 "Week", 6 "Month".
    void setGrouping(int grouping) { m_grouping = grouping; }
    int grouping() const { return m_grouping; }
    QString groupingName() const;

    // 0 the account currency, 1 percent, 2 pips.
    void setValueType(int valueType) { m_valueType = valueType; }
    int valueType() const { return m_valueType; }
    QString valueTypeSymbol() const;

    bool isGroupingSupported() const { return m_groupingSupported; }
    bool isValueTypeSupported() const { return m_valueTypeSupported; }

    QFCReport *report() const { return m_report; }

public slots:
    virtual void calculate() = 0;

protected:
    // Columns of one table looked up by name (-1 when the table lacks one), and the rule
    // every chart shares: only rows whose "grouping_type" reads 2 count.
    struct TableColumns
    {
        TableColumns(const ReportTableModel *model, const QStringList &names);
        int operator[](const QString &name) const { return indexes.value(names.indexOf(name), -1); }
        bool counted(int row) const;

        const ReportTableModel *model;
        QStringList names;
        QVector<int> indexes;
    };

    // One counted row of a curve chart: where it is in the table, when, and its value.
    struct RowValue
    {
        int row;
        QDateTime time;
        double value;
    };

    void setGroupingSupported(bool supported) { m_groupingSupported = supported; }
    void setValueTypeSupported(bool supported) { m_valueTypeSupported = supported; }

    QList<QwtPlotCurve *> curves() const { return m_curves; }
    void addAreaCurve();
    void addHorizontalLine(double y, QPen pen);
    void setCurveSamples(QVector<double> x, QVector<double> y);
    void setReportTitle(QString title);

    // The start of the period of the current grouping that time falls in.
    QDateTime periodStart(const QDateTime &time) const;
    // The curve of the grouped curve charts: by row index for "Trade"; otherwise one point
    // per period holding the value of its last row, the first point of two or more showing
    // the first row's value so the curve starts where the statement does.
    void setGroupedCurve(const QList<RowValue> &values);
    void setDateAxis();
    // The first two distinct period starts of the values (none for grouping "Trade").
    QList<QDateTime> periods(const QList<RowValue> &values) const;
    // One period alone gets an axis from the period before it to the one after; anything else
    // scales automatically.
    void fitPeriodAxis(const QList<QDateTime> &starts);
    void setPlainAxis();
    void setCurveSymbol(bool dots);
    // A box bar of one colour with a plain frame of that width.
    QwtColumnSymbol *columnSymbol(const QColor &color, int lineWidth) const;

    QStringList m_palette;
    QVector<double> m_xSamples;
    QVector<double> m_ySamples;
    QFCReport *m_report;
    QList<QwtPlotCurve *> m_curves;
    QwtPlotGrid *m_grid;
    int m_grouping = 5;
    bool m_groupingSupported = false;
    int m_valueType = 0;
    bool m_valueTypeSupported = false;
};
