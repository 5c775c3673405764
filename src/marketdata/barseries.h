#pragma once

// The one owner of a chart's bars. The candle stream writes them; the chart, every pane and
// its studies, the time axes, pickers, markers and the data tip read this object, either in
// place (bars()) or through the shared pointer the axes and markers take (handle(), which
// stays the same object for the series' life). Nobody keeps a copy in step by hand: readers
// are told what changed.
//
// Readers that keep columns of the bars (a study's input, a plot item's series) let go of
// them on barsAboutToChange() and take them again on barsChanged(). The write in between
// then finds every column unshared and changes it in place, so a live tick costs the same
// whatever the length of the series. A reader that keeps a column through a write keeps a
// consistent, older copy, and the writer copies that column once.
//
// GUI thread only, like the stream that owns it; every announcement is a direct call.

#include <QObject>
#include <QSharedPointer>

#include "marketdata/tacandles.h"

class BarSeries : public QObject
{
    Q_OBJECT

public:
    enum class Change {
        LastBar,  // only values of the last bar; the same bars at the same times
        Appended, // bars added after the last one; the bars before are as they were
        Merged,   // bars inserted, replaced or removed anywhere
        Reset     // another series, or none
    };
    Q_ENUM(Change)

    explicit BarSeries(QObject *parent = nullptr);
    ~BarSeries() override;

    const TACandles &bars() const { return *m_bars; }
    QSharedPointer<TACandles> handle() const { return m_bars; }
    int size() const { return m_bars->size(); }
    bool isEmpty() const { return m_bars->isEmpty(); }

    // The owner's writes.
    // The last bar's values, each written only where it differs (TACandles' rule). Announced
    // as LastBar when something was written; false, and nothing announced, otherwise or
    // without bars.
    bool setLastBar(double open, double high, double low, double close, double volume);
    void reset(const TACandles &bars);
    // Any other edit: beginChange() announces and hands out the bars to edit, endChange()
    // tells what the edit was. Calls do not nest.
    TACandles &beginChange();
    void endChange(Change change);

Q_SIGNALS:
    void barsAboutToChange();
    void barsChanged(BarSeries::Change change);

private:
    QSharedPointer<TACandles> m_bars;
};
