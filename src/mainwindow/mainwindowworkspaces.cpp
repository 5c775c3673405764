/*
 * Saves the panes of the workspace area into one folder and builds them again from such a folder.
 * A save runs from saveTo to writeFolder, which writes the documents to a temporary folder and
 * commits them only when none is missing. A load runs through read, which closes the panes and
 * then opens the files by extension, one restore method per kind. The commands that leave a
 * workspace save it first and then change the active workspace in the model, whose signals lead
 * back to read. createModel has to run before the rest, since the methods that need the model give
 * up while it is null.
 */
#include "mainwindow/mainwindowworkspaces.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "app/facade/appservices.h"
#include "app/settings/orvanesettings.h"
#include "app/workspace/autosaver.h"
#include "app/workspace/workspacemanagerdialog.h"
#include "app/workspace/workspacemodel.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacesavedialog.h"
#include "app/workspace/workspacewidget.h"
#include "chart/chartfilename.h"
#include "chart/qtachartchart.h"
#include "core/clock.h"
#include "core/inifilecheck.h"
#include "core/log.h"
#include "mainwindow/keptstudyentries.h"
#include "mainwindow/mainwindowdocuments.h"
#include "mainwindow/mainwindowstate.h"
#include "mainwindow/mainwindowtemplates.h"
#include "mainwindow/mainwindowtext.h"
#include "mainwindow/workspacestore.h"
#include "news/rssfeedreaderwindow.h"
#include "trading_gui/watchlistwidget.h"
#include "core/inisave.h"
#include "trading_gui/miniorderticket.h"

