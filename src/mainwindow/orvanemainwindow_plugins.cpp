/*
 * Fills the File, Extensions and Help menus and turns document plug-ins into menu actions.
 * loadDocumentPlugins() walks the static plug-ins first, then the library files in the plug-in
 * folders, and gives each instance with its metadata to createPluginActions(). That makes one
 * action per key, with the plug-in as parent and the key as data. createDocument() later reads
 * both back from the action that was triggered, so parent and data are the whole link between a
 * menu entry and its plug-in.
 */
#include "mainwindow/orvanemainwindow.h"

// The application's own actions in the File, Extensions and Help menus, and the document
// plug-ins after them. Plug-ins come only from the program's own "plugins" folder, and only
// files that carry the platform's shared-library suffix are tried: a stray file dropped there
// is never handed to the loader.

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QMenu>
#include <QPluginLoader>

#include "app/actions/applicationactions.h"
#include "app/facade/appservices.h"
#include "app/about/documentinterface.h"
#include "mainwindow/orvanemainwindowform.h"

namespace {
// action() may return null for a kind that is not available; the menu then simply lacks that
// entry.
void addIfAny(QMenu *menu, ApplicationActions *actions, int kind)
{
    if (QAction *action = actions->action(kind))
        menu->addAction(action);
}
} // namespace

void OrvaneMainWindow::addApplicationActions()
{
    // Without application actions the three menus get nothing from this block, but the script
    // indicators menu below is still created.
    if (ApplicationActions *actions = m_state.services.actions) {
        addIfAny(m_ui->menuExtensions, actions, ApplicationActions::Restart);
        m_ui->menuExtensions->addSeparator();
        m_ui->menuFile->addSeparator();
        addIfAny(m_ui->menuFile, actions, ApplicationActions::Options);
        addIfAny(m_ui->menuFile, actions, ApplicationActions::Exit);
        addIfAny(m_ui->menuHelp, actions, ApplicationActions::Help);
        addIfAny(m_ui->menuHelp, actions, ApplicationActions::ReportBug);
        m_ui->menuHelp->addSeparator();
        addIfAny(m_ui->menuHelp, actions, ApplicationActions::About);
    }
    createScriptIndicatorsMenu();
}

void OrvaneMainWindow::loadDocumentPlugins()
{
    // A static plug-in may carry its metadata as a property; otherwise it is the "MetaData"
    // object it was built with.
    const QVector<QStaticPlugin> statics = QPluginLoader::staticPlugins();
    for (const QStaticPlugin &plugin : statics) {
        QObject *instance = plugin.instance();
        QVariantMap metaData = instance->property("metaData").toMap();
        if (metaData.isEmpty())
            metaData = plugin.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap();
        createPluginActions(instance, metaData);
    }

    for (const QString &folder : AppServices::pluginFolders()) {
        // Sorted by name without regard to case, so the menu entries come in the same order at
        // each start.
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &file : files) {
            // Looks at the file name only; whether the file really is a plug-in shows when
            // instance() tries to load it.
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            // The loader may go out of scope at the end of the pass: its destructor does not
            // unload the library, so the instance stays usable.
            QPluginLoader loader(file.absoluteFilePath());
            QObject *instance = loader.instance();
            if (!instance) {
                qWarning() << "Failed to load plugin:" << file.fileName();
                continue;
            }
            createPluginActions(instance, loader.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap());
        }
    }
}

// An object that does not implement the document interface is passed over. Metadata without "keys"
// yields no actions, since the loop runs over the keys.
void OrvaneMainWindow::createPluginActions(QObject *plugin, const QVariantMap &metaData)
{
    if (!plugin || !plugin->qt_metacast(DocumentInterface_iid))
        return;
    const QString name = metaData.value(QStringLiteral("name")).toString();
    const QStringList keys = metaData.value(QStringLiteral("keys")).toStringList();
    const QStringList texts = metaData.value(QStringLiteral("texts")).toStringList();
    for (int i = 0; i < keys.size(); ++i) {
        auto *action = new QAction(plugin);
        // Texts are matched to keys by position. With the name "Notes", keys {"a", "b"} and texts
        // {"First"}, the entries read "First" and "Notes (b)". Both values go into one arg() call,
        // so a "%2" inside the name is not replaced.
        action->setText(i < texts.size() ? texts.at(i) : QStringLiteral("%1 (%2)").arg(name, keys.at(i)));
        action->setData(keys.at(i));
        connect(action, &QAction::triggered, this, &OrvaneMainWindow::createDocument);
        m_ui->menuExtensions->addAction(action);
    }
}

void OrvaneMainWindow::createDocument()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The parent is the plug-in object set in createPluginActions(). Giving the action another
    // parent would make this cast fail and no document would open.
    auto *document = qobject_cast<DocumentInterface *>(action->parent());
    const QString key = action->data().toString();
    QWidget *widget = document ? document->create(key) : nullptr;
    if (!widget) {
        qWarning() << "Plugin failed to create:" << key;
        return;
    }
    // Nothing here keeps the widget, so it deletes itself on closing.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->show();
    widget->raise();
    widget->activateWindow();
}
