#pragma once

// The demo broker as shipped (the file beside the program), moved to a fixed moment on a
// Tuesday so that the walk and every test on it are the same each run.

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include "broker/session/qforexconnect.h"

#include "platform/forexconnect/demobroker.h"

#include "support/testpaths.h"

inline o2gstandin::DemoSettings shippedDemoSettings()
{
    QFile file(testsupport::pathFromEnvironment("ORVANE_DEMO_BROKER_FILE"));
    o2gstandin::DemoSettings settings;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !o2gstandin::parseDemoSettings(file.readAll(), &settings, &error))
        qFatal("demo broker file: %s", qPrintable(error));
    settings.startMs = QDateTime(QDate(2024, 7, 2), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    return settings;
}

// Logs a facade made on a demo broker in as "demo" on the connection "Demo" and waits until its
// tables are loaded.
inline bool logInToDemo(QForexConnect &facade)
{
    QSignalSpy loaded(&facade, &QForexConnect::tablesLoaded);
    facade.setUsername(QStringLiteral("demo"));
    facade.setConnection(QStringLiteral("Demo"));
    facade.login();
    return !loaded.isEmpty() || loaded.wait(10000);
}
