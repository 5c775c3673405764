#pragma once

// Recreating a chart's studies from the "indicators" or "overlays" group of a chart file or
// template. Each sub-group is one study entry; the built-in studies are made here by their
// key. A study pane made from an "indicators" entry remembers that entry, so the chart's
// readSettings gives it that entry's drawings and no other pane's.
//
// Which studies can be made is the caller's: the chart library makes the built-in studies of
// the plot engine; the main window adds the studies of the subsystems above the chart. What
// cannot be made is skipped, and the rest of the group is still restored.

#include <functional>

#include <QPen>
#include <QString>
#include <QVariant>
#include <QVector>

#include "plot/indicatorparameters.h"

class ITradingSession;
class IndicatorPlot;
class QSettings;
class QTAChartChart;

// One study entry as stored, with the readers' defaults applied.
struct StoredStudy
{
    QString group;        // the entry's sub-group name ("000", ...)
    QString name;
    QString type;         // empty reads as "talib"
    int priceSource = 0;
    QString levels;
    QString displayDigits;
    QString yMax;         // empty: automatic
    QString yMin;
    int barsOffset = 0;
    cxta::IndicatorParameters parameters;
    QVector<QPen> pens;
};

// The entries of the open group, in the order the settings list them. Parameter keys that
// are decimal numbers come back in their plain form ("000" is "0").
QVector<StoredStudy> readStoredStudies(QSettings &settings);

// The built-in study of a key, added to the chart as an overlay or a pane of its own; null
// for a key this program does not build.
IndicatorPlot *createBuiltInStudy(QTAChartChart *chart, const QString &key, ITradingSession *broker);

// Attaches the study of one entry to the chart; true when a study was attached.
using StudyMaker = std::function<bool(QTAChartChart *chart, const StoredStudy &study)>;

// Recreates the studies of the open group on the chart (the caller has begun "indicators"
// or "overlays"), asking the maker for every entry that has a name. A study pane the maker
// adds for an entry of "indicators" is marked with the entry's sub-group.
void restoreChartStudies(QSettings &settings, QTAChartChart *chart, const StudyMaker &make);
// The same with the built-in studies of the plot engine only; other entries are skipped with
// a log line.
void restoreChartStudies(QSettings &settings, QTAChartChart *chart, ITradingSession *broker);

// Marks a study pane as made from a sub-group of "indicators" (done by restoreChartStudies;
// a restore of other study types does the same for the panes it makes).
void markStudyFromChartFile(IndicatorPlot *study, const QString &group);
// The sub-group a pane was marked with, forgotten on the way: the mapping holds for one read.
QString takeStudyChartFileGroup(IndicatorPlot *study);

// A whole chart file read into a fresh chart in the workspace reader's order: the "chart"
// group (interval, symbol, links, feed), the early settings, the built-in studies of
// "indicators" and "overlays", then the rest of the look, the scales and the drawings.
// False, with the chart left as it was, for a damaged file Qt's reader cannot read safely
// (see core/inifilecheck.h); settings must not have been read before.
bool openChartFile(QSettings &settings, QTAChartChart *chart, ITradingSession *broker);
