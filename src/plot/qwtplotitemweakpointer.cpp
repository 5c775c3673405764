/*
 * Both watchers listen to QwtPlot::itemAttached and drop their raw item pointer when the plot
 * reports that item detached. They only compare the pointer and never dereference it after
 * construction. QwtPlotItemPointer reads its item through a shared watcher, which also guards the
 * plot.
 */
#include "plot/qwtplotitemweakpointer.h"

#include <qwt_plot.h>
#include <qwt_plot_item.h>

namespace {
void registerItemPointerType()
{
    static const int id = qRegisterMetaType<QwtPlotItem *>("QwtPlotItem *");
    Q_UNUSED(id)
}
} // namespace

QwtPlotItemWeakPointer::QwtPlotItemWeakPointer(QwtPlotItem *item, QObject *parent)
    : QObject(parent)
{
    registerItemPointerType();
    if (item && item->plot()) {
        m_item = item;
        connect(item->plot(), &QwtPlot::itemAttached, this, &QwtPlotItemWeakPointer::onItemAttached);
    }
}

void QwtPlotItemWeakPointer::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (on || !m_item || plotItem != m_item)
        return;
    // Cleared before detached() goes out, so that a slot connected to it already finds the pointer
    // null.
    m_item = nullptr;
    // The item may move to another plot; this pointer watched it on its first plot only.
    if (auto *plot = qobject_cast<QwtPlot *>(sender()))
        disconnect(plot, &QwtPlot::itemAttached, this, &QwtPlotItemWeakPointer::onItemAttached);
    emit detached();
}

QwtPlotItemPointerPrivate::QwtPlotItemPointerPrivate() = default;

QwtPlotItemPointerPrivate::QwtPlotItemPointerPrivate(QwtPlot *p, QwtPlotItem *i)
    : plot(p)
{
    registerItemPointerType();
    // An item that is not on this plot is refused: no detach notice would come from here to clear
    // it.
    if (p && i && i->plot() == p) {
        item = i;
        held = true;
    }
    if (p)
        connect(p, &QwtPlot::itemAttached, this, &QwtPlotItemPointerPrivate::onPlotItemAttached);
}

void QwtPlotItemPointerPrivate::onPlotItemAttached(QwtPlotItem *plotItem, bool on)
{
    // held stays true, which is how detached() tells a lost item from one never held.
    if (!on && plotItem == item)
        item = nullptr;
}

QwtPlotItemPointer::QwtPlotItemPointer()
    : d(new QwtPlotItemPointerPrivate)
{
}

QwtPlotItemPointer::QwtPlotItemPointer(QwtPlot *plot, QwtPlotItem *item)
    : d(new QwtPlotItemPointerPrivate(plot, item))
{
}

QwtPlotItem *QwtPlotItemPointer::data() const
{
    // A plot that is gone took its items with it.
    return d->plot ? d->item : nullptr;
}
