#pragma once

// The surroundings a main window expects from the application, without the application: a
// throw-away home, the embedded resources, and the services each window is handed: the rig's
// configuration folder, the capabilities of the broker type each test asks for, the rig's
// feed and a fake shell. Windows made here are listed by the shell as the application would,
// and deleted with the rig.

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

#include "app/facade/appservices.h"
#include "app/facade/brokertype.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "chart/qtachartchart.h"
#include "mainwindow/orvanemainwindow.h"
#include "mainwindow/orvanemainwindowform.h"
#include "resources/resources.h"
#include "studies/talib/indicatorparameterdialog.h"
#include "support/candlestreamrig.h"
#include "support/drivenclock.h"
#include "support/fakeapplicationshell.h"
#include "support/sessioncapabilities.h"
#include "support/testhome.h"

namespace mainwindowtest {

class MainWindowRig
{
public:
    MainWindowRig() { orvane::initResources(); }

    ~MainWindowRig()
    {
        for (const QPointer<OrvaneMainWindow> &window : qAsConst(windows))
            delete window.data();
        feeds.reset();
        clock.reset();
    }

    // The rig's configuration folder, whose folders and files the windows' services name.
    AppServices folders() const
    {
        AppServices services;
        services.settingsFolder = home.configPath() + QStringLiteral("/orvane");
        return services;
    }

    // What a window of the broker type is handed: the session's capabilities as the root asks
    // them (a type whose build has no session of its own here answers nothing), the rig's
    // folder, feed and shell, and the shell's colour scheme.
    AppServices services(BrokerType type = BrokerType::Crypto)
    {
        AppServices services = folders();
        services.capabilities = type == BrokerType::Crypto ? sessiontest::cryptoCapabilities()
                                : type == BrokerType::Fxcm ? sessiontest::brokerCapabilities()
                                                           : cxdata::BrokerCapabilities();
        services.settings = settings;
        services.log = log;
        services.widgetFactory = widgetFactory;
        services.priceAlerts = priceAlerts;
        services.priceHistory = feeds ? &feeds->mediator : nullptr;
        FakeApplicationShell *fake = &shell;
        services.shell = fake;
        services.colorScheme = [fake] { return fake->scheme; };
        return services;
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
        auto *window = new OrvaneMainWindow(services(type), broker);
        if (registered)
            shell.addMainWindow(window);
        windows << window;
        return window;
    }

    TestHome home;
    // The broker facade windows made after this are given; none unless a test sets one.
    QForexConnect *broker = nullptr;
    // The settings, widget factory and price alerts windows made after this are handed; none
    // unless a test sets them.
    OrvaneSettings *settings = nullptr;
    // The log windows made after this write to from the start; none unless a test sets one.
    QSharedPointer<kestal::Log> log;
    BrokerWidgetFactoryPtr widgetFactory;
    QAbstractItemModel *priceAlerts = nullptr;
    FakeApplicationShell shell;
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
