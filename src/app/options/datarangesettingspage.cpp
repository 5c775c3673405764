/*
 * Copies bar counts between the settings object and one spin box per interval unit. loadSettings()
 * and saveSettings() both walk kUnits and find the control through barsSpinBox(), so that table
 * and the switch together define what the page edits.
 */
#include "app/options/datarangesettingspage.h"

#include <QComboBox>
#include <QSpinBox>

#include "app/settings/orvanesettings.h"
#include "ui_datarangesettingspage.h"

using cxdata::marketdata::DataIntervalType;

namespace {

// The units the page edits, in the order of its rows and of saving.
constexpr DataIntervalType kUnits[] = {
    DataIntervalType::Second, DataIntervalType::Minute, DataIntervalType::Hour, DataIntervalType::Day,
    DataIntervalType::Week,   DataIntervalType::Month,  DataIntervalType::Quarter, DataIntervalType::Year,
};

} // namespace

// Each unit's list gets a single entry; its data is not read back when saving.
DataRangeSettingsPage::DataRangeSettingsPage(OrvaneSettings *settings, QWidget *parent)
    : QWidget(parent), m_ui(new Ui::DataRangeSettingsPage), m_settings(settings)
{
    m_ui->setupUi(this);
    // The count is in bars for every unit; the list names that unit.
    const QList<QComboBox *> combos = {
        m_ui->secondDataRangeType, m_ui->minuteDataRangeType, m_ui->hourDataRangeType,
        m_ui->dayDataRangeType,    m_ui->weekDataRangeType,   m_ui->monthDataRangeType,
        m_ui->quarterDataRangeType, m_ui->yearDataRangeType,
    };
    for (QComboBox *combo : combos)
        combo->addItem(tr("Bars"), 0);
}

DataRangeSettingsPage::~DataRangeSettingsPage() = default;

// The loops below use the result without a null check, so a unit may be added to kUnits only
// together with a case that returns its spin box.
QSpinBox *DataRangeSettingsPage::barsSpinBox(DataIntervalType unit) const
{
    switch (unit) {
    case DataIntervalType::Second: return m_ui->secondBars;
    case DataIntervalType::Minute: return m_ui->minuteBars;
    case DataIntervalType::Hour: return m_ui->hourBars;
    case DataIntervalType::Day: return m_ui->dayBars;
    case DataIntervalType::Week: return m_ui->weekBars;
    case DataIntervalType::Month: return m_ui->monthBars;
    case DataIntervalType::Quarter: return m_ui->quarterBars;
    case DataIntervalType::Year: return m_ui->yearBars;
    case DataIntervalType::Tick:
    case DataIntervalType::NotSet:
        break;
    }
    return nullptr;
}

void DataRangeSettingsPage::loadSettings()
{
    for (const DataIntervalType unit : kUnits)
        barsSpinBox(unit)->setValue(m_settings ? m_settings->quotesCount(unit) : 0);
}

void DataRangeSettingsPage::saveSettings()
{
    // The guarded pointer also becomes null when the settings object is destroyed before the page,
    // so a late save does nothing.
    if (!m_settings)
        return;
    for (const DataIntervalType unit : kUnits)
        m_settings->setQuotesCount(unit, barsSpinBox(unit)->value());
}
