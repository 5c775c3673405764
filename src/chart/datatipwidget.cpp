/*
 * Shows the values of one bar in a small frame: fixed rows for date, time, price and bar numbers,
 * then one row per item reported by the chart's panes. The bar last set, or the last bar while
 * none is set, goes to updateRows, which fetches a DataTipInfo from the chart and formats it into
 * labels. m_filled keeps whether there were bars at that rebuild, and showIfFilled combines it
 * with the mode and the current bar count. The price row is updated apart from this, by setPrice
 * and clearPrice. The samples supply the bar count, the chart everything else.
 */
#include "chart/datatipwidget.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "chart/datatipinfo.h"
#include "widgets/draggable.h"
#include "chart/qtachartchart.h"
#include "plot/candleplot.h"
#include "plot/indicatorplot.h"
#include "core/chartcolorscheme.h"
#include "marketdata/tacandles.h"
#include "plot/numberformat.h"

namespace {

constexpr int kMinimumWidth = 150;
constexpr int kHeadingPointSize = 10;

// Changes a copy of the palette, so the other roles stay as they are. Child labels without a
// WindowText of their own inherit the colour, which is how a row colours both its labels at once.
void setWindowTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

DataTipRowWidget::DataTipRowWidget(QWidget *parent)
    : QWidget(parent)
    , m_name(new QLabel(this))
    , m_value(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(m_name);
    layout->addWidget(m_value);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_value->font();
    bold.setBold(true);
    m_value->setFont(bold);
}

void DataTipRowWidget::setTextColor(const QColor &color)
{
    setWindowTextColor(this, color);
}

DataTipWidget::DataTipWidget(QWidget *parent)
    : QFrame(parent)
    , m_missingValueText(tr("n/a"))
    , m_layout(new QVBoxLayout(this))
    , m_dragger(new corvexa::Draggable(this))
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Always exactly as large as its rows, so a rebuild resizes the tip by itself.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    // In a vertical layout a strut acts across it: the tip is at least this many pixels wide, even
    // with short rows, and still grows for longer ones.
    m_layout->addStrut(kMinimumWidth);

    const QString captions[FixedRowCount] = {tr("Date"), tr("Time"), tr("Price"), tr("Bar #"), tr("Bar Index")};
    for (int i = 0; i < FixedRowCount; ++i) {
        m_fixed[i] = new DataTipRowWidget(this);
        m_fixed[i]->nameLabel()->setText(captions[i]);
        m_layout->addWidget(m_fixed[i]);
    }
    m_fixed[DateRow]->nameLabel()->hide();
    m_fixed[TimeRow]->nameLabel()->hide();
    // Price and bar numbers are kept current but stay hidden with the flags as they are.
    m_fixed[PriceRow]->hide();
    m_fixed[BarNumberRow]->hide();
    m_fixed[BarIndexRow]->hide();

    m_dragger->setEnabled(true);
    setMouseTracking(true);
}

QList<DataTipRowWidget *> DataTipWidget::fixedRows() const
{
    QList<DataTipRowWidget *> rows;
    for (DataTipRowWidget *row : m_fixed)
        rows.append(row);
    return rows;
}

void DataTipWidget::setSamples(QSharedPointer<TACandles> samples)
{
    m_samples = samples;
}

void DataTipWidget::setChart(QTAChartChart *chart)
{
    // The old chart loses the filter before the pointer changes; otherwise its hide events would
    // keep arriving here. A null chart just detaches the tip.
    if (m_chart)
        m_chart->removeEventFilter(this);
    m_chart = chart;
    m_filtered = chart;
    if (m_chart)
        m_chart->installEventFilter(this);
}

bool DataTipWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A chart hidden under a resting pointer (a workspace switch, a window restored over it)
    // hears no leave: shown again with the pointer elsewhere, its tip would still stand.
    if (watched == m_filtered && event->type() == QEvent::Hide && m_active)
        setActive(false);
    // The hide is only observed, so the chart still handles the event itself.
    return QFrame::eventFilter(watched, event);
}

