#pragma once

// The file behind a script editor (the trading script console, the study editor): its path,
// reading and writing it, and following it on disk.
//
// Script files are UTF-8 whatever the system's locale, and line ends read as "\n" whichever
// system wrote them. Saving replaces the file whole only once it is written (QSaveFile), so a
// failed write keeps the old file, the path and the title. The file is watched while it has a
// path: a change on disk by someone else is announced with the new text; a change notice for
// the bytes this object itself last read or wrote is not, so an editor's own save does not
// reload it (and lose its cursor and undo).

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QWidget;

class ScriptFile : public QObject
{
    Q_OBJECT

public:
    explicit ScriptFile(QObject *parent = nullptr);

    QString path() const { return m_path; }
    // The text last read, written or found on disk at the path.
    QString text() const;
    // An editor's window title: name, then " [" file name "]" while there is a path.
    QString title(const QString &name) const;
    // Follows another path (none: empty); the file is not read.
    void setPath(const QString &path);

    // Reads the file (text() has it); false when it cannot be read. On success the file
    // becomes this object's path.
    bool read(const QString &path);
    // Writes text and one line end; a name without suffix gets ".js". On success the file
    // becomes this object's path.
    bool write(QString path, const QString &text);

    // The open and save dialogs of script files in the folder: a chosen path, or empty.
    static QString askOpenPath(QWidget *parent, const QString &folder);
    static QString askSavePath(QWidget *parent, const QString &folder);

signals:
    // The followed file was changed on disk by someone else; text() is its new content.
    void changedOnDisk();

private slots:
    void onFileChanged();

private:
    QString m_path;
    QByteArray m_content; // what this object last read or wrote at the path
    QFileSystemWatcher *m_watcher = nullptr;
};
