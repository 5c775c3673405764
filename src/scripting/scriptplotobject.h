#pragma once

// The global "Plot" of a script study: read access to the study's bars, the conversion
// between the chart's bar index and the script's array index, the value types drawing calls
// take, and drawings on the study's pane kept under ids the script chooses.
//
// Bars are numbered two ways. The chart counts from the oldest bar (bar index 0); scripts
// count back from the newest one (array index 0), as a study's exec results are ordered. A
// drawing's x is turned into the bar index N - x (N the number of bars, read anew at every
// call), so x 1 is the newest bar and x 0 the place just right of it.
//
// A bar reaches a script as a plain object {open, high, low, close, volume, openInterest,
// time}: a TACandle means nothing to the engine.
//
// The object lives on the study thread with its engine and never touches the pane: a run
// hands it the bars and the visible range the pane had when the run was asked for, and its
// drawing calls are recorded as commands that the pane carries out on the GUI thread with
// the run's result (scriptstudydrawings.h). Of a run's calls only what they leave is kept: the
// last drawing of an id, in the place of its first, and nothing from before a "remove all".

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QLineF>
#include <QObject>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include "marketdata/tacandles.h"
#include "scripting/scriptstudyrun.h"

class ScriptPlotObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double barVisibleFirst READ barVisibleFirst)
    Q_PROPERTY(double barVisibleLast READ barVisibleLast)
    Q_PROPERTY(double barsVisible READ barsVisible)

public:
    // No parent: once wrapped for the study's engine, the engine owns the object.
    explicit ScriptPlotObject(QObject *parent = nullptr);
    ~ScriptPlotObject() override;

    // What the calls of one run see: the bars, and the pane's visible bar range (lower and
    // upper x) when hasView.
    void setBars(const TACandles &bars, bool hasView, double visibleLower, double visibleUpper);
    // The drawing commands recorded since the last call, in call order.
    QVector<ScriptDrawingCommand> takeCommands();

    double barVisibleFirst() const;
    double barVisibleLast() const;
    double barsVisible() const;

signals:
    void debugOutput(QString text);

public slots:
    void replot();
    void removeDrawing(QString id);
    void removeAllDrawings();

public:
    Q_INVOKABLE QVariantMap bar(int index) const;

    Q_INVOKABLE QVector<double> open() const;
    Q_INVOKABLE QVector<double> high() const;
    Q_INVOKABLE QVector<double> low() const;
    Q_INVOKABLE QVector<double> close() const;
    Q_INVOKABLE QVector<double> volume() const;
    Q_INVOKABLE QVector<double> openInterest() const;
    Q_INVOKABLE QVector<double> timestamp() const;

    Q_INVOKABLE double open(int i) const;
    Q_INVOKABLE double high(int i) const;
    Q_INVOKABLE double low(int i) const;
    Q_INVOKABLE double close(int i) const;
    Q_INVOKABLE double volume(int i) const;
    Q_INVOKABLE double openInterest(int i) const;
    Q_INVOKABLE double timestamp(int i) const;

    Q_INVOKABLE int toArrayIndex(int x) const;
    Q_INVOKABLE int toBarIndex(int x) const;

    Q_INVOKABLE QPointF newPoint(double x, double y) const;
    Q_INVOKABLE QLineF newLine(double x1, double y1, double x2, double y2) const;
    Q_INVOKABLE QRectF newRect(double x, double y, double width, double height) const;
    Q_INVOKABLE QSizeF newSize(double w, double h) const;
    Q_INVOKABLE QPen newPen(int width, int style, QString color) const;
    Q_INVOKABLE QBrush newBrush(QString color, int style) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize, int weight, bool italic) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize, int weight) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize) const;
    Q_INVOKABLE QFont newFont(QString family) const;

    Q_INVOKABLE void addHLine(double y1, QPen newPen, QString id);
    Q_INVOKABLE void addVLine(double x1, QPen newPen, QString id);
    Q_INVOKABLE void addLine(QLineF newLine, QPen newPen, QString id);
    Q_INVOKABLE void addRect(QRectF newRect, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addEllipse(QRectF newRect, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addSymbol(QPointF p1, QSize newSize, int style, QBrush newBrush, QPen newPen, QString id);
    Q_INVOKABLE void addText(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addLabel(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id);

    Q_INVOKABLE void debug(QString text);

private:
    int barCount() const;
    // The series value at array index i, 0 outside the bars.
    double valueAt(const QVector<double> &column, int i) const;
    // N - x, x truncated toward zero first.
    double barX(double x) const;
    void record(ScriptDrawingCommand command);

    TACandles m_bars;
    bool m_hasView = false;
    double m_visibleLower = 0.0;
    double m_visibleUpper = 0.0;
    QVector<ScriptDrawingCommand> m_commands;
    // Of the run's commands so far: where the drawing of each id stands, the ids removed
    // since they were last drawn, and whether a repaint was asked for.
    QHash<QString, int> m_drawnAt;
    QSet<QString> m_removed;
    bool m_replotAsked = false;
};
