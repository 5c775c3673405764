#pragma once

// Installing a file into one of the user's content folders: the user picks the file and it
// is copied into the folder under its own name, never over a file already there.

#include <QString>

struct AppServices;
class QWidget;

// Into the folders of the services' configuration folder.
void installCustomIndicator(const AppServices &services, QWidget *parent);
void installScript(const AppServices &services, QWidget *parent);
void installTemplate(const AppServices &services, QWidget *parent);
void installWatchlist(const AppServices &services, QWidget *parent);

// The copy behind the install operations, once the file is chosen: true when the file was
// copied into destinationFolder; false when it does not exist, a file of that name is
// already there or the copy failed.
bool installContentFile(const QString &filePath, const QString &destinationFolder);
