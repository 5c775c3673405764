#pragma once

// The pane title at the top left of the canvas, shown while the pointer is over the pane.
// It attaches itself when shown and detaches when hidden, so a hidden title costs nothing
// per repaint.

#include <QBrush>
#include <QColor>
#include <QPointer>

#include <qwt_plot_textlabel.h>

class QwtPlot;

class PlotDisplayName : public QwtPlotTextLabel
{
public:
    explicit PlotDisplayName(QwtPlot *pane);

    void setText(const QString &text, bool allCaps);
    QBrush brush() const { return m_brush; }
    // The text takes the contrast colour of the brush.
    void setBrush(const QBrush &brush);
    QColor textColor() const { return m_textColor; }

    void setVisible(bool on) override;

    // Black on light colours, white on dark ones.
    static QColor contrastColor(const QColor &color);

private:
    void applyStyle();

    QPointer<QwtPlot> m_pane;
    QBrush m_brush;
    QColor m_textColor;
};
