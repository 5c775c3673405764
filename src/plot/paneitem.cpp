#include "plot/paneitem.h"

#include <qwt_plot_item.h>

#include <atomic>

namespace {
quint64 nextStamp()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

PaneItem::PaneItem()
    : m_stamp(nextStamp())
{
}

// A copy is another item: a picture kept of the original does not stand for it.
PaneItem::PaneItem(const PaneItem &)
    : m_stamp(nextStamp())
{
}

PaneItem &PaneItem::operator=(const PaneItem &)
{
    stampChange();
    return *this;
}

PaneItem::~PaneItem() = default;

void PaneItem::stampChange()
{
    m_stamp = nextStamp();
}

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

bool PaneItem::picturedFromOwnState() const
{
    return false;
}
