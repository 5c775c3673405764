#pragma once

// The floating read-out over a chart's price pane: the date and time of the bar under the
// cursor and one row per value the panes report for it, a heading above each study pane's
// rows. The chart tells it where the cursor is; it asks the chart for the bar's rows only
// when the bar changes, so moving within one bar costs nothing. The user can drag it aside.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "chart/visibilitymode.h"

class QLabel;
class QVBoxLayout;
class ChartColorScheme;
class QTAChartChart;
class TACandles;
struct DataTipInfo;

namespace corvexa {
class Draggable;
}

// One caption and its value, the value right-aligned and bold.
class DataTipRowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DataTipRowWidget(QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    QLabel *valueLabel() const { return m_value; }
    void setTextColor(const QColor &color);

private:
    QLabel *m_name;
    QLabel *m_value;
};

class DataTipWidget : public QFrame
{
    Q_OBJECT

public:
    explicit DataTipWidget(QWidget *parent = nullptr);

    void setSamples(QSharedPointer<TACandles> samples);
    void setChart(QTAChartChart *chart);
    VisibilityMode visibilityMode() const { return m_mode; }
    // Takes effect at the next enter or leave of the mouse.
    void setVisibilityMode(VisibilityMode mode);

    // The mouse entered (true) or left (false) the chart window.
    void setActive(bool active);
    void setBarIndex(int bar);
    void setPrice(double price);
    void clearPrice();
    // The chart's bars changed: an idle tip that describes the last bar moves on with it.
    void refreshLastBar();
    // The chart's studies changed: the rows of the bar shown are built again, so that no row
    // of a study gone stays and a new one shows without a move of the pointer.
    void refreshRows();
    void setTextColor(const QColor &color);
    void setColorScheme(const ChartColorScheme &scheme);

    // Rows in display order: Date, Time, Price, Bar #, Bar Index, then one per item.
    QList<DataTipRowWidget *> fixedRows() const;
    QList<DataTipRowWidget *> itemRows() const { return m_itemRows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum FixedRow { DateRow, TimeRow, PriceRow, BarNumberRow, BarIndexRow, FixedRowCount };

    void updateRows();
    void showIfFilled();
    void updatePriceRow();
    void updateTime(const DataTipInfo &info);
    void fillItemRows(const DataTipInfo &info);
    int barCount() const;
    QColor textColor() const;

    QSharedPointer<TACandles> m_samples;
    QPointer<QTAChartChart> m_chart;
    // The object the filter watches, compared as a plain QObject: while the chart's widget base
    // tears it down, reading m_chart would cast a plain widget to the chart type.
    const QObject *m_filtered = nullptr;
    QString m_missingValueText;
    VisibilityMode m_mode = NeverVisible;
    int m_bar = 0;
    double m_price = 0.0;
    QVBoxLayout *m_layout;
    DataTipRowWidget *m_fixed[FixedRowCount];
    QList<DataTipRowWidget *> m_itemRows;
    corvexa::Draggable *m_dragger;
    QColor m_textColor;
    bool m_active = false;
    // The rows describe a bar; until then there is nothing to show.
    bool m_filled = false;
    bool m_barSet = false;
    bool m_priceSet = false;
    bool m_showTime = true;
    bool m_showPrice = false;
};
