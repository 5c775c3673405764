// A script study file, which users install from others: the input is the ".js" file. It is
// loaded as a study, recalculated over a few bars and read by the study dialog, as choosing it
// from the custom studies menu and adding it to a chart does. Every run of its code has a
// short time limit, so an endless script costs a fraction of a second.
// Promises: the study has one curve per entry of its "curves" and no curve holds more values
// than there are places for them on the chart; the dialog lists one row per parameter and
// hands back the attributes it was given.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>

#include <functional>
#include <memory>

#include "app/facade/appservices.h"
#include "fuzzcheck.h"
#include "marketdata/tacandles.h"
#include "plot/plotcurve.h"
#include "scripting/scriptindicatordialog.h"
#include "scripting/scriptindicatorplot.h"
#include "scripting/scriptoptinputmodel.h"
#include "scripting/studyfiletext.h"
#include "scripting/studyhost/studyhost.h"
#include "studies/indicatorattributes.h"

namespace {

constexpr int kBars = 30;

TACandles walk()
{
    TACandles bars;
    for (int i = 0; i < kBars; ++i) {
        const double close = 50.0 + (i % 7) - 3.0;
        bars.append(TACandle{close, close + 1.0, close - 1.0, close, 100.0, 0.0, 1.6e12 + i * 60000.0});
    }
    return bars;
}

// Spins the event loop until ready, at most what a host is given for a load and a reading.
bool waitUntil(const std::function<bool()> &ready)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The default configuration folder, with a short time limit.
    static const AppServices services = [] {
        AppServices limited;
        QSettings(limited.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("scripting/timeLimitSeconds"), 0.2);
        return limited;
    }();
    const QString path = orvaneFuzzScratchFolder() + QStringLiteral("/study.js");
    {
        QFile file(path);
        ORVANE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ORVANE_FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    // The pane and the dialog read and load in a host of their own; neither waits for it, so
    // the harness waits for their answers here, within what the host is given.
    static StudyHost *host = new StudyHost(QCoreApplication::instance());
    auto study = std::make_unique<ScriptIndicatorPlot>(services, host, path, QString(), new cxta::IndicatorAttributes,
                                                       nullptr);
    ORVANE_FUZZ_CHECK(waitUntil([&study] { return !study->isLoading(); }));
    ORVANE_FUZZ_CHECK(study->isStopped() || study->curves().size() == study->curveCount());
    study->setSamples(walk());
    ORVANE_FUZZ_CHECK(study->updateAll());
    ORVANE_FUZZ_CHECK(study->updateAll());
    const int places = kBars + qMax(0, study->barsOffset());
    for (QwtPlotItem *item : study->curves())
        ORVANE_FUZZ_CHECK(int(static_cast<PlotCurve *>(item)->dataSize()) <= places);
    ORVANE_FUZZ_CHECK(study->syncAttributes() != nullptr);
    study.reset();

    ScriptIndicatorDialog dialog(services, host, readStudyFileText(path).text, path);
    ORVANE_FUZZ_CHECK(waitUntil([&dialog] { return !dialog.isReading(); }));
    ORVANE_FUZZ_CHECK(dialog.optInputModel()->rowCount() == qMax(0, dialog.parameterCount()));
    cxta::IndicatorAttributes attributes;
    dialog.setAttributes(&attributes);
    ORVANE_FUZZ_CHECK(dialog.updatedAttributes() == &attributes);
    return 0;
}
