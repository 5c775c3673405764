#pragma once

// Labels of a chart pane's value axis: plain numbers, or with automatic digits short texts
// with "K" and "M" suffixes. Over the labels it draws a tag with the latest value of each
// curve of the pane that shows in the legend, and one for the value under the pointer.

#include <QBrush>
#include <QFont>
#include <QPair>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <qwt_scale_draw.h>

class QwtPlot;
class QwtPlotCurve;
class QWidget;

class ScaleDraw : public QwtScaleDraw
{
public:
    // The pane is not owned; it may be null for an axis without curve tags.
    explicit ScaleDraw(QwtPlot *plot);
    ~ScaleDraw() override;

    QwtPlot *plot() const { return m_plot; }

    using QwtAbstractScaleDraw::invalidateCache;

    // The pointer's y in axis units; 0 means no pointer.
    double cursorValue() const { return m_cursorValue; }
    void setCursorValue(double value);
    QBrush cursorBrush() const { return m_cursorBrush; }
    QPen cursorPen() const { return m_cursorPen; }
    // The pen follows the brush so that the tag's text stays readable.
    void setCursorBrush(const QBrush &brush);

    // Decimals of the labels; negative picks them from the size of each value.
    int displayDigits() const { return m_displayDigits; }
    virtual void setDisplayDigits(int digits);

    void draw(QPainter *painter, const QPalette &palette) const override;
    QwtText label(double value) const override;

    // The last values of the pane's curves that get a tag, and the tags' boxes as the axis
    // widget shows them, in its coordinates (labels in font).
    QVector<double> curveTagValues() const;
    QVector<QRectF> curveTagRects(const QFont &font) const;

protected:
    // Draws a tag with text at value using the painter's pen for the text and its brush for
    // the box, and returns the box in label coordinates. A tag drawn with above set to the
    // box of a tag at the same value goes 3 pixels below that box. On screen a tag stays
    // inside the axis widget, together with the stackBelow pixels of tags the caller will
    // stack under it.
    QRectF drawValueTag(QPainter *painter, double value, const QString &text,
                        const QRectF *above = nullptr, double stackBelow = 0.0) const;
    void drawCurveTags(QPainter *painter) const;
    // The curves shown in the legend with a last value to tag, and that value.
    QVector<QPair<const QwtPlotCurve *, double>> taggedCurves() const;
    void drawCursorTag(QPainter *painter) const;
    // The height of the box of a tag with text.
    static double tagHeight(const QPainter *painter, const QString &text);

    // The tags drawn while one of these lives share one measure of the axis' extent, which
    // measures every tick label; a live tick repaints the axis with a tag per curve.
    class TagExtentScope
    {
    public:
        TagExtentScope(const ScaleDraw *draw, const QFont &font);
        ~TagExtentScope();
        TagExtentScope(const TagExtentScope &) = delete;
        TagExtentScope &operator=(const TagExtentScope &) = delete;

    private:
        const ScaleDraw *m_draw;
        bool m_outer;
    };

    // Values that are zero up to rounding noise, so that the axis never shows "-0.000" or
    // "0.000 K"-like artefacts of floating-point arithmetic.
    static double cleanZero(double value);

private:
    // The axis widget this draw belongs to; null without a pane.
    const QWidget *axisWidget() const;
    // A tag's box in label coordinates and the transformation that places it on the axis.
    QRectF valueTagBox(const QFont &font, double value, const QString &text, const QRectF *above,
                       QTransform *toAxis) const;
    void keepInsideAxisWidget(const QPainter *painter, const QTransform &toAxis, QRectF *box,
                              double stackBelow) const;
    void keepInside(const QWidget *widget, const QTransform &toAxis, QRectF *box, double stackBelow) const;

    double tagExtent(const QFont &font) const;

    QwtPlot *m_plot = nullptr;
    mutable bool m_extentShared = false;
    mutable QFont m_sharedExtentFont;
    mutable double m_sharedExtent = 0.0;
    double m_cursorValue = 0.0;
    QBrush m_cursorBrush;
    QPen m_cursorPen;
    int m_displayDigits = 0;
};