namespace {
// Used when there is no workspace at all, and when a stored name has nothing usable left after
// sanitising.
const char kDefaultWorkspace[] = "Wistle";
// Name of a dynamic property on the workspace area, which read turns on while it replaces the
// panes.
const char kDontAutoScale[] = "DontAutoScale";

// The zeros make the order by name equal the order by number: 2 gives "002", which sorts before
// "010". The width is a minimum, so this holds up to 999; 1000 gives "1000", which sorts before
// "999".
QString prefixOf(int counter)
{
    return QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

// A chart file that can be read back: the chart writes without a result, so its file is
// looked at instead.
bool chartFileReadable(const QString &path)
{
    // The order matters: QSettings parses the file only after it is known to exist and to have
    // passed the soundness check.
    if (!QFileInfo(path).isFile() || !cxdata::iniFileIsSound(path))
        return false;
    // QSettings reports no error for a file without keys, so the symbol key is what shows that the
    // chart wrote its content.
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError && settings.contains(QStringLiteral("chart/symbol"));
}

// Compares the cleaned absolute paths as text: "/w/a/../b" equals "/w/b". Symbolic links are not
// resolved, and a difference in case makes two folders different.
bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
} // namespace

// The state is kept by reference and must outlive this object. The documents and templates
// concerns are borrowed and later used without a null check, so both have to be given.
MainWindowWorkspaces::MainWindowWorkspaces(MainWindowState &state, const Form &form, MainWindowDocuments *documents,
                                           MainWindowTemplates *templates, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_form(form)
    , m_documents(documents)
    , m_templates(templates)
{
}

// Meant to be called once: a second call would put a new model into m_model, while whoever
// connected to the first one would go on listening to that.
void MainWindowWorkspaces::createModel()
{
    m_model = new WorkspaceModel(m_state.window);
    m_model->setRootPath(m_state.services.settingsPath(QStringLiteral("workspaces")));
}

// The button only borrows the menu, as setMenu takes no ownership. Its text stays empty until
// onActiveChanged gives it a name, and that method writes through the plain pointer kept here, so
// the button has to live as long as such changes arrive.
QPushButton *MainWindowWorkspaces::createSwitcherButton(QWidget *parent)
{
    m_switcherButton = new QPushButton(parent);
    m_switcherButton->setObjectName(QStringLiteral("workspaceButton"));
    m_switcherButton->setFlat(true);
    m_switcherButton->setToolTip(MainWindowText::tr("View another workspace"));
    m_switcherButton->setMenu(m_form.menuWorkspaces);
    // sizePolicy() returns a copy, so it is changed and set back; the horizontal policy stays what
    // the button had.
    QSizePolicy buttonPolicy = m_switcherButton->sizePolicy();
    buttonPolicy.setVerticalPolicy(QSizePolicy::Expanding);
    m_switcherButton->setSizePolicy(buttonPolicy);
    return m_switcherButton;
}


// Without a settings object autoload counts as off. With autoload on and "Alpha" stored, "Alpha"
// is opened if its folder exists; if the folder is gone, the name is sanitised and that workspace
// is opened or made with the default charts.
void MainWindowWorkspaces::openInitial()
{
    if (!m_model)
        return;
    const QString fallback = QString::fromLatin1(kDefaultWorkspace);
    if (!m_model->hasWorkspaces()) {
        createDefault(fallback);
        return;
    }
    const QSettings settings(m_state.services.settingsFile(), QSettings::IniFormat);
    const QString last = settings.value(QStringLiteral("workspace/last")).toString();
    const bool autoload = m_state.services.settings && m_state.services.settings->autoloadWorkspace();
    QString name = (!autoload || last.isEmpty()) ? firstWorkspaceName() : last;
    // The disk listing can come back empty even though the model reported workspaces a moment ago.
    if (name.isEmpty())
        name = fallback;
    // The name comes from the settings file or the disk, so it is checked before workspaceExists
    // is asked about it.
    if (WorkspaceStore::isValidName(name) && m_model->workspaceExists(name)) {
        m_model->setActiveWorkspaceByName(name);
        return;
    }
    // A valid name whose folder is missing passes here without a message; it is made anew below.
    if (!WorkspaceStore::isValidName(name))
        reportError(MainWindowText::tr("The last workspace \"%1\" is not a valid workspace name").arg(name));
    // A sanitised name has no separators or dots, so it is always a folder below the root.
    QString sanitized = WorkspaceStore::sanitizeName(name);
    // Sanitising can leave a name that is still not valid, such as one with no usable character.
    if (!WorkspaceStore::isValidName(sanitized))
        sanitized = fallback;
    // An earlier start may have made the sanitised workspace already; it is opened, not
    // left inactive.
    if (m_model->workspaceExists(sanitized))
        m_model->setActiveWorkspaceByName(sanitized);
    else
        createDefault(sanitized);
}

// The workspace is activated before the charts are made. Activation has the folder read, and read
// closes the open panes, so charts made earlier would be closed again.
void MainWindowWorkspaces::createDefault(const QString &workspaceName)
{
    if (!m_model || m_model->workspaceExists(workspaceName))
        return;
    m_model->setActiveWorkspace(m_model->createWorkspace(workspaceName));
    m_documents->createDefaultCharts();
    // The new charts exist only in the window so far; this asks for the save that puts them into
    // the folder.
    m_state.autosaver->triggerSave();
}

// Gives an empty string when the root holds no folder, because value(0) of an empty list is a
// default QString.
QString MainWindowWorkspaces::firstWorkspaceName() const
{
    // The model lists and sorts its rows in the background, so its first row depends on how
    // far it has got; the disk gives the first workspace by name at once.
    return QDir(m_model->rootPath())
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)
        .value(0);
}

void MainWindowWorkspaces::reportError(const QString &text)
{
    m_state.logError(text);
    emit messageRequested(text);
}

// An empty name means the active workspace. NoTarget comes back when there is no model or the
// folder is missing, not a directory or not writable; Failed covers an invalid name and a write
// that went wrong. Only Failed is reported here, so a caller that cares about NoTarget reports it
// itself.
WorkspaceSaveResult MainWindowWorkspaces::saveTo(const QString &name, bool saveAndClose, QString *errorText)
{
    // With a local string behind a null errorText, the code below can write the reason without
    // testing the pointer.
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    errorText->clear();
    m_state.autosaver->setLastSaved(cxdata::Clock::instance()->currentDateTimeUtc());

    WorkspaceSaveResult result = WorkspaceSaveResult::NoTarget;
    QString folder;
    if (name.isEmpty()) {
        // By the folder: the model's row for it may be missing while a listing is under way.
        if (m_model)
            folder = m_model->activeWorkspacePath();
    } else if (!WorkspaceStore::isValidName(name)) {
        *errorText = MainWindowText::tr("\"%1\" is not a valid workspace name").arg(name);
        result = WorkspaceSaveResult::Failed;
    } else if (m_model) {
        folder = m_model->workspacePath(name);
    }
    // After an invalid name the folder is still empty, so the Failed set above passes this block
    // unchanged.
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isDir() && info.isWritable())
        result = writeFolder(folder, saveAndClose, errorText) ? WorkspaceSaveResult::Saved
                                                                       : WorkspaceSaveResult::Failed;
    if (result == WorkspaceSaveResult::Failed) {
        // For the active workspace no name was given, so the message takes the last part of the
        // folder path.
        const QString workspace = name.isEmpty() ? info.fileName() : name;
        reportError(MainWindowText::tr("The workspace \"%1\" could not be saved: %2").arg(workspace, *errorText));
    }
    // The panes are closed last because writeFolder reads the documents out of them.
    if (saveAndClose)
        m_state.workspace->closeAllSubWindows();
    return result;
}

