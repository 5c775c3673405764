/*
 * Shows a map as a two-column table, the key on the left and its value as text on the right.
 * setValues() rebuilds the rows on each call and passes every value through valueText(), which
 * formats numbers and times in the widget's locale.
 */
#include "chart/qtachartdatawindow.h"

#include <QDateTime>
#include <cmath>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>

QtaChartDataWindow::QtaChartDataWindow(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_table(new QTableWidget(0, 2, this))
{
    setWindowTitle(tr("Data Window"));
    resize(320, 320);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 12px; border: 0px}"));
}

QString QtaChartDataWindow::valueText(const QVariant &value) const
{
    if (!value.isValid() || (value.type() == QVariant::Double && !std::isfinite(value.toDouble())))
        return tr("n/a");
    const QLocale loc = locale();
    switch (int(value.type())) {
    // Integers are widened to 64 bits, in separate signed and unsigned branches so that a large
    // unsigned value does not turn negative.
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return loc.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return loc.toString(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Decimals are fixed at five, so 1.5 reads 1.50000 where the locale uses a point.
        return loc.toString(value.toDouble(), 'f', 5);
    case QMetaType::QDateTime:
        return loc.toString(value.toDateTime(), QLocale::NarrowFormat);
    default:
        return value.toString();
    }
}

void QtaChartDataWindow::setValues(QVariantMap map)
{
    // Dropping the rows also deletes their items, which the table owns. A QVariantMap iterates in
    // key order, so the new rows come out sorted by name.
    m_table->setRowCount(0);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(it.key()));
        m_table->setItem(row, 1, new QTableWidgetItem(valueText(it.value())));
    }
}
