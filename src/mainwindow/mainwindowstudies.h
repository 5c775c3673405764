#pragma once

// Study and script commands of one main window: built-in studies chosen by key, TA-Lib
// studies through the study browser, the menu of TA-Lib functions and the attributes dialog,
// the custom studies and Scripts menus built from their folders (a custom study opens its
// settings dialog and is added to the active chart on OK), and running a trading script from
// a file.
//
// A trading script runs in an engine of its own that lives only while the command runs, on
// the GUI thread and without a time limit, as the user's own code. Only files inside the
// scripts folders are run, so a path handed to the command cannot make it run code from
// elsewhere. The window owns one of these and forwards its study and script slots here; what a
// command has to tell goes out as a status message or an alert, which the window shows. Of the
// form it is handed the three menus it fills and the command it puts at the Scripts menu's top.

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QTAChartChart;
struct MainWindowState;

namespace cxta {
class IndicatorAttributes;
} // namespace cxta

class MainWindowStudies : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QMenu *menuIndicators = nullptr;
        QMenu *menuCustomStudies = nullptr;
        QMenu *menuScripts = nullptr;
        QAction *actionRun_Script = nullptr;
    };

    MainWindowStudies(MainWindowState &state, const Form &form, QObject *parent = nullptr);

    void changeChartType(int chart);
    void attachBuiltInStudy(const QString &function);
    // The study browser; a function chosen there asks for its attributes.
    void insertStudy();
    // The TA-Lib function of a menu entry (the sender) asks for its attributes.
    void attachIndicatorAction(QObject *sender);
    void indicatorParameters(const QString &function);
    void createIndicatorMenu();
    // A null chart is the active one; nothing happens without a chart.
    void attachFunctionByName(const QString &function, cxta::IndicatorAttributes *attributes, QTAChartChart *chart);

    void createScriptIndicatorsMenu();
    void createScriptIndicatorAction(const QString &fileName, QMenu *menu);
    void attachScriptIndicatorAction(QObject *sender);
    void scriptIndicatorParameters(const QString &program, const QString &fileName);
    // Attributes nobody adopts (no file or no chart) are deleted unless they have a parent.
    void attachScriptIndicator(const QString &fileName, cxta::IndicatorAttributes *attributes, QTAChartChart *chart);
    void rescanCustomStudies();
    void installCustomStudy();

    void rescanScripts();
    void createScriptAction(const QString &fileName, QMenu *menu);
    void installScriptFile();
    void executeScriptAction(QObject *sender);
    // An empty name asks for the file.
    void runScriptFromFile(QString fileName);

signals:
    void messageRequested(const QString &message);
    void alertRequested(const QString &message);

private:
    MainWindowState &m_state;
    Form m_form;
};
