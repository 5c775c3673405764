#pragma once

// Guarded pointers to plot items. Plot items are not QObjects, so QPointer cannot watch
// them; these watch the plot's attach notifications instead and forget an item once it has
// left its plot (the plot deletes items only after detaching them).

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class QwtPlot;
class QwtPlotItem;

// Watches one item on the plot it is attached to when the pointer is made; emits detached()
// when the item leaves that plot.
class QwtPlotItemWeakPointer : public QObject
{
    Q_OBJECT

public:
    explicit QwtPlotItemWeakPointer(QwtPlotItem *item, QObject *parent = nullptr);

    QwtPlotItem *data() const { return m_item; }
    bool isNull() const { return m_item == nullptr; }

Q_SIGNALS:
    void detached();

private Q_SLOTS:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    QwtPlotItem *m_item = nullptr;
};

class QwtPlotItemPointerPrivate : public QObject
{
    Q_OBJECT

public:
    QwtPlotItemPointerPrivate();
    QwtPlotItemPointerPrivate(QwtPlot *plot, QwtPlotItem *item);

    QPointer<QwtPlot> plot;
    QwtPlotItem *item = nullptr;
    // Whether an item was held at all: an empty pointer never counts as detached.
    bool held = false;

private Q_SLOTS:
    void onPlotItemAttached(QwtPlotItem *plotItem, bool on);
};

// A copyable guarded pointer: holds the item only while it is attached to the given plot,
// and null once the item or the plot is gone. Copies share one watcher.
class QwtPlotItemPointer
{
public:
    QwtPlotItemPointer();
    QwtPlotItemPointer(QwtPlot *plot, QwtPlotItem *item);

    QwtPlotItem *data() const;
    QwtPlot *plot() const { return d->plot.data(); }
    bool isNull() const { return data() == nullptr; }
    // True once the item it was made for has left its plot, or the plot is gone; false for
    // a pointer made empty or for an item that was not on the plot.
    bool detached() const { return d->held && isNull(); }
    QwtPlotItem *operator->() const { return data(); }
    explicit operator bool() const { return !isNull(); }

private:
    QSharedPointer<QwtPlotItemPointerPrivate> d;
};

// Menu entries and other holders of item references keep them in a QVariant.
Q_DECLARE_METATYPE(QwtPlotItemPointer)
