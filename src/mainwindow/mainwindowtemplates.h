#pragma once

// Chart templates and the restore of a chart's studies from a chart file or a template.
// A template is the look and the studies of a chart, kept as an INI file in the templates
// folder and applied to the active chart; it never carries the chart's place in the window
// or its value range, so loading one leaves both alone. Studies are recreated from their
// stored entries by the subsystem that makes each kind; what this build cannot make is
// skipped with a log line, kept with the chart for its next save, and the rest of the file is
// still applied. The window owns one of these and forwards its template slots here; studies are
// made through the study commands, and what fails is alerted to the window. Of the form it is
// handed the Study Template menu and the two commands it ends with.

#include <QObject>
#include <QString>

class MainWindowStudies;
class QAction;
class QMenu;
class QSettings;
class QTAChartChart;
struct MainWindowState;

class MainWindowTemplates : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QMenu *menuStudyTemplate = nullptr;
        QAction *actionSave_Template = nullptr;
        QAction *actionLoad_Template = nullptr;
    };

    MainWindowTemplates(MainWindowState &state, const Form &form, MainWindowStudies *studies,
                        QObject *parent = nullptr);

    // The Study Template menu's template entries, from every template folder.
    void createMenu();
    void createAction(const QString &fileName, QMenu *menu);
    // Asks for a name and writes the active chart's template.
    void save();
    // Applies a template to the active chart; an empty name asks for the file.
    void load(QString fileName);
    void aboutToShowMenu();
    // The studies of the "indicators" and "overlays" groups, then the chart's own settings.
    // A template (fromTemplate) brings its studies and look, never the chart's price side.
    void restoreStudiesAndSettings(QSettings &settings, QTAChartChart *chart, bool fromTemplate = false);

signals:
    void alertRequested(const QString &message);

private:
    // Recreates the studies of the open "indicators" or "overlays" group on the chart.
    void restoreStudies(QSettings &settings, QTAChartChart *chart);
    // Logs the failure and alerts it.
    void reportError(const QString &message);

    MainWindowState &m_state;
    Form m_form;
    MainWindowStudies *m_studies;
};
