/*
 * Wraps a message to the canvas less its margin and shrinks the font until the lines fit or the
 * floor is reached. All measuring goes through wrappedSize: fittedFont uses it to choose the font,
 * then textRect and wrapFlags measure again in that font. draw passes the same base font to all
 * three, so position, font and line breaks agree. No result is stored, so a resized canvas is
 * measured afresh.
 */
#include "plot/panenoticeitem.h"

#include <QFontMetricsF>
#include <QPainter>

#include <qwt_text.h>

#include <algorithm>
#include <cmath>

namespace {

// The smallest font a message shrinks to; smaller is no longer read on a desktop screen.
constexpr double kSmallestPointSize = 7.0;

int alignmentOf(int renderFlags)
{
    return renderFlags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
}

} // namespace

PaneNoticeItem::PaneNoticeItem()
{
    setMargin(4);
}

QRectF PaneNoticeItem::area(const QRectF &canvasRect) const
{
    const double m = margin();
    return canvasRect.adjusted(m, m, -m, -m);
}

QSizeF PaneNoticeItem::wrappedSize(double width, const QFont &font, int *flags) const
{
    const QString text = QwtPlotTextLabel::text().text();
    const QFontMetricsF metrics(font);
    const int align = alignmentOf(QwtPlotTextLabel::text().renderFlags()) & Qt::AlignHorizontal_Mask;
    // A canvas 6 wide with margin 4 leaves a width of -2, hence the minimum of 1. The huge height
    // keeps the measurement from being limited vertically.
    const QRectF bounds(0.0, 0.0, std::max(width, 1.0), 1e6);
    int used = align | Qt::TextWordWrap;
    QSizeF size = metrics.boundingRect(bounds, used, text).size();
    // A word wider than the canvas (a long file name) would run past both sides.
    if (size.width() > bounds.width()) {
        used = align | Qt::TextWrapAnywhere;
        size = metrics.boundingRect(bounds, used, text).size();
    }
    if (flags)
        *flags = used;
    // The height is rounded up, 37.2 to 38, so the last line is not short of a fraction of a
    // pixel.
    return QSizeF(std::min(size.width(), bounds.width()), std::ceil(size.height()));
}

QFont PaneNoticeItem::fittedFont(const QRectF &canvasRect, const QFont &font) const
{
    QFont fitted = QwtPlotTextLabel::text().usedFont(font);
    const QRectF space = area(canvasRect);
    double points = fitted.pointSizeF();
    if (points <= 0.0)
        return fitted; // a pixel-sized font stays as it is
    // One point goes per round, clamped to the floor: 9.5 becomes 8.5, 7.5, then 7, where the loop
    // ends even if the text is still too high. A font already below 7 is left as it is.
    while (points > kSmallestPointSize && wrappedSize(space.width(), fitted, nullptr).height() > space.height()) {
        points = std::max(kSmallestPointSize, points - 1.0);
        fitted.setPointSizeF(points);
    }
    return fitted;
}

int PaneNoticeItem::wrapFlags(const QRectF &canvasRect, const QFont &font) const
{
    int flags = 0;
    // Measured in the fitted font, because a word too wide at the full size may fit at the smaller
    // one and then needs no break inside it.
    wrappedSize(area(canvasRect).width(), fittedFont(canvasRect, font), &flags);
    return flags;
}

QRectF PaneNoticeItem::textRect(const QRectF &canvasRect, const QFont &font) const
{
    const QRectF space = area(canvasRect);
    const QSizeF size = wrappedSize(space.width(), fittedFont(canvasRect, font), nullptr);
    const int align = alignmentOf(QwtPlotTextLabel::text().renderFlags());
    QRectF rect(QPointF(), size);
    if (align & Qt::AlignLeft)
        rect.moveLeft(space.left());
    else if (align & Qt::AlignRight)
        rect.moveRight(space.right());
    else
        rect.moveLeft(space.center().x() - size.width() / 2.0);
    if (size.height() > space.height() || (align & Qt::AlignTop))
        rect.moveTop(space.top()); // lines beyond the canvas: its start stays in view
    else if (align & Qt::AlignBottom)
        rect.moveBottom(space.bottom());
    else
        rect.moveTop(space.center().y() - size.height() / 2.0);
    return rect;
}

QRectF PaneNoticeItem::textRect(const QRectF &rect, const QSizeF &) const
{
    // Measured in a rect that already leaves the margin out.
    const double m = margin();
    // Adding the margin cancels its removal in area(): with margin 4, x from 10 to 210 widens to 6
    // to 214 and comes back as 10 to 210.
    return textRect(rect.adjusted(-m, -m, m, m), QFont());
}

void PaneNoticeItem::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &,
                       const QRectF &canvasRect) const
{
    const QwtText &message = QwtPlotTextLabel::text();
    if (message.isEmpty())
        return;
    const QFont base = painter->font();
    const QRectF rect = textRect(canvasRect, base);
    // Lines are broken over the whole width they were measured in, so they break alike.
    const QRectF space = area(canvasRect);
    painter->save();
    painter->setClipRect(canvasRect, Qt::IntersectClip);
    painter->setFont(fittedFont(canvasRect, base));
    painter->setPen(message.color().isValid() ? message.color() : painter->pen().color());
    // The wrap flags carry only horizontal alignment; the vertical placement is already in
    // rect.top(), so the text starts at the top.
    painter->drawText(QRectF(space.left(), rect.top(), space.width(), rect.height()),
                      wrapFlags(canvasRect, base) | Qt::AlignTop, message.text());
    painter->restore();
}
