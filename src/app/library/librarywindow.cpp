/*
 * Builds a window from a list of content kinds and a stack of folder pages, with one row and one
 * page added per kind in the same pass. A page reports its Install click as a signal; the window
 * answers with the slot named in that kind's table entry, which hands the stored services and the
 * window itself to a free install function.
 */
#include "app/library/librarywindow.h"

#include <QAction>
#include <QListWidget>
#include <QStackedWidget>

#include "app/library/libraryinstall.h"
#include "app/library/managefolderdialog.h"
#include "ui_librarywindow.h"

namespace {

struct Kind
{
    const char *title;
    const char *folder;
    // The window's install slot for this kind; none for the presets.
    void (LibraryWindow::*install)();
};

} // namespace

LibraryWindow::LibraryWindow(const AppServices &services, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::LibraryWindow), m_services(services)
{
    m_ui->setupUi(this);

    // The order here sets the order of the rows and of the pages alike, so an entry can move but
    // its row and page stay together.
    const Kind kinds[] = {
        {QT_TR_NOOP("Watchlists"), "watchlists", &LibraryWindow::on_actionInstallWatchlist_triggered},
        {QT_TR_NOOP("Templates"), "templates", &LibraryWindow::on_actionInstall_Template_triggered},
        {QT_TR_NOOP("Studies"), "indicators", &LibraryWindow::on_actionCustomIndicatorInstall_triggered},
        {QT_TR_NOOP("Scripts"), "scripts", &LibraryWindow::on_actionInstall_Script_triggered},
        {QT_TR_NOOP("Preset Levels"), "presets/levels", nullptr},
        {QT_TR_NOOP("Preset Styles"), "presets/styles", nullptr},
    };
    for (const Kind &kind : kinds) {
        // QT_TR_NOOP only marks a title for translation; the lookup happens here.
        m_ui->listWidget->addItem(tr(kind.title));
        auto *page = new ManageFolderDialog(this);
        page->setFolder(m_services.settingsPath(QString::fromLatin1(kind.folder)));
        page->setButtonBoxHidden(true);
        if (kind.install)
            connect(page, &ManageFolderDialog::install, this, kind.install);
        else
            page->setInstallVisible(false);
        m_ui->stackedWidget->addWidget(page);
    }
    connect(m_ui->listWidget, &QListWidget::currentTextChanged, this, &LibraryWindow::setWindowTitle);
}

LibraryWindow::~LibraryWindow() = default;

int LibraryWindow::pageCount() const
{
    return m_ui->stackedWidget->count();
}

ManageFolderDialog *LibraryWindow::page(int index) const
{
    // Null for an index outside the stack, because widget() returns null there and the cast passes
    // it on.
    return qobject_cast<ManageFolderDialog *>(m_ui->stackedWidget->widget(index));
}

void LibraryWindow::on_actionCustomIndicatorInstall_triggered()
{
    installCustomIndicator(m_services, this);
}

void LibraryWindow::on_actionInstall_Script_triggered()
{
    installScript(m_services, this);
}

void LibraryWindow::on_actionInstall_Template_triggered()
{
    installTemplate(m_services, this);
}

void LibraryWindow::on_actionInstallWatchlist_triggered()
{
    installWatchlist(m_services, this);
}

void LibraryWindow::setWindowTitle(QString title)
{
    // The base class is named because a plain setWindowTitle would call this slot again without
    // end. The row "Studies" gives "Library - Studies".
    QMainWindow::setWindowTitle(QStringLiteral("%1 - %2").arg(tr("Library"), title));
}
