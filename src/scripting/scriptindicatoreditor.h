#pragma once

// The study editor: a JavaScript editor, an output view for the study's messages, and a
// chart of its own (EUR/USD, m5, FXCM) on which "Evaluate" tries the editor's text as a
// study. Each Evaluate builds a new study from the text and puts it in place of the one
// attached before, in a pane of its own (the text is loaded in the host after the study is
// placed, so what it says of "overlay" is not known then); "Stop" takes it off. Study files live in the "indicators" folder; the
// open file is followed on disk, so a change made elsewhere reloads the editor and rebuilds
// an attached study. Saving to the open file while a study is attached rebuilds it too.
//
// Files are UTF-8 and replaced whole on saving (scriptfile.h). The study's messages and the
// editor's own "Study attached." and "Study detached." are the only feedback, one time-stamped
// line each in the output view.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/facade/appservices.h"

class IndicatorPlot;
class QAction;
class QForexConnect;
class QJSEdit;
class QSplitter;
class QTAChartChart;
class QTextEdit;
class QToolBar;
class ScriptFile;
class ScriptIndicatorPlot;
class StudyHost;

class ScriptIndicatorEditor : public QWidget
{
    Q_OBJECT

public:
    // The chart and the studies evaluated on it are handed the services; study files live in
    // the "indicators" folder of their configuration folder. The studies run in host, the
    // study host of whoever made the editor (an editor given none makes one of its own).
    ScriptIndicatorEditor(const AppServices &services, StudyHost *host, QForexConnect *forexConnect,
                          QWidget *parent = nullptr);
    ~ScriptIndicatorEditor() override;

    QSize sizeHint() const override { return QSize(800, 550); }

    QJSEdit *editor() const { return m_editor; }
    QTextEdit *output() const { return m_output; }
    QTAChartChart *chart() const { return m_chart; }
    QToolBar *toolBar() const { return m_toolBar; }
    QSplitter *outerSplitter() const { return m_outerSplitter; }
    QSplitter *innerSplitter() const { return m_innerSplitter; }
    // The study the last Evaluate attached, while it is on the chart.
    ScriptIndicatorPlot *attachedStudy() const;
    QString filePath() const;

    QAction *evaluateAction() const { return m_evaluateAction; }
    QAction *stopAction() const { return m_stopAction; }
    QAction *editorAction() const { return m_editorAction; }
    QAction *outputAction() const { return m_outputAction; }
    QAction *horizontalSplitAction() const { return m_splitAction; }

public slots:
    void updateWindowTitle();

private slots:
    void evaluate();
    void remove();
    void newFile();
    void openFile(QString fileName);
    void openFile();
    void saveFile();
    void saveAsFile(QString fileName);
    void saveAsFile();
    void setSplitViewHorizontal(bool b);
    void slotRemovingIndicator(IndicatorPlot *indi);
    void slotScriptOutput(QString text);
    void setFilePath(QString filePath);
    void slotFileChanged();

private:
    void createActions();
    void detach();
    QString indicatorsFolder() const;

    const AppServices m_services;
    QPointer<QForexConnect> m_forexConnect;
    QPointer<StudyHost> m_host;
    ScriptFile *m_file = nullptr;
    QJSEdit *m_editor = nullptr;
    QTextEdit *m_output = nullptr;
    QTAChartChart *m_chart = nullptr;
    QSplitter *m_innerSplitter = nullptr;
    QSplitter *m_outerSplitter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_evaluateAction = nullptr;
    QAction *m_stopAction = nullptr;
    QAction *m_editorAction = nullptr;
    QAction *m_outputAction = nullptr;
    QAction *m_splitAction = nullptr;
    // The chart owns the study and deletes it later when it is removed.
    QPointer<ScriptIndicatorPlot> m_study;
};
