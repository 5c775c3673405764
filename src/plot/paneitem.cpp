#include "plot/paneitem.h"

#include <qwt_plot_item.h>

PaneItem::~PaneItem() = default;

// A cross cast: chart items put this base beside their toolkit class, never under it.
PaneItem *PaneItem::of(QwtPlotItem *item)
{
    return dynamic_cast<PaneItem *>(item);
}

const PaneItem *PaneItem::of(const QwtPlotItem *item)
{
    return dynamic_cast<const PaneItem *>(item);
}

int PaneItem::flags() const
{
    return 0;
}

bool PaneItem::isSelected() const
{
    return false;
}

void PaneItem::setSelected(bool)
{
}

bool PaneItem::hitTest(const QPointF &, const QwtScaleMap &, const QwtScaleMap &) const
{
    return false;
}

void PaneItem::drawSelection(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &, bool) const
{
}

void PaneItem::syncToSamples(const QSharedPointer<TACandles> &)
{
}

bool PaneItem::belongsToSymbol(const QString &) const
{
    return false;
}