// The names in the written list are bare file names, which the store needs to commit the new set.
// A document that fails does not end the loop: the others are still written, their panes get their
// state back, and errorText keeps the first reason.
bool MainWindowWorkspaces::writeFolder(const QString &folder, bool saveAndClose, QString *errorText)
{
    WorkspaceStore store(m_fileOps);
    if (!store.prepare(folder, errorText))
        return false;
    const QString temp = WorkspaceStore::tempFolder(folder);
    // Taken before the loop sets maximised panes to normal, so the picture shows the area as the
    // user arranged it. It goes on the list only if it was really written.
    saveMetadata(temp);
    QStringList written;
    if (QFileInfo(temp + QLatin1Char('/') + WorkspaceStore::screenshotName()).isFile())
        written << WorkspaceStore::screenshotName();

    // One counter serves all four kinds, so a number is used once per folder: a ticket, a watch
    // list and a news window give 001.ticket, 002.watchlist and 003.feed. A pane of another kind
    // takes no number.
    int counter = 0;
    bool documentsWritten = true;
    // A document that writes its own file is kept when the file is there; the first one missing
    // gives the reason of the failed save.
    const auto keepWritten = [&](const QString &file, const QString &failure) {
        // The failure text still carries its "%1", which is filled with this path only when it is
        // needed.
        const QString path = temp + QLatin1Char('/') + file;
        if (QFileInfo(path).isFile()) {
            written << file;
        } else if (documentsWritten) {
            *errorText = failure.arg(QDir::toNativeSeparators(path));
            documentsWritten = false;
        }
    };
    for (WorkspacePane *pane : m_state.workspace->panes()) {
        // The geometry to store is the normal one, so a maximised pane is set to normal for the
        // write and its state is remembered here.
        const bool maximized = pane->isMaximized();
        if (maximized)
            pane->showNormal();
        if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget())) {
            const QString prefix = prefixOf(++counter);
            chart->writeToWorkspace(temp, prefix);
            // The chart does not tell which file it wrote, so the name is worked out from the same
            // folder, prefix, symbol and interval.
            const QString file = chartFileName(temp, prefix, chart->symbol(), chart->interval());
            // Added before the check, so that the check sees the file as it will be committed. If
            // the chart wrote nothing, a file made by this step alone has no symbol and is
            // refused.
            writeWindowState(file, chart, maximized);
            if (chartFileReadable(file)) {
                written << QFileInfo(file).fileName();
            } else if (documentsWritten) {
                *errorText = MainWindowText::tr("the chart %1 %2 could not be written to \"%3\"")
                                 .arg(chart->symbol(), chart->interval(), QDir::toNativeSeparators(file));
                documentsWritten = false;
            }
        } else if (auto *watchList = qobject_cast<WatchListWidget *>(pane->widget())) {
            const QString prefix = prefixOf(++counter);
            watchList->writeToWorkspace(temp, prefix);
            keepWritten(QStringLiteral("%1.watchlist").arg(prefix),
                        MainWindowText::tr("the watch list could not be written to \"%1\""));
        } else if (auto *ticket = qobject_cast<MiniOrderTicket *>(pane->widget())) {
            const QString prefix = prefixOf(++counter);
            const QString file = QStringLiteral("%1.ticket").arg(prefix);
            // The ticket returns its own result, so its file is not looked at afterwards.
            if (ticket->writeToWorkspace(temp, prefix)) {
                written << file;
            } else if (documentsWritten) {
                *errorText = MainWindowText::tr("the ticket %1 could not be written to \"%2\"")
                                 .arg(ticket->symbol(), QDir::toNativeSeparators(temp + QLatin1Char('/') + file));
                documentsWritten = false;
            }
        } else if (auto *news = qobject_cast<RssFeedReaderWindow *>(pane->widget())) {
            const QString prefix = prefixOf(++counter);
            news->writeToWorkspace(temp, prefix);
            keepWritten(QStringLiteral("%1.feed").arg(prefix),
                        MainWindowText::tr("the news window could not be written to \"%1\""));
        }
        // When the panes are about to be closed there is no point in maximising them again.
        if (maximized && !saveAndClose)
            pane->showMaximized();
    }
    // Nothing of the previous generation moves unless every document is in ".tmp".
    return documentsWritten && store.commit(folder, written, errorText);
}

