/*
 * Shows what the program is and which document plug-ins it can load. The constructor registers the
 * bundled resources, sets up the form, fills in the text from aboutText() and the licence page,
 * then queues loadPlugins() for a later turn of the event loop. That walks the given folders,
 * tries each file as a plug-in and passes the loaded object with its metadata to addPlugin(),
 * which lists it only if it implements DocumentInterface.
 */
#include "app/about/aboutdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QtDebug>

#include "app/about/documentinterface.h"
#include "resources/resources.h"
#include "ui_aboutdialog.h"

// The build may be told its source revision and where the repository shows it:
// ORVANE_BUILD_ID (40 hexadecimal digits) and ORVANE_SOURCE_URL (an address with %1 for the
// revision).
#ifndef ORVANE_BUILD_ID
#define ORVANE_BUILD_ID ""
#endif
#ifndef ORVANE_SOURCE_URL
#define ORVANE_SOURCE_URL ""
#endif

// Q_INIT_RESOURCE declares the bundle's registration function in the global namespace; the
// bundle lives in a static library, where nothing else would pull it in.
static void registerAboutBundle()
{
    Q_INIT_RESOURCE(aboutdialog);
}

AboutDialog::AboutDialog(const QString &applicationTitle, const QStringList &pluginFolders, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::AboutDialog)
    , m_pluginFolders(pluginFolders)
{
    // Registered before the form and the licence page, whose qrc: address resolves only once its
    // bundle is known.
    orvane::initResources();
    registerAboutBundle();
    m_ui->setupUi(this);

    setWindowTitle(tr("About %1").arg(applicationTitle));
    // The date and time are those of compiling this source file, so a build that does not
    // recompile it keeps the old ones.
    m_ui->label->setText(aboutText(applicationTitle, QCoreApplication::applicationVersion(),
                                   QStringLiteral(__DATE__), QStringLiteral(__TIME__),
                                   QStringLiteral(ORVANE_BUILD_ID).toLower(), QStringLiteral(ORVANE_SOURCE_URL)));
    m_ui->label->setOpenExternalLinks(true);
    m_ui->textBrowser->setSource(QUrl(QStringLiteral("qrc:/resources/licence.html")));

    // After the dialog is shown: loading plug-ins can take a while.
    QTimer::singleShot(0, this, &AboutDialog::loadPlugins);
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::aboutText(const QString &applicationTitle, const QString &version, const QString &buildDate,
                               const QString &buildTime, const QString &revision, const QString &revisionUrl)
{
    // arg() fills the lowest-numbered markers first: %6 takes the date, %7 the time. Translations
    // may move the markers but must keep their numbers.
    const QString buildLine = tr("Built on %6 at %7").arg(buildDate, buildTime);
    QString text = QStringLiteral("<center><img src=\":/icons/orvane.png\">")
        + QStringLiteral("<h1>%1</h1>").arg(applicationTitle.toHtmlEscaped())
        + QStringLiteral("<p>") + version.toHtmlEscaped()
        + QStringLiteral("<p>") + buildLine.toHtmlEscaped();
    if (!revision.isEmpty()) {
        // Only ten digits are shown; the link below gets the whole revision.
        const QString shortRevision = revision.left(10).toHtmlEscaped();
        QString revisionLine = tr("From commit") + QLatin1Char(' ');
        if (revisionUrl.isEmpty()) {
            revisionLine += shortRevision;
        } else {
            const QString target = revisionUrl.contains(QLatin1String("%1")) ? revisionUrl.arg(revision) : revisionUrl;
            // Both values go in with one arg() call, so a "%2F" inside the address is not taken
            // for the second marker.
            revisionLine += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shortRevision);
        }
        text += QStringLiteral("<p>") + revisionLine;
    }
    return text + QStringLiteral("</center>");
}

void AboutDialog::loadPlugins()
{
    loadPluginsFrom(m_pluginFolders);
}

void AboutDialog::loadPluginsFrom(const QStringList &directories)
{
    for (const QString &directory : directories) {
        // A folder that does not exist gives an empty list and is passed over.
        const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            // Never unloaded: the main window holds the same plug-ins' objects.
            QPluginLoader loader(file.absoluteFilePath());
            QObject *instance = loader.instance();
            if (!instance) {
                qWarning().noquote() << "Failed to load plugin:" << file.fileName();
                continue;
            }
            // The plug-in's own JSON sits under "MetaData", beside entries Qt adds itself.
            addPlugin(instance, loader.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap());
        }
    }
}

bool AboutDialog::addPlugin(QObject *instance, const QVariantMap &metaData)
{
    if (!qobject_cast<DocumentInterface *>(instance))
        return false;

    const QString name = metaData.value(QStringLiteral("name")).toString();
    const QString version = metaData.value(QStringLiteral("version")).toString();
    const QStringList keys = metaData.value(QStringLiteral("keys")).toStringList();
    const QStringList texts = metaData.value(QStringLiteral("texts")).toStringList();

    auto *item = new QTreeWidgetItem(m_ui->treeWidget, QStringList(QStringLiteral("%1 (%2)").arg(name, version)));
    for (int i = 0; i < keys.size(); ++i) {
        // Keys without a text get a made-up one: name "N", keys a and b and the single text "A"
        // give "A" and "N (b)". Surplus texts are ignored.
        const QString text = i < texts.size() ? texts.at(i) : QStringLiteral("%1 (%2)").arg(name, keys.at(i));
        new QTreeWidgetItem(item, QStringList(text));
    }
    return true;
}
