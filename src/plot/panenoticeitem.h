#pragma once

// A message over a pane's canvas (why a study shows nothing), wrapped to the canvas' width.
// The plot library's text label sizes its text as one line and centres it: a sentence longer
// than a small pane is wide was cut on both sides, its start and end unreadable. This label
// breaks the text into lines no wider than the canvas (within a word too, where one word is
// wider than that), centres the lines, and takes a smaller font, down to a floor, when the
// lines are more than the canvas is high; past the floor it keeps the start of the text in
// view. It is drawn without the library's pixmap cache: a message is rare, and the cache
// would keep the size of the first canvas it was drawn on.

#include <QFont>
#include <QRectF>

#include <qwt_plot_textlabel.h>

class PaneNoticeItem : public QwtPlotTextLabel
{
public:
    PaneNoticeItem();

    // Where the text goes on a canvas of canvasRect whose painter has font (the text's own
    // font wins when it has one): inside the canvas less the margin, high enough for every
    // wrapped line in fittedFont.
    QRectF textRect(const QRectF &canvasRect, const QFont &font) const;
    // The font the text is drawn in there: that font, or a smaller one for the lines to fit.
    QFont fittedFont(const QRectF &canvasRect, const QFont &font) const;
    // The flags the text is wrapped with there: at word boundaries, and anywhere when one
    // word is wider than the canvas.
    int wrapFlags(const QRectF &canvasRect, const QFont &font) const;

    // The library's variant, for a caller that has only the one-line size: the size is
    // measured again, wrapped to rect's width, in the text's font or the application's.
    QRectF textRect(const QRectF &rect, const QSizeF &textSize) const override;

protected:
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    QRectF area(const QRectF &canvasRect) const;
    // The wrapped text's bounding size in font at most width wide, with the flags used.
    QSizeF wrappedSize(double width, const QFont &font, int *flags) const;
};
