/*
 * Rebuilds a chart's studies from a settings group and, in openChartFile, reads a whole chart file
 * around that step. Each child group is first read into a plain StoredStudy value, then handed to
 * a maker callback that builds the study on the chart. A new pane found after an "indicators"
 * entry is tagged with the entry's group name, which a later read takes off again. The functions
 * share the group stack of one QSettings object, so each beginGroup is closed by its endGroup
 * before the next entry is read.
 */
#include "chart/chartstudyrestore.h"

#include <QColor>
#include <QSettings>
#include <QtGlobal>

#include "chart/qtachartchart.h"
#include "core/inifilecheck.h"
#include "core/penbrushcheck.h"
#include "plot/ichimokustudy.h"
#include "plot/indicatorplot.h"
#include "plot/macdplot.h"
#include "plot/movingaverageplot.h"
#include "plot/relativestrengthindexplot.h"
#include "plot/stochasticoscillatorplot.h"
#include "plot/volumeindicator.h"
#include "widgets/linksymbol.h"

namespace {

// The tag sits on the study object itself, so it goes away with the pane and needs no table beside
// it.
const char *const kStudyGroupProperty = "chartFileStudyGroup";

// A key that parses completely as a base-10 integer loses its padding, so "007" becomes "7". Text
// such as "fast", or a number too large for 64 bits, fails the parse and is returned unchanged.
QString plainKey(const QString &key)
{
    bool ok = false;
    const qlonglong number = key.toLongLong(&ok, 10);
    return ok ? QString::number(number) : key;
}

QPen storedPen(QSettings &settings)
{
    QColor color(settings.value(QStringLiteral("color"), QStringLiteral("red")).toString());
    // Opacity is a key of its own that overrides the alpha of the colour. It is clamped, so 1.7
    // gives 1.0, and text that is not a number leaves the alpha as it was.
    if (settings.contains(QStringLiteral("opacity"))) {
        bool ok = false;
        const double opacity = settings.value(QStringLiteral("opacity")).toDouble(&ok);
        if (ok)
            color.setAlphaF(qBound(0.0, opacity, 1.0));
    }
    const QPen pen(color, settings.value(QStringLiteral("width"), 2).toInt(), Qt::SolidLine, Qt::SquareCap,
                   Qt::BevelJoin);
    // A width from a file a user was sent is bounded as every pen from outside is.
    QStringList mended;
    const QPen sound = cxdata::soundPen(pen, &mended);
    // The list names what soundPen replaced; settings.group() gives the full path of the open
    // groups, so the warning points to the exact pen.
    if (!mended.isEmpty()) {
        qWarning("Study pen %s: unusable %s replaced", qPrintable(settings.group()),
                 qPrintable(mended.join(QStringLiteral(", "))));
    }
    return sound;
}

// Expects the entry's group to be open and leaves it open. The bare group name is passed in
// because settings.group() would return the whole path.
StoredStudy readStudy(QSettings &settings, const QString &group)
{
    StoredStudy study;
    study.group = group;
    study.name = settings.value(QStringLiteral("name")).toString();
    study.type = settings.value(QStringLiteral("type")).toString();
    study.priceSource = settings.value(QStringLiteral("priceSource"), 0).toInt();
    study.levels = settings.value(QStringLiteral("levels")).toString();
    study.displayDigits = settings.value(QStringLiteral("displayDigits")).toString();
    study.yMax = settings.value(QStringLiteral("yMax")).toString();
    study.yMin = settings.value(QStringLiteral("yMin")).toString();
    study.barsOffset = settings.value(QStringLiteral("barsOffset"), 0).toInt();

    // Each value is looked up under the key as stored and only the appended name is made plain;
    // asking the settings for "0" would miss a value stored as "000".
    settings.beginGroup(QStringLiteral("parameters"));
    for (const QString &key : settings.childKeys())
        study.parameters.append(plainKey(key), settings.value(key));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("pens"));
    // The pens' group names are not kept, so a pen is known afterwards only by its place in this
    // list.
    for (const QString &pen : settings.childGroups()) {
        settings.beginGroup(pen);
        study.pens.append(storedPen(settings));
        settings.endGroup();
    }
    settings.endGroup();
    return study;
}

} // namespace

QVector<StoredStudy> readStoredStudies(QSettings &settings)
{
    QVector<StoredStudy> studies;
    // The list of groups is fetched once, before any of them is opened, because childGroups()
    // answers for whichever group is current.
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        studies.append(readStudy(settings, group));
        settings.endGroup();
    }
    return studies;
}

