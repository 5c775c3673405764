/*
 * Creates the application-wide actions once, in the constructor, and carries out their commands.
 * The links are read from the settings first, because they decide whether Help and Report a Bug
 * are enabled. Most actions trigger slots of this object; About Qt goes straight to the
 * QApplication, which must therefore exist beforehand, and Restart is only passed on as a signal.
 * The actions are children of this object, so pointers from action() are valid no longer than it
 * is.
 */
#include "app/actions/applicationactions.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

#include "app/about/aboutdialog.h"
#include "app/options/optiondialog.h"
#include "core/urlsetting.h"

namespace {

// Every call opens a window of its own, modeless, gone when closed.
void showDialog(QDialog *dialog)
{
    // The dialogs are created without a parent, so this attribute is what frees them; callers must
    // not keep the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QList<QWidget *> visibleTopLevelWindows()
{
    QList<QWidget *> windows;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        // Qt's list of top-level widgets also contains hidden ones, such as menus that are not
        // open, which must not count as windows to close.
        if (widget->isWindow() && widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

} // namespace

ApplicationActions::ApplicationActions(const AppServices &services, const QString &productName, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_productName(productName)
{
    {
        const QSettings settings(m_services.settingsFile(), QSettings::IniFormat);
        m_helpUrl = httpUrlSetting(settings, QStringLiteral("links/help"));
        m_reportBugUrl = httpUrlSetting(settings, QStringLiteral("links/reportBug"));
    }

    m_about = new QAction(tr("About %1").arg(m_productName), this);
    // On macOS the menu roles decide which actions Qt moves into the application menu. They are
    // set explicitly because the texts are translated and contain the product name, so matching by
    // text would be unreliable.
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, &ApplicationActions::about);

    m_aboutQt = new QAction(tr("About Qt"), this);
    m_aboutQt->setMenuRole(QAction::AboutQtRole);
    connect(m_aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);

    m_help = new QAction(tr("%1 Help").arg(m_productName), this);
    m_help->setMenuRole(QAction::TextHeuristicRole);
    m_help->setShortcut(QKeySequence::HelpContents);
    m_help->setEnabled(!m_helpUrl.isEmpty());
    connect(m_help, &QAction::triggered, this, &ApplicationActions::help);

    m_reportBug = new QAction(tr("Report a Bug"), this);
    m_reportBug->setMenuRole(QAction::ApplicationSpecificRole);
    m_reportBug->setEnabled(!m_reportBugUrl.isEmpty());
    connect(m_reportBug, &QAction::triggered, this, &ApplicationActions::reportBug);

    m_exit = new QAction(tr("Exit"), this);
    m_exit->setMenuRole(QAction::QuitRole);
    m_exit->setShortcut(QKeySequence::Quit);
    connect(m_exit, &QAction::triggered, this, &ApplicationActions::closeAllWindows);

    m_restart = new QAction(tr("Restart %1").arg(m_productName), this);
    m_restart->setMenuRole(QAction::ApplicationSpecificRole);
    // The controller is built above this library; it listens for the request.
    connect(m_restart, &QAction::triggered, this, &ApplicationActions::restartRequested);

    m_options = new QAction(tr("Options..."), this);
    m_options->setMenuRole(QAction::PreferencesRole);
    m_options->setShortcut(QKeySequence::Preferences);
    connect(m_options, &QAction::triggered, this, &ApplicationActions::showPreferencesDialog);
}

ApplicationActions::~ApplicationActions() = default;

QAction *ApplicationActions::action(int kind) const
{
    switch (kind) {
    case Help:
        return m_help;
    case ReportBug:
        return m_reportBug;
    case AboutQt:
        return m_aboutQt;
    case About:
        return m_about;
    case Options:
        return m_options;
    case Restart:
        return m_restart;
    case Exit:
        return m_exit;
    // Kinds start at 1, so 0 also ends up here; callers must check for null before adding the
    // action to a menu.
    default:
        return nullptr;
    }
}

QString ApplicationActions::applicationTitle() const
{
    // Evaluated on each call, so a title set later appears in the next about box, while the action
    // texts keep the product name they were built with.
    return m_applicationTitle.isEmpty() ? m_productName : m_applicationTitle;
}

void ApplicationActions::showPreferencesDialog()
{
    showDialog(new OptionDialog(m_services));
}

void ApplicationActions::about()
{
    showDialog(new AboutDialog(applicationTitle(), AppServices::pluginFolders()));
}

void ApplicationActions::help()
{
    // The disabled action does not protect this public slot from being called directly, so the
    // link is checked again.
    if (!m_helpUrl.isEmpty())
        QDesktopServices::openUrl(m_helpUrl);
}

void ApplicationActions::reportBug()
{
    if (!m_reportBugUrl.isEmpty())
        QDesktopServices::openUrl(m_reportBugUrl);
}

void ApplicationActions::closeAllWindows()
{
    // Open modeless dialogs count too: one main window with the about box showing makes 2 and
    // brings up the question.
    const int count = visibleTopLevelWindows().size();
    if (count > 1) {
        auto *parentWidget = qobject_cast<QWidget *>(sender());
        const QMessageBox::StandardButton answer = QMessageBox::question(
            parentWidget, tr("Confirm Close"),
            tr("You are about to close %1 windows. Are you sure you want to continue?").arg(count),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Any answer but Yes, including dismissing the question, leaves all windows open.
        if (answer != QMessageBox::Yes)
            return;
    }
    // This asks the windows to close instead of ending the process, so a window can still refuse
    // in its close event.
    QApplication::closeAllWindows();
}