void MainWindowWorkspaces::writeWindowState(const QString &chartFile, QTAChartChart *chart, bool maximized)
{
    // What the chart cannot write itself: the studies it could not make, and whether its
    // pane was maximised (the chart writes the pane's normal geometry).
    const QVector<KeptStudyEntry> kept = keptstudies::entriesOf(chart);
    if (kept.isEmpty() && !maximized)
        return;
    // The settings reach the disk when this object is destroyed at the end of the method, in time
    // for chartFileReadable to read the file.
    QSettings settings(chartFile, QSettings::IniFormat);
    keptstudies::writeBack(settings, kept);
    // Written only when true; read takes a missing key as false.
    if (maximized)
        settings.setValue(QStringLiteral("window/maximized"), true);
}

void MainWindowWorkspaces::saveMetadata(const QString &dirPath)
{
    // The picture fits into 600 by 450 with its proportions kept: an area of 1200 by 600 gives 600
    // by 300.
    const QPixmap picture =
        m_state.workspace->screenshot().scaled(600, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString path = dirPath + QLatin1Char('/') + WorkspaceStore::screenshotName();
    // Removed first, so that after a null picture no older preview is left for writeFolder to
    // list.
    QFile::remove(path);
    // The preview is a convenience: a workspace without one is saved all the same.
    if (!picture.isNull())
        picture.save(path);
}

// Keeps the open documents under a new name and then makes that workspace the active one.
void MainWindowWorkspaces::saveAs(const QString &name)
{
    if (!m_model)
        return;
    if (!WorkspaceStore::isValidName(name)) {
        reportError(MainWindowText::tr("\"%1\" is not a valid workspace name").arg(name));
        return;
    }
    // saveTo writes only into a folder that exists, so the folder is made first. If that did not
    // work, saveTo answers NoTarget.
    m_model->createWorkspace(name);
    QString error;
    const WorkspaceSaveResult result = saveTo(name, false, &error);
    // Failed was already reported inside saveTo; NoTarget was not.
    if (result == WorkspaceSaveResult::NoTarget)
        reportError(MainWindowText::tr("The workspace \"%1\" could not be created").arg(name));
    // Activating reads the folder back: with a failed save that would close unsaved documents.
    if (result == WorkspaceSaveResult::Saved)
        m_model->setActiveWorkspaceByName(name);
}

// Saves nothing itself: revert relies on that, and the methods that switch save beforehand. A
// folder that is missing or unreadable leaves the open panes as they are, because the test comes
// before the closing.
void MainWindowWorkspaces::read(const QModelIndex &index)
{
    const QString folder = index.data(QFileSystemModel::FilePathRole).toString();
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable())
        return;

    // On from before the panes close until the last one is restored; the fit is then done once, by
    // the timer below.
    m_state.workspace->setProperty(kDontAutoScale, true);
    m_state.workspace->closeAllSubWindows();
    // The stored geometries are those of free sub-windows, so a tabbed area is set back before
    // panes are made.
    if (m_state.workspace->viewMode() == QMdiArea::TabbedView)
        m_state.workspace->setViewMode(QMdiArea::SubWindowView);

    const QDir dir(folder);
    const QStringList charts = dir.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Guarded pointers, since a pane may be closed before the timer gets to it.
    QList<QPointer<WorkspacePane>> maximized;
    for (const QString &file : charts) {
        QTAChartChart *chart = restoreChart(dir.filePath(file));
        // The flag was added by writeWindowState, not by the chart, so it is read here straight
        // from the file.
        if (chart && QSettings(dir.filePath(file), QSettings::IniFormat).value(QStringLiteral("window/maximized")).toBool())
            maximized << qobject_cast<WorkspacePane *>(chart->parentWidget());
    }
    // The kinds open one after the other, so numbers give the order only within a kind: with
    // 001.ticket and 002.watchlist the watch list opens first.
    const QStringList watchLists = dir.entryList({QStringLiteral("*.watchlist")}, QDir::Files | QDir::Hidden,
                                                 QDir::Name | QDir::IgnoreCase);
    for (const QString &file : watchLists)
        restoreWatchList(dir.filePath(file));
    const QStringList tickets = dir.entryList({QStringLiteral("*.ticket")}, QDir::Files | QDir::Hidden,
                                              QDir::Name | QDir::IgnoreCase);
    for (const QString &file : tickets)
        restoreMiniTicket(dir.filePath(file));
    const QStringList feeds = dir.entryList({QStringLiteral("*.feed")}, QDir::Files | QDir::Hidden,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &file : feeds)
        restoreNewsFeed(dir.filePath(file));

    // Turned off before the timer can fire, so scale() runs without it.
    m_state.workspace->setProperty(kDontAutoScale, false);
    // The fit works on the normal geometries; a maximised pane is maximised after it, or the
    // fit would take its full-area frame for its place.
    QTimer::singleShot(0, m_state.workspace, [area = QPointer<WorkspaceWidget>(m_state.workspace), maximized] {
        if (!area)
            return;
        area->scale();
        for (const QPointer<WorkspacePane> &pane : maximized) {
            if (pane)
                pane->showMaximized();
        }
    });
    if (m_state.workspace->viewMode() == QMdiArea::TabbedView && m_state.workspace->panes().size() == 1)
        emit actionsOutdated();
    // Sent before the zero timer runs, so a directly connected receiver sees the panes before they
    // are fitted and maximised.
    emit loaded(index.data(QFileSystemModel::FileNameRole).toString());
}

