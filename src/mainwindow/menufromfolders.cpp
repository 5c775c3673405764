/*
 * Turns the files of a list of folders into menu entries that carry their file's path to one
 * common slot.
 */
#include "mainwindow/menufromfolders.h"

#include <QAction>
#include <QDir>
#include <QMenu>

QFileInfoList sortedFolderFiles(const QString &folder, const QStringList &nameFilters)
{
    return QDir(folder).entryInfoList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// "R&D" becomes "R&&D", which the menu shows as "R&D".
QString literalMenuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void populateMenuFromFolders(QMenu *menu, const QStringList &folders, const QStringList &nameFilters,
                             QObject *receiver, const char *slot)
{
    if (!menu)
        return;
    for (const QString &folder : folders) {
        for (const QFileInfo &file : sortedFolderFiles(folder, nameFilters)) {
            QAction *action = menu->addAction(literalMenuText(file.fileName().section(QLatin1Char('.'), 0, 0)));
            // The slot gets no argument, so it finds the file through the data of the action that
            // sent the signal.
            action->setData(file.absoluteFilePath());
            if (receiver && slot)
                QObject::connect(action, SIGNAL(triggered()), receiver, slot);
        }
    }
}
