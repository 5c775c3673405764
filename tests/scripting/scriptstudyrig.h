#pragma once

// What the tests of script studies on a pane share: a configuration folder of the test's run,
// whose "config.ini" holds the scripting settings a test sets (and whose log a test may
// record), a chart's bars, and a study made with nothing run yet.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "app/facade/appservices.h"
#include "marketdata/tacandles.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/studyhost/studyhost.h"
#include "studies/indicatorattributes.h"

class QForexConnect;

namespace studyrig {

using Study = std::unique_ptr<ScriptIndicatorPlot>;

inline AppServices &studyServices()
{
    static QTemporaryDir folder;
    static AppServices services = [] {
        AppServices made;
        made.settingsFolder = folder.path();
        return made;
    }();
    return services;
}

// Closes rising by one from 101, one bar a minute.
inline TACandles bars(int count)
{
    TACandles candles;
    for (int i = 0; i < count; ++i) {
        const double close = 100.0 + i;
        candles.append(TACandle{close - 0.5, close + 1.0, close - 1.0, close, 10.0 * i, 0.0, 1.6e12 + i * 60000.0});
    }
    return candles;
}

// The tests' own host of studies, as a main window has one for its charts.
inline StudyHost *studyHost()
{
    static QPointer<StudyHost> host;
    if (!host)
        host = new StudyHost(QCoreApplication::instance());
    return host;
}

// Spins until the study's load is over (described, stopped or failed), within what the host
// gives a load and a reading of its file.
inline bool waitForLoad(ScriptIndicatorPlot *study, int timeoutMs = 30000)
{
    QElapsedTimer waited;
    waited.start();
    while (study->isLoading() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return !study->isLoading();
}

// A study placed as the caller says, loaded: the pane never waits for its load, a test of
// what the load made does.
inline Study studyOf(const QString &path, const QString &program = QString(),
                     cxta::IndicatorAttributes *attributes = nullptr, QForexConnect *broker = nullptr,
                     StudyPlacement placement = StudyPlacement::Pane)
{
    Study study = std::make_unique<ScriptIndicatorPlot>(studyServices(), studyHost(), path, program,
                                                        attributes ? attributes : new cxta::IndicatorAttributes,
                                                        broker, placement);
    waitForLoad(study.get());
    // The recalculation the attributes queue finds no bars yet: out of the way now, so each
    // test decides the runs.
    QCoreApplication::sendPostedEvents(study.get(), QEvent::MetaCall);
    return study;
}

} // namespace studyrig