void DataTipWidget::setVisibilityMode(VisibilityMode mode)
{
    m_mode = mode;
}

// Activating shows the tip if the mode and the bars allow it. Deactivating forgets the bar and the
// price, and hides the tip unless it is always visible; in that mode it goes back to describing
// the last bar.
void DataTipWidget::setActive(bool active)
{
    m_active = active;
    if (active) {
        // Until the cursor names a bar, a tip that never had rows describes the last bar.
        if (m_mode != NeverVisible && !m_filled)
            updateRows();
        showIfFilled();
        return;
    }
    if (m_mode != AlwaysVisible)
        hide();
    // Cleared before updateRows runs below, because an unset bar is what makes it choose the last
    // one.
    m_barSet = false;
    m_priceSet = false;
    m_bar = 0;
    m_price = 0.0;
    updatePriceRow();
    if (m_mode == AlwaysVisible)
        updateRows();
}

void DataTipWidget::setBarIndex(int bar)
{
    // The flag is needed beside the number: m_bar is 0 after a reset, so without it a first move
    // to bar 0 would pass for no change and leave the last bar's rows standing.
    if (m_barSet && bar == m_bar)
        return;
    m_barSet = true;
    m_bar = bar;
    updateRows();
    if (!m_filled)
        hide();
    else if (m_active)
        showIfFilled();
}

void DataTipWidget::showIfFilled()
{
    // A tip without bars to describe would be an empty frame over the chart: it waits for
    // the first bar.
    if (m_mode != NeverVisible && m_filled && barCount() > 0)
        show();
}

void DataTipWidget::setPrice(double price)
{
    if (m_priceSet && price == m_price)
        return;
    m_priceSet = true;
    m_price = price;
    updatePriceRow();
}

void DataTipWidget::clearPrice()
{
    m_priceSet = false;
    m_price = 0.0;
    updatePriceRow();
}

void DataTipWidget::refreshLastBar()
{
    if (barCount() == 0) {
        // The bars were dropped for a reload: the rows would describe bars that are gone, and
        // without rows the tip is an empty frame. It comes back with the bars.
        m_filled = false;
        hide();
        return;
    }
    // A bar under the cursor keeps its rows here; only a tip resting on the last bar follows new
    // data.
    if (m_mode == AlwaysVisible && !m_barSet)
        updateRows();
}

void DataTipWidget::refreshRows()
{
    // A tip that has not been filled, or was emptied by refreshLastBar, has nothing to refresh and
    // waits for the next call that fills it.
    if (m_filled)
        updateRows();
}

void DataTipWidget::updatePriceRow()
{
    DataTipRowWidget *row = m_fixed[PriceRow];
    if (!m_priceSet) {
        row->hide();
        return;
    }
    // The price under the pointer reads as the bars' prices do: with the digits of the
    // symbol's tick size (automatic ones only where the chart has none).
    const int digits = m_chart ? m_chart->pricePlot()->displayDigits() : -1;
    row->valueLabel()->setText(formatNumber(locale(), m_price, digits));
    row->setVisible(m_showPrice);
}

int DataTipWidget::barCount() const
{
    return m_samples ? m_samples->size() : 0;
}

QColor DataTipWidget::textColor() const
{
    return m_textColor.isValid() ? m_textColor : palette().color(QPalette::WindowText);
}

void DataTipWidget::updateRows()
{
    const int count = barCount();
    // With 100 bars and none set, bar is 99 and the rows read 100/100 and 0; with bar 40 set they
    // read 41/100 and 59. Without bars it becomes -1, giving 0/0 and 0, and m_filled turns false
    // so that the tip stays hidden.
    const int bar = m_barSet ? m_bar : count - 1;

    const DataTipInfo info = m_chart ? m_chart->dataTipData(bar) : DataTipInfo();
    m_filled = count > 0;

    updateTime(info);
    const QLocale loc = locale();
    m_fixed[BarNumberRow]->valueLabel()->setText(
        QStringLiteral("%1/%2").arg(loc.toString(bar + 1), loc.toString(count)));
    m_fixed[BarIndexRow]->valueLabel()->setText(loc.toString(count - bar - 1));
    fillItemRows(info);
}

