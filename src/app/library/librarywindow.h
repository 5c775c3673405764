#pragma once

// The user's content library: one page per kind of content (watch lists, templates, studies,
// scripts, level and style presets), each listing its folder below the configuration folder.

#include <QMainWindow>
#include <QString>

#include <memory>

#include "app/facade/appservices.h"

class ManageFolderDialog;

namespace Ui {
class LibraryWindow;
}

class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The folders are those of the services' configuration folder.
    explicit LibraryWindow(const AppServices &services, QWidget *parent = nullptr);
    ~LibraryWindow() override;

    // The pages in the order of the list.
    int pageCount() const;
    ManageFolderDialog *page(int index) const;

private slots:
    void on_actionCustomIndicatorInstall_triggered();
    void on_actionInstall_Script_triggered();
    void on_actionInstall_Template_triggered();
    void on_actionInstallWatchlist_triggered();
    // "Library - <page title>".
    void setWindowTitle(QString title);

private:
    std::unique_ptr<Ui::LibraryWindow> m_ui;
    AppServices m_services;
};
