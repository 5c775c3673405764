#pragma once

// A trade laid out on the chart (drawing type 31, "risk-reward-caliper"): entry (anchor 1),
// stop (anchor 2) and limit (anchor 3) prices as horizontal lines from anchor 1's bar to
// anchor 3's, a vertical connector, the labels "Entry", "Stop", "Limit" and the reward to
// risk ratio, or "Invalid Entry." when the entry does not lie strictly between stop and
// limit. The ratio is written in the default locale.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QVector>

#include <qwt_text.h>

#include "drawings/abstractdrawing.h"
#include "plot/drawingtypes.h"

namespace drawingobjects {

class RiskRewardCaliper : public AbstractDrawing
{
public:
    RiskRewardCaliper();

    int drawingType() const override { return drawingtype::RiskRewardCaliper; }
    QString typeKey() const override { return QStringLiteral("risk-reward-caliper"); }
    int anchorCount() const override { return 3; }
    QPainterPath shape() const override { return QPainterPath(); }
    // On the entry, stop or limit line or the connector.
    bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const override;
    void moveHandle(int handle, double x, double y, const TACandles &candles) override;
    using AbstractDrawing::moveHandle;
    // The three anchors, the entry line's right end and the left ends of stop and limit.
    QVector<DrawingHandle> handles() const override { return AbstractDrawing::handles().mid(0, 6); }
    // Label boxes follow the pen at once.
    void itemChanged() override;

    QVector<QwtText> labels() const { return m_labels; }
    QString ratioText() const { return m_labels.at(3).text(); }
    QColor labelColour() const { return m_labelColour; }
    double risk() const { return m_risk; }
    double reward() const { return m_reward; }
    bool isValid() const { return m_valid; }
    bool isLong() const { return m_long; }
    QLineF connector() const { return m_connector; }

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    QVector<QLineF> segments() const { return {m_entry, m_stop, m_limit, m_connector}; }

    QLineF m_entry;
    QLineF m_stop;
    QLineF m_limit;
    QLineF m_connector;
    QVector<QwtText> m_labels;
    QColor m_labelColour;
    QFont m_labelFont;
    double m_risk = 0.0;
    double m_reward = 0.0;
    bool m_valid = false;
    bool m_long = true;
};

} // namespace drawingobjects
