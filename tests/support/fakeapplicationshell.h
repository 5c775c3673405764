#pragma once

// The application as a main window or the options dialog sees it, for their tests: it keeps the
// notification flag and the colour scheme, lists the windows a test adds and counts the
// requests for a new window, so a test reads what a window asked of the application without a
// facade and its process-wide values.

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "app/facade/iapplicationshell.h"
#include "core/chartcolorscheme.h"

class FakeApplicationShell : public IApplicationShell
{
public:
    bool notificationsEnabled() const override { return notifications; }
    void setNotificationsEnabled(bool enabled) override { notifications = enabled; }

    bool changeTheme(const ChartColorScheme &next) override
    {
        if (next == scheme)
            return false;
        scheme = next;
        emit themeChanged();
        return true;
    }

    void requestNewMainWindow() override { ++newWindowRequests; }

    QList<QMainWindow *> mainWindows() const override
    {
        QList<QMainWindow *> live;
        for (const QPointer<QMainWindow> &window : windows) {
            if (window)
                live << window.data();
        }
        return live;
    }

    // Newest first, as the application lists them.
    void addMainWindow(QMainWindow *window) { windows.prepend(window); }

    bool notifications = true;
    ChartColorScheme scheme;
    int newWindowRequests = 0;
    QList<QPointer<QMainWindow>> windows;
};
