#pragma once

// The "Levels" dialog of a level drawing: the level list, the switch that makes every line
// use the drawing's own stroke, and the presets menu that loads and saves level lists as
// JSON files in "presets/levels" under the configuration folder.
//
// Preset files hold {"levelsPreset": {"version": 1, "perLineColors": 0 or 1, "levels": [...]}}.
// Every preset failure is silent: an unreadable or foreign file leaves the dialog as it was.

#include <QDialog>
#include <QString>
#include <QVector>

#include "app/facade/appservices.h"
#include "plot/styledlevel.h"

class QCheckBox;
class QMenu;
class QPushButton;
class StyledLevelListEditWidget;

class StyledLevelListEditDialog : public QDialog
{
    Q_OBJECT

public:
    // The presets live under the services' configuration folder.
    explicit StyledLevelListEditDialog(const AppServices &services, QWidget *parent = nullptr);

    QVector<StyledLevel> levels() const;
    void setLevels(const QVector<StyledLevel> &levels);
    bool useStrokeForAllLines() const;
    void setUseStrokeForAllLines(bool use);
    // Loads a preset file; a file that is not a version 1 preset changes nothing.
    void loadLevelsPreset(const QString &path);
    // The name of the preset last loaded.
    QString presetName() const { return m_presetName; }

    StyledLevelListEditWidget *listWidget() const { return m_list; }
    QMenu *presetsMenu() const { return m_presetsMenu; }
    // The folder the presets live in (created when missing).
    QString presetsFolder() const;

private slots:
    void onUseStrokeColorToggled(bool enable);
    void slotAboutToShowPresetMenu();
    void saveLevelsPreset();
    void slotLoadLevelsPreset();

private:
    StyledLevelListEditWidget *m_list;
    QCheckBox *m_useStroke;
    QPushButton *m_presetsButton;
    QMenu *m_presetsMenu;
    QString m_presetName;
    const AppServices m_services;
};
