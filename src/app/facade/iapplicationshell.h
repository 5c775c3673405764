#pragma once

// What a main window and the options dialog ask of the application as a whole, beyond the
// services a window uses on its own: the notification flag, the colour scheme every chart
// shares, one more main window, and the list of main windows. They reach it through the
// AppServices they are handed, so a test gives them a small fake (or none) instead of a
// facade and its process-wide values. The composition root's facade implements it over its
// own state; AppCore's statics of the same names stay for the root. A QObject only for
// themeChanged(), which a new chart connects to.

#include <QList>
#include <QObject>

class ChartColorScheme;
class QMainWindow;

class IApplicationShell : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether sounds and alerts are played; the options dialog and the window's settings
    // read and set it.
    virtual bool notificationsEnabled() const = 0;
    virtual void setNotificationsEnabled(bool enabled) = 0;
    // Makes scheme the application's and, when it differs, emits themeChanged(); returns
    // whether it did.
    virtual bool changeTheme(const ChartColorScheme &scheme) = 0;
    // Asks for one more main window; the window asking finishes its own action first.
    virtual void requestNewMainWindow() = 0;
    // The live main windows, newest first.
    virtual QList<QMainWindow *> mainWindows() const = 0;

signals:
    // The colour scheme changed (see changeTheme); charts repaint in it.
    void themeChanged();
};
