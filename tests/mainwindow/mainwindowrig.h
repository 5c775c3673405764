#pragma once

// The surroundings a main window expects from the application, without the application: a
// throw-away home, an AppCore facade with a stand-in controller, the embedded resources, and
// the broker type each test asks for. Windows made here are registered with the facade as
// the controller would, and deleted with the rig.

#include <QtTest>

#include <QAction>
#include <QDialogButtonBox>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <memory>

#include "app/facade/appcore.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "mainwindow/orvanemainwindow.h"
#include "mainwindow/orvanemainwindowform.h"
#include "resources/resources.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/sessioncapabilities.h"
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
        feeds.reset();
        clock.reset();
        AppCore::setBrokerType(BrokerType::Unset);
        AppCore::setCapabilities({});
    }

    // The process clock for windows made after this; it outlives them.
    DrivenClock &useClock(const QDateTime &start = QDateTime())
    {
        clock = std::make_unique<DrivenClock>(start);
        return *clock;
    }

    // Charts of windows made after this ask the rig's fake feed ("GDAX") for their bars.
    streamtest::CandleStreamRig &useFeed()
    {
        if (!feeds) {
            feeds = std::make_unique<streamtest::CandleStreamRig>();
            feeds->mediator.setDefaultDataFeed(fx::DataFeed("GDAX"));
            core->setMediators(&feeds->mediator, nullptr, nullptr);
        }
        return *feeds;
    }

    // Answers every chart's open history request on the rig's feed with 300 five-minute bars.
    void answerCharts()
    {
        streamtest::CandleStreamRig &rig = useFeed();
        streamtest::spin();
        for (const QString &id : rig.feed.pendingRequestIds())
            rig.feed.finishRequest(id, streamtest::makeBars(streamtest::kBase - 300 * streamtest::kM5, 300, streamtest::kM5));
        streamtest::spin();
    }

    OrvaneMainWindow *createWindow(BrokerType type, bool registered = true)
    {
        AppCore::setBrokerType(type);
        // What the type's session answers, as the root sets it; a type whose build has no
        // session of its own here answers nothing.
        AppCore::setCapabilities(type == BrokerType::Crypto ? sessiontest::cryptoCapabilities()
                                 : type == BrokerType::Fxcm ? sessiontest::brokerCapabilities()
                                                            : cxdata::BrokerCapabilities());
        auto *window = new OrvaneMainWindow(broker);
        if (registered)
            core->addMainWindow(window);
        windows << window;
        return window;
    }

    TestHome home;
    // The broker facade windows made after this are given; none unless a test sets one.
    QForexConnect *broker = nullptr;
    QObject controller;
    AppCore *core = nullptr;
    QList<QPointer<OrvaneMainWindow>> windows;
    std::unique_ptr<streamtest::CandleStreamRig> feeds;
    std::unique_ptr<DrivenClock> clock;
};

// The charts of a window's workspace, in the order of its panes.
inline QList<QTAChartChart *> charts(OrvaneMainWindow *window)
{
    QList<QTAChartChart *> result;
    for (WorkspacePane *pane : window->workspaceWidget()->panes()) {
        if (auto *chart = qobject_cast<QTAChartChart *>(pane->widget()))
            result << chart;
    }
    return result;
}

// Adds the TA-Lib function to the window's active chart as a user does: its entry in the
// Studies menu, then OK in the parameter dialog with the default parameters. False when the
// entry or the dialog is missing.
inline bool addStudyFromMenu(OrvaneMainWindow *window, const QString &function)
{
    QAction *entry = nullptr;
    for (QAction *group : window->form()->menuIndicators->actions()) {
        for (QAction *action : group->menu() ? group->menu()->actions() : QList<QAction *>()) {
            if (action->data().toString() == function)
                entry = action;
        }
    }
    if (!entry)
        return false;
    entry->trigger();
    auto *dialog = window->findChild<IndicatorParameterDialog *>();
    if (!dialog)
        return false;
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    return true;
}

// A menu text without the Alt-key accelerators the window gives its menus ("&&" stays "&").
inline QString plainText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    result.remove(QLatin1Char('&'));
    result.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return result;
}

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
