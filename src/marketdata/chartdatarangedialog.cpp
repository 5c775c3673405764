/*
 * Builds the range dialog in code and moves dates between the caller and two date edits as bare
 * clock readings. The combo box carries the range type as item data, and its change signal decides
 * which edits are enabled. Setters copy a date's clock reading into an edit, and getters attach
 * m_timeZone to that reading. The zone therefore matters only on reading, and setTimeZone() may
 * come before or after the dates are set.
 */
#include "marketdata/chartdatarangedialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QDateTimeEdit *makeDateEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(objectName);
    edit->setCalendarPopup(true);
    // The edit holds a plain clock reading; as UTC it has no gaps or repeats of its own, so
    // every reading of the exchange's zone can be entered whatever the local zone does.
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Matches the initial Dynamic selection, which uses neither date.
    edit->setEnabled(false);
    return edit;
}

} // namespace

ChartDataRangeDialog::ChartDataRangeDialog(QWidget *parent)
    : QDialog(parent), m_timeZone(QTimeZone::utc())
{
    setWindowTitle(tr("Data Range"));

    m_rangeType = new QComboBox(this);
    m_rangeType->setObjectName(QStringLiteral("dataRangeType"));
    m_rangeType->addItem(tr("Dynamic (Default)"), int(Dynamic));
    m_rangeType->addItem(tr("Fixed Last Date"), int(FixedLastDate));
    m_rangeType->addItem(tr("Fixed Date Range"), int(FixedDateRange));

    m_firstDate = makeDateEdit(this, QStringLiteral("firstDate"));
    m_lastDate = makeDateEdit(this, QStringLiteral("lastDate"));

    auto *note = new QLabel(tr("Date and time values are specified in Exchange timezone."), this);
    note->setObjectName(QStringLiteral("timeZoneNote"));
    note->setWordWrap(true);
    QFont noteFont = font();
    // A font sized in pixels reports a point size of -1 and is left unscaled. Otherwise the note
    // gets 80 percent of the dialog's size, at most 8 points: 9 gives 7.2, while 12 gives 9.6 and
    // is cut to 8.
    if (noteFont.pointSizeF() > 0)
        noteFont.setPointSizeF(std::min(noteFont.pointSizeF() * 0.8, 8.0));
    note->setFont(noteFont);

    auto *form = new QFormLayout;
    form->addRow(tr("Range Type"), m_rangeType);
    form->addRow(tr("First Date"), m_firstDate);
    form->addRow(tr("Last Date"), m_lastDate);
    form->addRow(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected after the items are added, so the automatic selection of the first item does not
    // reach the handler; the edits are already disabled to match it.
    connect(m_rangeType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        onDataRangeTypeChanged(DataRangeType(m_rangeType->itemData(index).toInt()));
    });
}

ChartDataRangeDialog::~ChartDataRangeDialog() = default;

int ChartDataRangeDialog::dataRangeType() const
{
    return m_rangeType->currentData().toInt();
}

void ChartDataRangeDialog::setDataRangeType(int type)
{
    // Searches by stored type, not by position: FixedLastDate has the value 2 but sits at index 1.
    // FirstDateOnly has no item, so findData() returns -1.
    const int index = m_rangeType->findData(type);
    if (index >= 0)
        m_rangeType->setCurrentIndex(index);
}

QDateTime ChartDataRangeDialog::firstDate() const
{
    return readEdit(m_firstDate);
}

QDateTime ChartDataRangeDialog::lastDate() const
{
    return readEdit(m_lastDate);
}

void ChartDataRangeDialog::setFirstDate(const QDateTime &date)
{
    showInEdit(m_firstDate, date);
}

void ChartDataRangeDialog::setLastDate(const QDateTime &date)
{
    showInEdit(m_lastDate, date);
}

void ChartDataRangeDialog::setTimeZone(const QTimeZone &zone)
{
    // The edits are not converted: a shown 09:30 stays 09:30 and is from now on read as 09:30 in
    // the new zone.
    m_timeZone = zone;
}

void ChartDataRangeDialog::onDataRangeTypeChanged(ChartDataRangeDialog::DataRangeType type)
{
    // Only enables or disables the edits. A disabled edit keeps its value, and firstDate() and
    // lastDate() still return it, so callers must check dataRangeType() to know which dates count.
    switch (type) {
    case Dynamic:
        m_firstDate->setEnabled(false);
        m_lastDate->setEnabled(false);
        break;
    case FirstDateOnly:
        m_firstDate->setEnabled(true);
        m_lastDate->setEnabled(false);
        break;
    case FixedLastDate:
        m_firstDate->setEnabled(false);
        m_lastDate->setEnabled(true);
        break;
    case FixedDateRange:
        m_firstDate->setEnabled(true);
        m_lastDate->setEnabled(true);
        break;
    }
}

QDateTime ChartDataRangeDialog::readEdit(const QDateTimeEdit *edit) const
{
    const QDateTime shown = edit->dateTime();
    // An invalid zone would give an invalid date; read it as UTC like an unset zone.
    return QDateTime(shown.date(), shown.time(), m_timeZone.isValid() ? m_timeZone : QTimeZone::utc());
}

void ChartDataRangeDialog::showInEdit(QDateTimeEdit *edit, const QDateTime &date)
{
    if (!date.isValid())
        return;
    // Relabels the reading as UTC without shifting it: 09:30 in New York is shown as 09:30, and
    // readEdit() later gives 09:30 in the dialog's zone.
    edit->setDateTime(QDateTime(date.date(), date.time(), Qt::UTC));
}
