#pragma once

// The base of every drawing tool: a plot item of type 1100 that belongs to one chart symbol,
// can be selected and follows its bars when the series changes.

#include <QSharedPointer>
#include <QString>

#include <qwt_plot_item.h>

class QwtScaleMap;
class TACandles;

namespace drawingobjects {

class AbstractDrawing : public QwtPlotItem
{
public:
    enum Flag : int {
        Movable = 0x1,    // takes part in the item editor's hit test
        Selectable = 0x2
    };

    AbstractDrawing();
    ~AbstractDrawing() override;

    int rtti() const override;
    void setVisible(bool on) override;

    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }

    int flags() const { return m_flags; }
    void setFlag(int flag, bool on);

    bool isSelected() const { return m_selected; }
    // Selects only a selectable, visible drawing; the pane's item editor hears of it.
    void setSelected(bool on);

    // Re-derives the anchors' bar indexes from their times.
    virtual void syncToSamples(const QSharedPointer<TACandles> &candles);
    // Whether a canvas point lies on the drawing.
    virtual bool hitTest(const QPointF &canvasPos, const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;

private:
    QString m_chartSymbol;
    int m_flags = Movable | Selectable;
    bool m_selected = false;
};

} // namespace drawingobjects