// Keys are matched exactly and with case, so "macd" makes nothing and leaves the chart as it was.
// The chart receives the study before it is returned, so the caller has nothing to attach.
IndicatorPlot *createBuiltInStudy(QTAChartChart *chart, const QString &key, ITradingSession *)
{
    if (!chart)
        return nullptr;
    IndicatorPlot *study = nullptr;
    bool overlay = false;
    if (key == QLatin1String("Volume")) {
        study = new VolumeIndicator;
    } else if (key == QLatin1String("ICHIMOKU")) {
        study = new IchimokuStudy;
        overlay = true;
    } else if (key == QLatin1String("MA")) {
        study = new MovingAveragePlot;
        overlay = true;
    } else if (key == QLatin1String("Stoch")) {
        study = new StochasticOscillatorPlot;
    } else if (key == QLatin1String("MACD")) {
        study = new MacdPlot;
    } else if (key == QLatin1String("RSI")) {
        study = new RelativeStrengthIndexPlot;
    }
    if (!study)
        return nullptr;
    // Ichimoku and the moving average go on as overlays; the other four built-in studies are added
    // through addIndicator.
    if (overlay)
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
    return study;
}

void markStudyFromChartFile(IndicatorPlot *study, const QString &group)
{
    if (study)
        study->setProperty(kStudyGroupProperty, group);
}

QString takeStudyChartFileGroup(IndicatorPlot *study)
{
    if (!study)
        return QString();
    const QString group = study->property(kStudyGroupProperty).toString();
    // Setting an invalid QVariant removes a dynamic property, so a second call returns an empty
    // string.
    study->setProperty(kStudyGroupProperty, QVariant());
    return group;
}

// Works on the group that is open now and looks at the last part of its path, so "look/indicators"
// counts as "indicators" too. An entry whose maker returns false is passed over and the loop goes
// on.
void restoreChartStudies(QSettings &settings, QTAChartChart *chart, const StudyMaker &make)
{
    if (!chart || !make)
        return;
    // Only entries of "indicators" carry drawings for the panes they make.
    const bool studyPanes = settings.group().section(QLatin1Char('/'), -1) == QLatin1String("indicators");
    for (const StoredStudy &study : readStoredStudies(settings)) {
        if (study.name.isEmpty())
            continue;
        // The maker reports only success, not which pane it made, so the pane is found by
        // comparing the chart's study panes before and after the call.
        const QVector<IndicatorPlot *> before = chart->studyPlots();
        if (!make(chart, study) || !studyPanes)
            continue;
        // The first pane that was not there before gets the tag; if none appeared, nothing is
        // marked.
        for (IndicatorPlot *pane : chart->studyPlots()) {
            if (!before.contains(pane)) {
                markStudyFromChartFile(pane, study.group);
                break;
            }
        }
    }
}

void restoreChartStudies(QSettings &settings, QTAChartChart *chart, ITradingSession *broker)
{
    restoreChartStudies(settings, chart, [broker](QTAChartChart *target, const StoredStudy &study) {
        // Type "b" is the one kind built here. Returning false makes the calling loop skip the
        // search for a new pane.
        if (study.type != QLatin1String("b")) {
            qInfo("Chart file: study \"%s\" of type \"%s\" is not restored by this build", qPrintable(study.name),
                  qPrintable(study.type.isEmpty() ? QStringLiteral("talib") : study.type));
            return false;
        }
        if (createBuiltInStudy(target, study.name, broker))
            return true;
        qInfo("Chart file: built-in study \"%s\" is not known to this build", qPrintable(study.name));
        return false;
    });
}

bool openChartFile(QSettings &settings, QTAChartChart *chart, ITradingSession *broker)
{
    // Checked before any value is read or any setter called, so a refusal leaves the chart
    // untouched.
    if (!cxdata::iniFileIsSound(settings.fileName()))
        return false;
    settings.beginGroup(QStringLiteral("chart"));
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    // Testing for an empty text covers both a missing key and one stored without a value; either
    // gives "m5".
    chart->setInterval(interval.isEmpty() ? QStringLiteral("m5") : interval);
    // Symbol and feed in one step: one set after the other would subscribe the file's symbol
    // on the chart's old feed for a moment, and that feed's socket would hear of it.
    chart->setChartSymbol(
        fx::ChartSymbol(settings.value(QStringLiteral("symbol")).toString(),
                        fx::DataFeed(settings.value(QStringLiteral("dataFeed"), QStringLiteral("FXCM")).toString())));
    chart->linkSymbol()->setChannel(settings.value(QStringLiteral("symbolLink"), 0).toInt());
    chart->setIntervalChannel(settings.value(QStringLiteral("intervalLink"), 0).toInt());
    settings.endGroup();
    // Called with the "chart" group closed again, so both chart readers start from the same level
    // of the settings as this function did.
    chart->readEarlySettings(settings);
    settings.beginGroup(QStringLiteral("indicators"));
    restoreChartStudies(settings, chart, broker);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    restoreChartStudies(settings, chart, broker);
    settings.endGroup();
    // Has to follow the two restores: the panes must exist and carry their tags before their
    // stored drawings can be matched to them.
    chart->readSettings(settings);
    return true;
}
