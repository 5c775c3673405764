#pragma once

// The surroundings a main window expects from the application, without the application: a
// throw-away home, an AppCore facade with a stand-in controller, the embedded resources, and
// the broker type each test asks for. Windows made here are registered with the facade as
// the controller would, and deleted with the rig.

#include <QtTest>

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "app/facade/appcore.h"
#include "mainwindow/orvanemainwindow.h"
#include "resources/resources.h"
#include "support/testhome.h"

namespace mainwindowtest {

class MainWindowRig
{
public:
    MainWindowRig()
    {
        orvane::initResources();
        AppCore::setSettingsPath(home.configPath() + QStringLiteral("/orvane"));
        core = new AppCore(&controller);
    }

    ~MainWindowRig()
    {
        for (const QPointer<OrvaneMainWindow> &window : qAsConst(windows))
            delete window.data();
        delete core;
        AppCore::setBrokerType(BrokerType::Unset);
    }

    OrvaneMainWindow *createWindow(BrokerType type, bool registered = true)
    {
        AppCore::setBrokerType(type);
        auto *window = new OrvaneMainWindow(nullptr);
        if (registered)
            core->addMainWindow(window);
        windows << window;
        return window;
    }

    TestHome home;
    QObject controller;
    AppCore *core = nullptr;
    QList<QPointer<OrvaneMainWindow>> windows;
};

// Collects Qt's warnings about connections that could not be made while it lives.
class ConnectionWarnings
{
public:
    ConnectionWarnings()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&ConnectionWarnings::handle);
        s_previous = m_previous;
    }
    ~ConnectionWarnings() { qInstallMessageHandler(m_previous); }

    QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("No such signal")) || message.contains(QLatin1String("No such slot"))
            || message.contains(QLatin1String("No matching signal")))
            s_messages << message;
        if (s_previous)
            s_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace mainwindowtest
