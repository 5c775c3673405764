/*
 * Shows scripts and studies as documents of one MDI area and answers the menu actions that make
 * them. Each action builds its editor without a parent and passes it to addDocument, which wraps
 * it in a sub-window that takes it over. Closing the window deletes it, as the constructor asks.
 */
#include "scripting/scripteditormainwindow.h"

#include <QIcon>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "broker/session/qforexconnect.h"
#include "scripting/scriptengineconsole.h"
#include "scripting/scriptindicatoreditor.h"
#include "scripting/studyhost/studyhost.h"
#include "ui_scripteditormainwindow.h"

ScriptEditorMainWindow::ScriptEditorMainWindow(const AppServices &services, StudyHost *studyHost,
                                               QForexConnect *forexConnect, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(new Ui::ScriptEditorMainWindow)
    , m_services(services)
    , m_forexConnect(forexConnect)
    , m_studyHost(studyHost)
{
    // The generated setup also connects the on_..._triggered slots to the actions by object name,
    // so renaming an action or its slot on one side only breaks the menu entry without a compile
    // error.
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Tabs keep the width of their titles instead of sharing the whole bar.
    m_ui->mdiArea->setStyleSheet(QStringLiteral("QTabBar { qproperty-expanding: false; }"));
    m_ui->actionClose->setShortcut(QKeySequence::Close);
    AutoAltKeyAccelerator::assign(m_ui->menubar);
}

// Defined here, where the generated Ui class is complete: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
ScriptEditorMainWindow::~ScriptEditorMainWindow() = default;

QMdiArea *ScriptEditorMainWindow::mdiArea() const
{
    return m_ui->mdiArea;
}

void ScriptEditorMainWindow::on_actionClose_triggered()
{
    close();
}

void ScriptEditorMainWindow::on_actionNew_Script_triggered()
{
    auto *console = new ScriptEngineConsole(m_services);
    console->setForexConnect(m_forexConnect);
    addDocument(console);
}

void ScriptEditorMainWindow::on_actionNew_Study_triggered()
{
    addDocument(new ScriptIndicatorEditor(m_services, m_studyHost, m_forexConnect, nullptr));
}

void ScriptEditorMainWindow::addDocument(QWidget *document)
{
    // The sub-window deletes itself and the document when its tab is closed.
    QMdiSubWindow *window = m_ui->mdiArea->addSubWindow(document);
    window->setWindowIcon(QIcon());
    window->showMaximized();
}