// Returns null only for a damaged file. Missing keys fall back to the defaults given below: no
// link, and an empty symbol and interval.
QTAChartChart *MainWindowWorkspaces::restoreChart(const QString &path)
{
    // A chart file comes from anywhere (a workspace exchange file, a folder someone sent);
    // one Qt's reader cannot read safely is left out and the other documents open.
    if (!cxdata::iniFileIsSound(path)) {
        reportError(MainWindowText::tr("The chart file %1 is damaged and was not opened.")
                        .arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("chart"));
    const fx::DataFeed feed(settings.value(QStringLiteral("dataFeed"), QStringLiteral("FXCM")).toString());
    const QString symbol = settings.value(QStringLiteral("symbol")).toString();
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    const int symbolLink = settings.value(QStringLiteral("symbolLink"), 0).toInt();
    const int intervalLink = settings.value(QStringLiteral("intervalLink"), 0).toInt();
    // The same settings object goes on to the chart and the templates concern, which receive it at
    // its root.
    settings.endGroup();

    // Made on the stored feed at once, so no history is asked of the default feed first.
    QTAChartChart *chart = m_documents->createChart(fx::ChartSymbol(symbol, feed), interval, symbolLink, intervalLink);
    chart->setDataFeed(feed);
    chart->readEarlySettings(settings);
    m_templates->restoreStudiesAndSettings(settings, chart);
    return chart;
}

void MainWindowWorkspaces::restoreWatchList(const QString &path)
{
    // Watch lists are broker documents: without the broker facade there is nothing to show.
    if (!m_state.forexConnect)
        return;
    WatchListWidget *watchList = m_documents->createWatchListPane();
    // A file Qt's reader cannot read safely is not read; the other documents open.
    if (!watchList->readWorkspaceFile(path)) {
        // The list is a child of its pane and goes with it; deleting only the list would leave an
        // empty pane.
        delete watchList->parentWidget();
        reportError(MainWindowText::tr("The watch list file %1 is damaged and was not opened.")
                        .arg(QDir::toNativeSeparators(path)));
        return;
    }
    watchList->parentWidget()->show();
}

// The soundness check comes before the pane is made, so a damaged file leaves nothing on screen.
void MainWindowWorkspaces::restoreMiniTicket(const QString &path)
{
    if (!documentFileIsSound(path, MainWindowText::tr("The ticket file %1 is damaged and was not opened.")))
        return;
    QSettings settings(path, QSettings::IniFormat);
    // The text encoding has to be set before the first value is read.
    cxdata::useUtf8Ini(settings);
    // The ticket reads its own settings before it is added, so it is already filled when the
    // documents concern places it; the window settings follow once it has been placed.
    MiniOrderTicket *ticket = m_documents->createMiniTicketPane();
    ticket->readSettings(settings);
    m_documents->addMiniTicketPane(ticket);
    ticket->readWindowSettings(settings);
    ticket->parentWidget()->show();
}

bool MainWindowWorkspaces::documentFileIsSound(const QString &path, const QString &damagedText)
{
    if (cxdata::iniFileIsSound(path))
        return true;
    reportError(damagedText.arg(QDir::toNativeSeparators(path)));
    return false;
}

void MainWindowWorkspaces::restoreNewsFeed(const QString &path)
{
    if (!documentFileIsSound(path, MainWindowText::tr("The news feed file %1 is damaged and was not opened.")))
        return;
    QSettings settings(path, QSettings::IniFormat);
    RssFeedReaderWindow *news = m_documents->createNewsFeedPane();
    news->readSettings(settings);
    news->readWindowSettings(settings);
    news->parentWidget()->show();
}

// NoTarget counts as success, so a workspace whose folder is gone can still be left. A failure has
// already been reported by saveTo.
bool MainWindowWorkspaces::saveBeforeLeaving()
{
    if (!m_model)
        return true;
    return saveTo(m_model->activeWorkspaceName(), false, nullptr) != WorkspaceSaveResult::Failed;
}

// Accepts only a direct child of the root: with the root "/w", "/w/Alpha" passes and "/w/Alpha/x"
// does not, since its parent is "/w/Alpha".
void MainWindowWorkspaces::switchTo(const QString &filePath)
{
    if (!m_model)
        return;
    const QFileInfo info(filePath);
    if (!WorkspaceStore::isValidName(info.fileName()) || !sameFolder(info.absolutePath(), m_model->rootPath())
        || !info.isDir()) {
        reportError(MainWindowText::tr("\"%1\" is not a workspace").arg(QDir::toNativeSeparators(filePath)));
        return;
    }
    // Leaving a workspace whose changes could not be stored would lose them.
    if (!saveBeforeLeaving())
        return;
    m_model->setActiveWorkspace(m_model->index(info.absoluteFilePath()));
}

// True only if the model names the workspace as active at the end. Without a model it returns
// false and leaves errorText untouched.
bool MainWindowWorkspaces::openNamed(const QString &name, QString *errorText)
{
    QString ignored;
    if (!errorText)
        errorText = &ignored;
    if (!m_model)
        return false;
    if (!WorkspaceStore::isValidName(name) || !m_model->workspaceExists(name)) {
        *errorText = MainWindowText::tr("\"%1\" is not a workspace").arg(name);
        reportError(*errorText);
        return false;
    }
    // saveTo has reported the cause, so only the caller's text is filled here.
    if (!saveBeforeLeaving()) {
        *errorText = MainWindowText::tr("The workspace \"%1\" could not be saved").arg(m_model->activeWorkspaceName());
        return false;
    }
    m_model->setActiveWorkspaceByName(name);
    return m_model->activeWorkspaceName() == name;
}

void MainWindowWorkspaces::activateNext()
{
    // A failed save ends the condition early, and the model stays on the current workspace.
    if (m_model && saveBeforeLeaving())
        m_model->activateNextWorkspace();
}

void MainWindowWorkspaces::activatePrevious()
{
    if (m_model && saveBeforeLeaving())
        m_model->activatePreviousWorkspace();
}

// Reads the active folder again without saving, so changes since the last save are dropped.
void MainWindowWorkspaces::revert()
{
    if (m_model)
        read(m_model->activeWorkspaceIndex());
}

// The dialog is not modal: it outlives this call, hands the chosen name to saveAs and deletes
// itself when closed.
void MainWindowWorkspaces::showNewDialog()
{
    auto *dialog = new WorkspaceSaveDialog(m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModel(m_model);
    connect(dialog, &WorkspaceSaveDialog::saveAs, this, &MainWindowWorkspaces::saveAs);
    dialog->show();
}

void MainWindowWorkspaces::showManager()
{
    auto *dialog = new WorkspaceManagerDialog(m_state.services, m_state.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog sends a path, which switchTo checks before anything is saved or closed.
    connect(dialog, &WorkspaceManagerDialog::switchTo, this, &MainWindowWorkspaces::switchTo);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowWorkspaces::onActiveChanged(const QString &workspace)
{
    m_form.actionWorkspaceRevert->setText(MainWindowText::tr("Revert \"%1\"").arg(workspace));
    // The button is made separately from the model, so the active workspace can change before
    // there is one.
    if (m_switcherButton)
        m_switcherButton->setText(workspace);
}
