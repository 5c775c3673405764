#pragma once

// Writing a workspace folder so that a save never loses documents. The documents are written
// into ".tmp" first; only when every one of them is there does the previous generation go to
// "backup" and the new one take its place. The previous generation is copied, not moved, so
// that at every moment one complete set exists: the old one in the workspace folder until
// the copies are done, then the old one in "backup" until the new one is in place. A step
// that fails puts the old generation back from "backup".
//
// The file operations go through WorkspaceFileOps, which tests replace to fail or stop a save
// at any step. Workspace names are checked here too, before anything joins them into a path.

#include <QString>
#include <QStringList>

// The results of a workspace save.
enum class WorkspaceSaveResult : int {
    Saved = 0,
    // No folder to write to (no active workspace, or the named folder does not exist or is
    // not writable); nothing was written.
    NoTarget = 1,
    // A document or a step of the save failed, or the name was refused; the previous files
    // stay in the workspace folder (or, when putting them back failed too, in "backup").
    Failed = 2,
};

class WorkspaceFileOps
{
public:
    virtual ~WorkspaceFileOps();

    virtual bool removeFile(const QString &path);
    virtual bool makeDir(const QString &path);
    // Replaces nothing: the target must not exist.
    virtual bool copyFile(const QString &from, const QString &to);
    virtual bool renameFile(const QString &from, const QString &to);
    // Removes an empty folder.
    virtual bool removeDir(const QString &path);
};

class WorkspaceStore
{
public:
    // ops is not owned; the plain file system when null.
    explicit WorkspaceStore(WorkspaceFileOps *ops = nullptr);

    static QString tempFolder(const QString &workspaceFolder);
    static QString backupFolder(const QString &workspaceFolder);
    static QString screenshotName();
    // The document files a save replaces. Kinds this program does not open yet are not
    // listed: their files stay where they are.
    static QStringList documentFilters();

    // Empties ".tmp" (its files) or creates it. False, with the reason, when ".tmp" cannot be
    // used: it is not a folder, or a file in it cannot be removed.
    bool prepare(const QString &workspaceFolder, QString *errorText);

    // Moves the previous documents and screenshot to "backup" and the files named in written
    // (names inside ".tmp", the screenshot among them when it was written) into the workspace
    // folder, then removes ".tmp". Each name must be a file of ".tmp"; otherwise nothing is
    // replaced. On failure the previous generation is put back and the reason given.
    bool commit(const QString &workspaceFolder, const QStringList &written, QString *errorText);

    // Every run of \ . / : * ? " < > | [ ] becomes one "_".
    static QString sanitizeName(const QString &name);
    // A name that can only be a folder directly below the workspaces folder: not empty, not
    // "." or "..", without path separators, colons or control characters.
    static bool isValidName(const QString &name);

private:
    // The previous generation's files in the workspace folder, by name.
    QStringList previousFiles(const QString &workspaceFolder) const;
    bool emptyFolder(const QString &folder, QString *errorText);
    // Puts the backed-up files back in place of whatever the failed commit left.
    void restore(const QString &workspaceFolder, const QStringList &backedUp, const QStringList &moved);

    WorkspaceFileOps *m_ops;
};