void DataTipWidget::updateTime(const DataTipInfo &info)
{
    const QLocale loc = locale();
    // With no zone known a time of day could mislead, so the date is taken in UTC and the time row
    // is hidden.
    if (!info.timeSpecSet) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(info.time, Qt::UTC).date();
        m_fixed[DateRow]->valueLabel()->setText(loc.toString(date, QLocale::ShortFormat));
        m_fixed[TimeRow]->hide();
        return;
    }
    // Qt::TimeZone needs the zone object itself; the other specs are passed as plain values with
    // an offset of 0.
    const QDateTime when = info.timeSpec == Qt::TimeZone
                               ? QDateTime::fromMSecsSinceEpoch(info.time, info.timeZone)
                               : QDateTime::fromMSecsSinceEpoch(info.time, Qt::TimeSpec(info.timeSpec), 0);
    m_fixed[DateRow]->valueLabel()->setText(loc.toString(when.date(), QLocale::ShortFormat));
    m_fixed[TimeRow]->valueLabel()->setText(loc.toString(when.time(), QLocale::LongFormat));
    m_fixed[TimeRow]->setVisible(m_showTime);
}

void DataTipWidget::fillItemRows(const DataTipInfo &info)
{
    // Reuses the row widgets of the previous bar in order. With 5 old rows and 3 items, three are
    // refilled and two deleted at the end; with 3 old rows and 5 items, two are created. All leave
    // the layout first, so adding them again sets the new order.
    QList<DataTipRowWidget *> old = m_itemRows;
    m_itemRows.clear();
    for (DataTipRowWidget *row : qAsConst(old))
        m_layout->removeWidget(row);

    const QLocale loc = locale();
    for (const DataTipItem &item : info.items) {
        DataTipRowWidget *row = old.isEmpty() ? new DataTipRowWidget(this) : old.takeFirst();
        row->nameLabel()->setText(item.name());
        row->valueLabel()->setText(item.isValueSet() ? formatNumber(loc, item.value(), item.digits())
                                                     : m_missingValueText);
        row->setTextColor(item.isColorSet() ? item.color() : textColor());
        // Starts from the tip's own font each time, and both branches below set alignment and
        // value visibility, because a reused row may have been a heading before and would keep its
        // bold text or hidden value.
        QFont rowFont = font();
        if (item.isHeader()) {
            row->nameLabel()->setAlignment(Qt::AlignCenter);
            rowFont.setBold(true);
            rowFont.setPointSize(kHeadingPointSize);
            row->valueLabel()->hide();
        } else {
            row->nameLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            row->valueLabel()->show();
        }
        row->nameLabel()->setFont(rowFont);
        m_layout->addWidget(row);
        m_itemRows.append(row);
    }
    // What remains in old was not taken for an item and is already out of both the layout and
    // m_itemRows.
    qDeleteAll(old);
}

void DataTipWidget::setTextColor(const QColor &color)
{
    // Kept for item rows filled later: those without a colour of their own ask textColor() for it.
    m_textColor = color;
    for (DataTipRowWidget *row : m_fixed)
        row->setTextColor(color);
    for (DataTipRowWidget *row : qAsConst(m_itemRows))
        row->setTextColor(color);
}

void DataTipWidget::setColorScheme(const ChartColorScheme &scheme)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, scheme.brush(5));
    // This colour draws the plain box frame. The rows carry their own WindowText, set through
    // setTextColor below, so text and frame can differ.
    pal.setColor(QPalette::WindowText, scheme.color(7));
    setPalette(pal);
    setTextColor(scheme.color(6));
    setLineWidth(2);
}
