#pragma once

// The "Data Range" group of the options dialog's chart data tab: how many bars a chart
// loads for each interval unit. Like every page it only reads and writes when the dialog
// tells it to.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "marketdata/marketdatatypes.h"

class OrvaneSettings;
class QSpinBox;

namespace Ui {
class DataRangeSettingsPage;
}

class DataRangeSettingsPage : public QWidget
{
    Q_OBJECT

public:
    // The settings object is not owned; without one the page reads zeros and writes nothing.
    explicit DataRangeSettingsPage(OrvaneSettings *settings, QWidget *parent = nullptr);
    ~DataRangeSettingsPage() override;

    // The spin box of a unit from Second to Year; nullptr for any other.
    QSpinBox *barsSpinBox(cxdata::marketdata::DataIntervalType unit) const;

public slots:
    void loadSettings();
    void saveSettings();

private:
    std::unique_ptr<Ui::DataRangeSettingsPage> m_ui;
    QPointer<OrvaneSettings> m_settings;
};
