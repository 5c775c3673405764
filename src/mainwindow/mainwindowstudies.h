#pragma once

// Study and script commands of one main window: built-in studies chosen by key, TA-Lib
// studies through the study browser, the menu of TA-Lib functions and the attributes dialog,
// the custom studies and Scripts menus built from their folders (a custom study opens its
// settings dialog and is added to the active chart on OK), and running a trading script from
// a file.
//
// The custom studies menu never waits for a study file. Its texts are read on a worker thread
// (studyfiletext.h): a file that is no regular file (a pipe, a device, a link to one) or is
// larger than a study file can be is never read whole; it is listed under its file name and
// the log says once, at each scan, why it was skipped. Reading a study (its name, inputs)
// runs its code, which comes from other people, so the menu gets an entry per file at once,
// under the file's name, and the files are read one after the other by the window's study
// file reader (a host process of its own, studyfilereading.h); each entry takes the study's
// name when its reading answers. A file whose top level throws keeps its file name, and the
// log names the file and its error. A file whose code ends the reader's host or runs past the
// limit stays under its file name, the log says why, and the record of faulty study files
// (studyfilefaults.h) keeps it from being read again, at this start or the next, until its
// text changes.
//
// Adding a study never waits either: the study dialog reads the file in the reader's host and
// says where the study goes; restoring one, the group it was stored in says it. The pane is
// placed at once and loads in the charts' host (scriptindicatorplot.h).
//
// A trading script runs in an engine of its own that lives only while the command runs, on
// the GUI thread and without a time limit, as the user's own code; its text is read off the
// GUI thread, checked as a study file is. Only files inside the scripts folders are run, so a
// path handed to the command cannot make it run code from elsewhere. The window owns one of
// these and forwards its study and script slots here; what a command has to tell goes out as
// a status message or an alert, which the window shows. Of the form it is handed the three
// menus it fills and the command it puts at the Scripts menu's top.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QAction;
class QMenu;
class QTAChartChart;
class StudyHost;
struct MainWindowState;
struct StudyFileReading;
struct StudyFileText;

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

    // Lists the files of the indicators folders and has them read; returns at once.
    void createScriptIndicatorsMenu();
    // An entry for the file, under its file name until its reading answers; returns at once.
    void createScriptIndicatorAction(const QString &fileName, QMenu *menu);
    // Whether readings of the last scan are still to come.
    bool isScanningCustomStudies() const { return m_scanning; }
    // Opens the study dialog for the entry's file; one whose text is not at hand yet is read
    // first (off the GUI thread), and one that cannot be read says why.
    void attachScriptIndicatorAction(QObject *sender);
    void scriptIndicatorParameters(const QString &program, const QString &fileName);
    // Where a script study goes: the pane is placed before its file is read or loaded, so the
    // caller says it (the study dialog's reading, the group a study was stored in).
    enum class Placement { Pane, OverPrices };
    // Attributes nobody adopts (no file or no chart) are deleted unless they have a parent. The
    // pane is placed at once and reads and loads its file after; a study whose file is on the
    // record of faulty study files is made stopped, saying why, and runs nothing.
    void attachScriptIndicator(const QString &fileName, cxta::IndicatorAttributes *attributes, QTAChartChart *chart,
                               Placement placement = Placement::Pane);
    void rescanCustomStudies();
    void installCustomStudy();

    void rescanScripts();
    void createScriptAction(const QString &fileName, QMenu *menu);
    void installScriptFile();
    void executeScriptAction(QObject *sender);
    // An empty name asks for the file. Returns once its text is asked for; scriptRan() says
    // when the run is over.
    void runScriptFromFile(QString fileName);

signals:
    void messageRequested(const QString &message);
    void alertRequested(const QString &message);
    // Every file of the last scan (or Rescan) has been read, or skipped.
    void customStudiesScanned();
    // A study dialog was opened for a custom study entry.
    void studyDialogOpened(QWidget *dialog);
    // Run Script is over for the file (run, failed or refused).
    void scriptRan(const QString &fileName);

private:
    // A custom study entry whose file waits to be read.
    struct PendingReading
    {
        QPointer<QAction> action;
        QString fileName;
        QString program;
    };

    QAction *addCustomStudyEntry(const QString &fileName, QMenu *menu);
    // Reads the entries' texts off the GUI thread, then queues their readings.
    void readCustomStudyTexts(const QVector<QPointer<QAction>> &actions, const QStringList &fileNames);
    void applyCustomStudyText(const QPointer<QAction> &action, const StudyFileText &text);
    // Starts the next reading unless one is under way; says the scan is over when none is left.
    void readNextCustomStudy();
    void runScriptText(const QString &fileName, const StudyFileText &text);
    StudyHost *readerHost();
    void applyReading(const PendingReading &pending, const StudyFileReading &reading);

    MainWindowState &m_state;
    Form m_form;
    QVector<PendingReading> m_readings;
    // The readings of one scan answer to it; a Rescan drops the scan and with it what the
    // earlier readings would still have told.
    QObject *m_scan = nullptr;
    bool m_reading = false;
    bool m_scanning = false;
    int m_textReads = 0; // batches of texts asked for and not back yet
};
