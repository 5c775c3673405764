/*
 * Keeps a script's path, its last known bytes and a file watch in step. Reading and writing both
 * end by setting the path and then storing the content. A notice from the watcher leads to a fresh
 * read, which is compared with the stored bytes and announced only when the text differs. The
 * dialogs merely return a path, which the caller passes on to read or write.
 */
#include "scripting/scriptfile.h"

#include "scripting/studyfiletext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>

namespace {

const char *const Filter = QT_TRANSLATE_NOOP("ScriptFile", "JavaScript Document (*.js)");

QString scriptText(const QByteArray &content)
{
    return QString::fromUtf8(content).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The context must stay the same "ScriptFile" that the QT_TRANSLATE_NOOP marks name, or the lookup
// finds no translation and returns the English text.
QString translated(const char *text)
{
    return QCoreApplication::translate("ScriptFile", text);
}

} // namespace

ScriptFile::ScriptFile(QObject *parent) : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ScriptFile::onFileChanged);
}

void ScriptFile::setPath(const QString &path)
{
    if (!m_path.isEmpty())
        m_watcher->removePath(m_path);
    if (!path.isEmpty())
        m_watcher->addPath(path);
    // The stored bytes belong to the old path, so they go when it changes. That is why read and
    // write store m_content after calling this.
    if (path != m_path)
        m_content.clear();
    m_path = path;
}

QString ScriptFile::text() const
{
    return scriptText(m_content);
}

QString ScriptFile::title(const QString &name) const
{
    return m_path.isEmpty() ? name : QStringLiteral("%1 [%2]").arg(name, QFileInfo(m_path).fileName());
}

bool ScriptFile::read(const QString &path)
{
    // Checked first: a pipe, a device or a file far larger than any script is not read.
    const StudyFileText read = readStudyFileText(path);
    if (!read.isRead())
        return false;
    const QByteArray content = read.text.toUtf8();
    setPath(path);
    m_content = content;
    return true;
}

bool ScriptFile::write(QString path, const QString &text)
{
    // "rsi" becomes "rsi.js", while "rsi.v2" already has the suffix "v2" and stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".js");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray content = (text + QLatin1Char('\n')).toUtf8();
    file.write(content);
    // commit also fails when an earlier write to the file did, so this one test covers both.
    if (!file.commit())
        return false;
    // The new file replaced the watched one: watch it afresh.
    setPath(QString());
    setPath(path);
    m_content = content;
    return true;
}

QString ScriptFile::askOpenPath(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, translated(QT_TRANSLATE_NOOP("ScriptFile", "Open JavaScript Document")),
                                        folder, translated(Filter));
}

QString ScriptFile::askSavePath(QWidget *parent, const QString &folder)
{
    return QFileDialog::getSaveFileName(parent, translated(QT_TRANSLATE_NOOP("ScriptFile", "Save JavaScript Document")),
                                        folder, translated(Filter));
}

void ScriptFile::onFileChanged()
{
    if (m_path.isEmpty())
        return;
    // A file replaced by renaming drops out of the watch; keep following the path.
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    const StudyFileText read = readStudyFileText(m_path);
    if (!read.isRead())
        return;
    const QByteArray content = read.text.toUtf8();
    // Both sides have their line ends evened out first: a text-mode save may put "\r\n" on disk
    // where m_content holds "\n", and that alone is no change.
    if (scriptText(content) == scriptText(m_content))
        return;
    m_content = content;
    emit changedOnDisk();
}
