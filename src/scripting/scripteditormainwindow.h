#pragma once

// The script editor: a top-level window in which several trading script consoles and study
// editors are open at once, each a tab of the window's document area. Every console and
// editor made here gets the window's broker facade and an engine of its own, so a global one
// script sets is never seen by another. The window deletes itself, and all its tabs, when it
// closes; unsaved texts go with it.

#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "app/facade/appservices.h"

class QForexConnect;
class QMdiArea;
class StudyHost;

namespace Ui {
class ScriptEditorMainWindow;
}

class ScriptEditorMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Every console and study editor made here is handed the services; the study editors'
    // studies run in studyHost (the main window's host of the charts' studies).
    ScriptEditorMainWindow(const AppServices &services, StudyHost *studyHost, QForexConnect *forexConnect,
                           QWidget *parent = nullptr);
    ~ScriptEditorMainWindow() override;

    QMdiArea *mdiArea() const;

private slots:
    void on_actionClose_triggered();
    void on_actionNew_Script_triggered();
    void on_actionNew_Study_triggered();

private:
    void addDocument(QWidget *document);

    std::unique_ptr<Ui::ScriptEditorMainWindow> m_ui;
    const AppServices m_services;
    QPointer<QForexConnect> m_forexConnect;
    QPointer<StudyHost> m_studyHost;
};
