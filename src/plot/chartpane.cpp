/*
 * Finds the chart interface behind a plain QObject through Qt's interface cast.
 */
#include "plot/chartpane.h"

#include <QObject>

const ChartPane *ChartPane::of(const QObject *plot)
{
    return plot ? qobject_cast<ChartPane *>(plot) : nullptr;
}
