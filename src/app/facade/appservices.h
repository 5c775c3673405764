#pragma once

// The long-lived services a window or a study uses, handed to it in its constructor so that
// a reader sees there what a class depends on and a test builds it with the services its case
// needs instead of setting process-wide values. The composition root wires the services into
// the AppCore facade; AppCore::services() gathers them into one of these for the windows the
// root builds, which hand theirs on. Plain pointers: the services outlive every
// window, and a missing one reads as null (an empty capability set, no log).

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/chartcolorscheme.h"
#include "marketdata/brokercapabilities.h"
#include "marketdata/ibrokerwidgetfactory.h"

class ApplicationActions;
class CandleStream;
class IApplicationShell;
class ITradingSession;
class NetworkAccessManager;
class OrvaneSettings;
class QAbstractItemModel;
class QObject;

namespace kestal {
class Log;
} // namespace kestal

namespace cxdata {
namespace marketdata {
class PriceHistoryMediator;
} // namespace marketdata
namespace trading {
class OrdersMediator;
class PositionsMediator;
} // namespace trading
} // namespace cxdata

struct AppServices
{
    // The per-user configuration folder; empty means the platform's per-user folder of the
    // application, the one the program uses when no folder is given.
    QString settingsFolder;
    OrvaneSettings *settings = nullptr;
    // What the program's session can do (set once, before any window exists).
    cxdata::BrokerCapabilities capabilities;
    // The application as a whole: notification flag, theme change, new main window, the list
    // of main windows (null where a test needs none of them).
    IApplicationShell *shell = nullptr;
    // The session of the broker the build serves.
    ITradingSession *session = nullptr;
    cxdata::marketdata::PriceHistoryMediator *priceHistory = nullptr;
    cxdata::trading::OrdersMediator *orders = nullptr;
    cxdata::trading::PositionsMediator *positions = nullptr;
    BrokerWidgetFactoryPtr widgetFactory;
    // The price alerts (a PriceAlertModel; its library casts it back).
    QAbstractItemModel *priceAlerts = nullptr;
    QSharedPointer<kestal::Log> log;
    // The manager shared by plain HTTP users (news feeds, account statements).
    NetworkAccessManager *network = nullptr;
    ApplicationActions *actions = nullptr;
    // The application-wide colour scheme as it is now (it changes with the theme); empty
    // reads as the default scheme.
    std::function<ChartColorScheme()> colorScheme;

    // Folders below settingsFolder, joined with "/" and created when missing; settingsFile
    // also creates an empty file, and an empty file name gives "config.ini".
    QString settingsPath(const QString &subfolder = QString()) const;
    QString settingsFile(const QString &fileName = QString(), const QString &subfolder = QString()) const;
    // The platform's download location, else home's "Downloads" when it exists, else home:
    // the platform's, the same for every set of services.
    static QString downloadsLocation();
    // The folders of one kind of content ("scripts", "indicators", "templates"): the user's
    // own below settingsFolder, then those installed with Qt and beside the program.
    QStringList contentFolders(const QString &name) const;
    // The plugin folder beside the program, when there is one.
    static QStringList pluginFolders();
    ChartColorScheme currentColorScheme() const;
    // A chart's candle stream on the price history mediator, with the bar counts per interval
    // unit of the settings (read at every reload, so a change in the options reaches open
    // charts with their next reload); owned by parent.
    CandleStream *createCandleStream(QObject *parent) const;
};
