#pragma once

// The user-editable attributes of one study pane: level lines, display digits, value-axis
// range, optional-input values, output pens, price source and bars offset. The study's name
// is not part of it; it travels beside the object. The attributes dialog writes into the
// object and hands the same pointer on; a pane adopts the object it is given as its child.

#include <QList>
#include <QObject>
#include <QPen>
#include <QString>
#include <QVariant>
#include <QVector>

#include "plot/indicatorparameters.h"

class IndicatorPlot;
struct StoredStudy;

namespace cxta {

class IndicatorAttributes : public QObject
{
    Q_OBJECT

public:
    explicit IndicatorAttributes(QObject *parent = nullptr);

    QString levels() const { return m_levels; }
    void setLevels(const QString &levels) { m_levels = levels; }
    QString displayDigits() const { return m_displayDigits; }
    void setDisplayDigits(const QString &digits) { m_displayDigits = digits; }
    QString yMax() const { return m_yMax; }
    void setYMax(const QString &yMax) { m_yMax = yMax; }
    QString yMin() const { return m_yMin; }
    void setYMin(const QString &yMin) { m_yMin = yMin; }
    IndicatorParameters parameters() const { return m_parameters; }
    void setParameters(const IndicatorParameters &parameters) { m_parameters = parameters; }
    // Each entry holds a QPen; empty means the pane's default pens.
    QList<QVariant> pens() const { return m_pens; }
    void setPens(const QList<QVariant> &pens) { m_pens = pens; }
    // 0 close, 1 open, 2 high, 3 low, 4 median, 5 typical, 6 weighted close; readers ignore
    // anything else.
    int priceSource() const { return m_priceSource; }
    void setPriceSource(int source) { m_priceSource = source; }
    int barsOffset() const { return m_barsOffset; }
    void setBarsOffset(int offset) { m_barsOffset = offset; }

    // A new object (no parent) from a study entry of a chart file.
    static IndicatorAttributes *fromStoredStudy(const StoredStudy &study);

private:
    QString m_levels;
    QString m_displayDigits;
    QString m_yMax;
    QString m_yMin;
    IndicatorParameters m_parameters;
    QList<QVariant> m_pens;
    int m_priceSource = 0;
    int m_barsOffset = 0;
};

// What every study pane shows of the attributes it adopts, applied alike: price source (0 to 6
// only), levels (when given), display digits (when they parse), the value axis (no limits: an
// own pane fits its axis to its values, an overlay keeps the price pane's; limits: an own pane
// takes them as the fixed range, an overlay ignores them) and the bars offset.
void applyPaneAttributes(IndicatorPlot *study, const IndicatorAttributes &attributes);
// The pens of the attributes, or, when none are stored, one per default swatch at width 2.
QVector<QPen> attributePens(const IndicatorAttributes &attributes);
// The pane's pens, parameters and bars offset written back into the attributes.
void syncPaneAttributes(IndicatorAttributes *attributes, const QVector<QPen> &pens,
                        const IndicatorParameters &parameters, int barsOffset);

} // namespace cxta

// True for the price sources a study applies (0 to 6).
bool isValidPriceSource(int source);
