#pragma once

// The application-wide commands every main window puts into its menus. One object, created
// by the controller at start-up; windows fetch the actions by kind.

#include <QObject>
#include <QString>
#include <QUrl>

#include "app/facade/appservices.h"

class QAction;

class ApplicationActions : public QObject
{
    Q_OBJECT

public:
    enum ActionKind {
        Help = 1,
        ReportBug = 2,
        AboutQt = 3,
        About = 4,
        Options = 5,
        Restart = 6,
        Exit = 7,
    };

    // productName goes into the texts of About, Help and Restart. Restart emits
    // restartRequested(), which the controller answers. The links are read from the services'
    // "config.ini", and the Options dialog is handed the services.
    explicit ApplicationActions(const AppServices &services, const QString &productName, QObject *parent = nullptr);
    ~ApplicationActions() override;

    // Null for a number that names no action.
    QAction *action(int kind) const;

    // The program's display name shown by the about box; the product name until it is set.
    QString applicationTitle() const;
    void setApplicationTitle(const QString &title) { m_applicationTitle = title; }

    // The support and bug tracker pages, read from "config.ini" ("links/help",
    // "links/reportBug"); empty when not configured, and then the action is disabled.
    QUrl helpUrl() const { return m_helpUrl; }
    QUrl reportBugUrl() const { return m_reportBugUrl; }

public slots:
    // Each opens a new modeless dialog that deletes itself when closed.
    void showPreferencesDialog();
    void about();
    void help();
    void reportBug();
    // Closes every window; asks first when more than one is visible.
    void closeAllWindows();

signals:
    // The Restart action was chosen.
    void restartRequested();

private:
    AppServices m_services;
    QString m_productName;
    QString m_applicationTitle;
    QUrl m_helpUrl;
    QUrl m_reportBugUrl;
    QAction *m_about = nullptr;
    QAction *m_aboutQt = nullptr;
    QAction *m_help = nullptr;
    QAction *m_reportBug = nullptr;
    QAction *m_exit = nullptr;
    QAction *m_restart = nullptr;
    QAction *m_options = nullptr;
};
