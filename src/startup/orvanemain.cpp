#include "startup/orvanemain.h"

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

#include "app/crash/crashexceptionhandler.h"
#include "app/crash/crashreporterdialog.h"
#include "app/crash/crashreporting.h"
#include "app/crash/crashreportsender.h"
#include "app/facade/appcore.h"
#include "app/security/credentialcipher.h"
#include "app/style/darkgraystyle.h"
#include "core/descriptorlimit.h"
#include "core/localzone.h"
#include "core/urlsetting.h"
#include "exchanges/clients/rp/rpclient.h"
#include "mainwindow/orvanemainwindow.h"
#include "marketdata/ibrokerwidgetfactory.h"
#include "marketdata/marketdatametatypes.h"
#include "resources/resources.h"
#include "startup/orvaneapplication.h"
#include "startup/terminationwatcher.h"

#ifndef ORVANE_BROKER_TYPE
#define ORVANE_BROKER_TYPE 4
#endif

namespace {

const QString kCrashReportProduct = QStringLiteral("Orvane Vexil");
const QString kCrashReportVersion = QStringLiteral("6.0.16");

bool isCrashReportCommandLine(int argc, char *argv[])
{
    return argc == 3 && std::strcmp(argv[1], "--minidump") == 0;
}

// Where crash reports go: "crashReports/collectorUrl" of "config.ini", an http(s) address.
// Nothing is sent while it is empty.
QUrl crashCollectorSetting()
{
    const QSettings settings(AppCore::settingsFile(), QSettings::IniFormat);
    return httpUrlSetting(settings, QStringLiteral("crashReports/collectorUrl"));
}

int runEventLoop()
{
    if (const AppCore::EventLoopHook hook = AppCore::eventLoopHook())
        hook();
    return QApplication::exec();
}

int runCrashReporter(const char *dumpPath)
{
    CrashReportSender::setCrashCollectorUrl(crashCollectorSetting());
    CrashReporterDialog dialog(kCrashReportProduct, kCrashReportVersion, crashReportBuildId(),
                               QString::fromUtf8(dumpPath));
    dialog.show();
    return runEventLoop();
}

// The crash handler is handed to the caller, which keeps it installed until the controller
// and the application object are gone.
int runProgram(OrvaneApplication &controller, std::unique_ptr<CrashExceptionHandler> &crashHandler, int brokerType)
{
    OrvaneApplication::setBrokerType(brokerType);
    crashHandler = std::make_unique<CrashExceptionHandler>();

    controller.initialize();
    OrvaneMainWindow *window = controller.createOrvaneMainWindow();

    if (AppCore::brokerType() == BrokerType::Crypto && controller.rpClient()) {
        const cxdata::session::SessionState state = controller.rpClient()->sessionStatus();
        if (state != cxdata::session::SessionState::Connected
            && state != cxdata::session::SessionState::Connecting) {
            if (BrokerWidgetFactoryPtr factory = controller.brokerWidgetFactory())
                factory->showLoginDialog(window);
        }
    }
    return runEventLoop();
}

} // namespace

int orvaneMain(int argc, char *argv[])
{
    return orvaneMain(argc, argv, ORVANE_BROKER_TYPE);
}

int orvaneMain(int argc, char *argv[], int brokerType)
{
    cxdata::pinLocalTimeZone();
    // A desktop session often starts programs at a soft limit of 1,024 descriptors; the web
    // API's clients, the feeds' sockets and the files all draw on it.
    cxdata::raiseOpenFileLimit();
    try {
        initCryptoLibrary();
    } catch (const std::exception &error) {
        std::cerr << error.what() << "\n";
    }

    orvane::initResources();

    // Adopted by the application object when it is created.
    QApplication::setStyle(new DarkGrayStyle(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    cxdata::registerMarketDataMetaTypes();

    TerminationWatcher terminationWatcher;

    std::unique_ptr<CrashExceptionHandler> crashHandler;
    int result = 0;
    {
        OrvaneApplication controller;
        if (isCrashReportCommandLine(argc, argv))
            result = runCrashReporter(argv[2]);
        else
            result = runProgram(controller, crashHandler, brokerType);
    }
    return result;
}
