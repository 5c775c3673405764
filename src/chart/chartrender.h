#pragma once

// Paints a chart window's panes, as laid out, into a painter for image export and printing:
// the price pane and the study panes below it (only the shown tab's pane in tabbed mode),
// each with its title, scaled from the window's frame to the size asked for (the window's
// own size when that is empty) and moved by the offset. Every rounding is half away from
// zero.

class ChartStudies;
class FlatSplitter;
class QPainter;
class QPoint;
class QSize;
class QToolBar;
class QWidget;

namespace chartrender {

// What the painting measures: the chart window (its frame is its parent's), its toolbar,
// the splitter that stacks the panes and the studies that list them.
struct Layout
{
    const QWidget *window;
    const QToolBar *toolBar;
    const FlatSplitter *splitter;
    const ChartStudies *studies;
};

void render(QPainter *painter, const QSize &size, const QPoint &offset, const Layout &chart);

} // namespace chartrender
