#pragma once

// What passes between a script study's pane (GUI thread) and its engine on the study thread.
// Everything here is a plain value built from implicitly shared parts: handing it to the
// other thread costs a few reference counts, never a copy of the bars, and neither side
// ever reads an object that lives on the other.

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QMetaType>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include "broker/session/forexconnectrecords.h"
#include "marketdata/tacandles.h"

// A copy of the broker's seven tables as they were when a run was asked for; the engine's
// read-only table globals show it.
struct ScriptTableSnapshot
{
    QVector<corvexa::forexconnect::Account> accounts;
    QVector<corvexa::forexconnect::ClosedTrade> closedTrades;
    QVector<corvexa::forexconnect::Message> messages;
    QVector<corvexa::forexconnect::Offer> offers;
    QVector<corvexa::forexconnect::Order> orders;
    QVector<corvexa::forexconnect::Summary> summaries;
    QVector<corvexa::forexconnect::Trade> trades;
    // The offers' computed columns (daily open, change), by offer id.
    QHash<QString, QHash<int, QVariant>> offerExtras;
};

// One drawing call of "Plot", with x already turned into the chart's bar index; the pane
// makes the item on the GUI thread when the run's result arrives.
struct ScriptDrawingCommand
{
    enum Kind { HLine, VLine, Line, Rect, Ellipse, Symbol, Text, Label, Remove, RemoveAll, Replot };

    Kind kind = Replot;
    QString id;
    QPointF p1;
    QPointF p2;
    QRectF rect;
    QSize size;
    int style = 0;
    QString text;
    QPen pen;
    QBrush brush;
    QFont font;
};

// What a run works on: the bars, the pane's visible range and offset, and the tables when
// the broker's are loaded. code, when not empty, is evaluated instead of exec (the study
// editor's and the tests' direct access to the engine).
struct ScriptStudyJob
{
    TACandles bars;
    double visibleLower = 0.0;
    double visibleUpper = 0.0;
    bool hasView = false;
    int barsOffset = 0;
    bool hasTables = false;
    ScriptTableSnapshot tables;
    QString code;
};

// What loading a study asks of its engine: the file's text, its path (for the script's error
// positions), the time limit, and the broker's tables when they are loaded, so the file's top
// level sees the same globals as exec does.
struct ScriptStudyLoad
{
    QString program;
    QString filePath;
    int timeLimitMs = 0;
    bool hasTables = false;
    ScriptTableSnapshot tables;
};

// What the file's top level left in "obj" for placing the pane: its name, whether it is drawn
// over the prices, its curves and its value axis.
struct ScriptStudyDescription
{
    struct Curve
    {
        QString title;
        int style = 0;
    };

    bool answered = false;    // the study thread ran the load and answered in time
    bool interrupted = false; // the top level (or the reading of "obj") was stopped at the time limit
    QString errorText;        // the top level or "info" threw an Error: its text
    QString name;
    bool hasOverlay = false; // "overlay" was a boolean
    bool overlay = false;
    QVector<Curve> curves;
    double axisMin = 0.0; // a missing one counts as 0
    double axisMax = 0.0;
};

// What a run hands back. rows holds, per curve, the values to show oldest first, already cut
// to the places the chart has; an empty row leaves its curve as it is.
struct ScriptStudyResult
{
    bool ran = false;          // exec was there and was called
    bool interrupted = false;  // stopped at the time limit
    QString errorText;         // exec returned an Error: its text
    QVector<QVector<double>> rows;
    QVector<ScriptDrawingCommand> drawings;
    // For an evaluation: its value as a variant and whether it was an error.
    QVariant value;
    bool valueIsError = false;
    bool evaluation = false;
    // How long the engine worked on this run, in nanoseconds of the study thread.
    qint64 execNs = 0;
};

Q_DECLARE_METATYPE(ScriptStudyJob)
Q_DECLARE_METATYPE(ScriptStudyResult)
