/*
 * Wraps a QMdiArea whose documents are WorkspacePane sub-windows and arranges them in tabs, tiles,
 * rows, columns or fixed layouts. The arranging slots leave the tabbed view first, then compute
 * rectangles from the viewport, most of them through beginArrangement and place. Resizing,
 * restoring a pane and leaving the tabs call queueScale, which lets a timer run scale once
 * afterwards to stretch the whole arrangement to the viewport. Activation is relayed as it comes
 * and also remembered, so that activePane has an answer while the area has no current window.
 */
#include "app/workspace/workspacewidget.h"

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/style/mdistyle.h"
#include "app/workspace/workspacepane.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaType>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Halves go up, as they do when a user reads a scaled layout.
int roundHalfUp(qreal value)
{
    // Flooring makes the rule hold below zero too: 2.5 becomes 3, and -2.5, whose floor is -3,
    // becomes -2.
    const qreal whole = std::floor(value);
    return int(value - whole >= 0.5 ? whole + 1 : whole);
}

} // namespace

// The area has to stay a direct child of this widget: a pane finds the layout lock through the
// parent of its area.
WorkspaceWidget::WorkspaceWidget(QWidget *parent)
    : QWidget(parent)
    , m_baseStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_mdiStyle(new MdiStyle(m_baseStyle))
    , m_mdiArea(new QMdiArea(this))
    , m_scaleTimer(new QTimer(this))
{
    // Needed to pass the column fractions of verticalSubWindows through a queued call or one made
    // by name.
    qRegisterMetaType<QList<qreal>>("QList<qreal>");

    // A style set on a widget does not pass to its children, so addSubWindow sets it on each pane
    // again.
    m_mdiArea->setStyle(m_mdiStyle);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdiArea->setFrameShape(QFrame::Box);
    m_mdiArea->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mdiArea);

    // An interval of zero fires once the pending events are handled, so a burst of requests ends
    // in one scaling. The timer repeats by itself; scale has to stop it.
    m_scaleTimer->setInterval(0);
    m_scaleTimer->setSingleShot(false);
    connect(m_scaleTimer, &QTimer::timeout, this, &WorkspaceWidget::scale);

    // The relay is connected first, so its direct receivers run before the last active pane is
    // updated. Those who need the updated state use paneActivated.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &WorkspaceWidget::subWindowActivated);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &WorkspaceWidget::onSubWindowActivated);
}

WorkspaceWidget::~WorkspaceWidget()
{
    // The panes use the title-bar style until they are gone, so the area goes first.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // Left to the base class, the area would be deleted only after the style below, with panes
    // still pointing to it.
    delete m_mdiArea;
    m_mdiArea = nullptr;
    delete m_mdiStyle; // and with it the base style
}

WorkspacePane *WorkspaceWidget::addSubWindow(QWidget *widget, Qt::WindowFlags flags)
{
    if (!widget)
        return nullptr;

    // Every pane has a maximise and a close button and no other.
    flags |= Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

    // A new pane must not open maximised just because the current one is. The area
    // maximises a sub-window when it is activated, which happens when it is first shown, so
    // in that case the pane is shown while the option holds.
    const QMdiSubWindow *current = m_mdiArea->currentSubWindow();
    const bool showNow = current && current->isMaximized() && m_mdiArea->isVisible();
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    // A widget that already is a pane is added as it is and keeps its own close behaviour; any
    // other is wrapped in a new pane that deletes itself on closing.
    auto *pane = qobject_cast<WorkspacePane *>(widget);
    if (!pane) {
        pane = new WorkspacePane(nullptr, Qt::WindowFlags());
        pane->setAttribute(Qt::WA_DeleteOnClose);
        pane->setWidget(widget);
    }
    m_mdiArea->addSubWindow(pane, flags);
    if (showNow && !pane->isVisible())
        pane->show();
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);

    pane->setWindowIcon(QIcon());
    // The area does not own or spread this style; one instance serves the area and all panes, so
    // it must outlive them.
    pane->setStyle(m_mdiStyle);

    if (QMenu *systemMenu = pane->systemMenu()) {
        QAction *closeAll = systemMenu->addAction(tr("Close All"));
        connect(closeAll, &QAction::triggered, this, &WorkspaceWidget::closeAllSubWindows);
        // Runs after Close All is added, so that the entry is in the menu when it is processed.
        AutoAltKeyAccelerator::assign(systemMenu);
    }
    return pane;
}

WorkspacePane *WorkspaceWidget::activePane() const
{
    if (QMdiSubWindow *current = m_mdiArea->currentSubWindow())
        return qobject_cast<WorkspacePane *>(current);
    // The area can be without a current window, for instance when focus has left it; the pane last
    // activated then still counts. The result can be null, and callers check for that.
    return m_lastActivatedPane.data();
}

QList<WorkspacePane *> WorkspaceWidget::panes() const
{
    QList<WorkspacePane *> result;
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        if (auto *pane = qobject_cast<WorkspacePane *>(window))
            result.append(pane);
    }
    return result;
}

QPixmap WorkspaceWidget::screenshot() const
{
    return m_mdiArea->grab();
}

void WorkspaceWidget::setViewMode(QMdiArea::ViewMode mode)
{
    if (mode != QMdiArea::TabbedView) {
        m_mdiArea->setViewMode(mode);
        return;
    }
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    const QObjectList children = m_mdiArea->children();
    for (QObject *child : children) {
        // The area creates its tab bar on entering the tabbed view and drops it on leaving, so the
        // filter and the looks must be applied on every entry. The filter is what makes a double
        // click on the bar leave the tabs.
        if (auto *tabBar = qobject_cast<QTabBar *>(child)) {
            tabBar->installEventFilter(this);
            tabBar->setExpanding(false);
            tabBar->setAutoFillBackground(true);
            break;
        }
    }
}

QMdiArea::ViewMode WorkspaceWidget::viewMode() const
{
    return m_mdiArea->viewMode();
}

void WorkspaceWidget::setActiveSubWindow(QMdiSubWindow *window)
{
    m_mdiArea->setActiveSubWindow(window);
}

void WorkspaceWidget::setBackground(const QBrush &background)
{
    m_mdiArea->setBackground(background);
}

QWidget *WorkspaceWidget::viewport() const
{
    return m_mdiArea->viewport();
}

bool WorkspaceWidget::layoutLocked() const
{
    // Read by WorkspacePane for each event; the lock is enforced there and not in the arranging
    // slots, which still move panes of a locked layout.
    return m_layoutLocked;
}

void WorkspaceWidget::setLayoutLocked(bool arg)
{
    if (m_layoutLocked == arg)
        return;
    m_layoutLocked = arg;
    emit layoutLockedChanged(arg);
}

void WorkspaceWidget::cascadeSubWindows()
{
    m_mdiArea->cascadeSubWindows();
}

void WorkspaceWidget::closeActiveSubWindow()
{
    m_mdiArea->closeActiveSubWindow();
}

void WorkspaceWidget::closeAllSubWindows()
{
    m_mdiArea->closeAllSubWindows();
}

void WorkspaceWidget::activateNextSubWindow()
{
    m_mdiArea->activateNextSubWindow();
}

void WorkspaceWidget::activatePreviousSubWindow()
{
    m_mdiArea->activatePreviousSubWindow();
}

void WorkspaceWidget::closeNonActiveSubWindows()
{
    WorkspacePane *active = activePane();
    // The list is a copy, so windows that close during the loop do not disturb it.
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        if (window != active)
            window->close();
    }
}

void WorkspaceWidget::toggleMaximiseActiveSubWindow()
{
    WorkspacePane *pane = activePane();
    if (!pane)
        return;
    if (pane->isMaximized())
        pane->showNormal();
    else
        pane->showMaximized();
    // queueScale ignores a maximised active pane, so resizes during that time left the arrangement
    // untouched; this catches up after restoring and does nothing after maximising.
    queueScale();
}

void WorkspaceWidget::toggleViewMode()
{
    if (viewMode() == QMdiArea::TabbedView) {
        setViewMode(QMdiArea::SubWindowView);
        queueScale();
    } else {
        setViewMode(QMdiArea::TabbedView);
    }
}

QList<WorkspacePane *> WorkspaceWidget::beginArrangement()
{
    // Comes before the panes are read, since rectangles have no effect as a layout in the tabbed
    // view. The mode therefore changes even when an empty list is returned.
    setViewMode(QMdiArea::SubWindowView);
    if (!activePane())
        return {};
    return visiblePanes();
}

QList<WorkspacePane *> WorkspaceWidget::visiblePanes() const
{
    QList<WorkspacePane *> result;
    const QList<WorkspacePane *> all = panes();
    for (WorkspacePane *pane : all) {
        // Minimised panes take no slot and stay minimised through an arrangement.
        if (!pane->isMinimized())
            result.append(pane);
    }
    return result;
}

void WorkspaceWidget::place(WorkspacePane *pane, const QRect &rect)
{
    // Restored first, so that the rectangle becomes the pane's normal geometry instead of being
    // applied to a maximised one.
    if (pane->isMaximized())
        pane->showNormal();
    pane->setGeometry(rect);
}

void WorkspaceWidget::tileSubWindows()
{
    setViewMode(QMdiArea::SubWindowView);
    if (!activePane())
        return;
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(m_mdiArea->activationOrder());
    // Activates the first window in the area's activation order, so tiling can change the active
    // pane, unlike the layouts that put the former one back.
    if (!windows.isEmpty())
        m_mdiArea->setActiveSubWindow(windows.first());
    m_mdiArea->tileSubWindows();
}

void WorkspaceWidget::horizontalSubWindows()
{
    const QList<WorkspacePane *> panes = beginArrangement();
    if (panes.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    // The check above keeps the divisor from being zero. The division rounds down: three panes in
    // 1000 pixels get 333 each and one pixel stays free at the right.
    const int width = area.width() / panes.size();
    for (int i = 0; i < panes.size(); ++i)
        place(panes.at(i), QRect(i * width, 0, width, area.height()));
}

void WorkspaceWidget::verticalSubWindows()
{
    const QList<WorkspacePane *> panes = beginArrangement();
    if (panes.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int height = area.height() / panes.size();
    for (int i = 0; i < panes.size(); ++i)
        place(panes.at(i), QRect(0, i * height, area.width(), height));
}

void WorkspaceWidget::verticalSubWindows(QList<qreal> columns)
{
    const QList<WorkspacePane *> panes = beginArrangement();
    if (panes.isEmpty())
        return;
    // Noted before the panes are moved, as restoring and minimising them can shift the activation;
    // it is put back at the end.
    WorkspacePane *active = activePane();
    const QRect area = m_mdiArea->viewport()->rect();
    int x = 0;
    for (int i = 0; i < panes.size(); ++i) {
        if (i >= columns.size()) {
            // Panes without a fraction are minimised, and later arrangements then pass over them
            // until the user restores them.
            panes.at(i)->showMinimized();
            continue;
        }
        // The slot can be invoked by name; a fraction that is no number gives no width.
        const qreal fraction = columns.at(i);
        // Each width is cut to whole pixels: 0.7, 0.15 and 0.15 of 1005 give 703, 150 and 150,
        // with two pixels left over. The fractions are not checked to add up to one.
        const int width = std::isfinite(fraction) && fraction > 0 ? int(fraction * area.width()) : 0;
        place(panes.at(i), QRect(x, 0, width, area.height()));
        x += width;
    }
    m_mdiArea->setActiveSubWindow(active);
}

void WorkspaceWidget::layout2()
{
    verticalSubWindows(QList<qreal>{0.7, 0.15, 0.15});
}

void WorkspaceWidget::layout3()
{
    verticalSubWindows(QList<qreal>{0.3, 0.4, 0.15, 0.15});
}

void WorkspaceWidget::layout4()
{
    const QList<WorkspacePane *> panes = beginArrangement();
    if (panes.isEmpty())
        return;
    WorkspacePane *active = activePane();
    const QRect area = m_mdiArea->viewport()->rect();
    // Two panes share a column and the first column is two units wide, hence one unit more than
    // columns. Five panes in 1200 pixels make three columns and a unit of 300: the first is 600
    // wide, the others start at 600 and 900. An odd last pane fills only the upper half.
    const int columns = (panes.size() + 1) / 2;
    const int unit = area.width() / (columns + 1);
    const int height = area.height() / 2;
    for (int i = 0; i < panes.size(); ++i) {
        const int column = i / 2;
        const int x = column == 0 ? 0 : (column + 1) * unit;
        const int width = column == 0 ? 2 * unit : unit;
        place(panes.at(i), QRect(x, (i % 2) * height, width, height));
    }
    m_mdiArea->setActiveSubWindow(active);
}

void WorkspaceWidget::layoutInRowsOrColumns(int rowOrColumnCount, bool inRows)
{
    const QList<WorkspacePane *> panes = beginArrangement();
    // A count below one is refused because it is used as a divisor below.
    if (panes.isEmpty() || rowOrColumnCount < 1)
        return;
    WorkspacePane *active = activePane();
    const QRect area = m_mdiArea->viewport()->rect();
    const int count = panes.size();
    // Rounds up so that every pane finds a cell: five panes in two rows need three columns. Pane 2
    // then goes to row 0, column 1; with two columns instead it goes to row 1, column 0.
    const int other = (count + rowOrColumnCount - 1) / rowOrColumnCount;
    const int rows = inRows ? rowOrColumnCount : other;
    const int columns = inRows ? other : rowOrColumnCount;
    const int width = area.width() / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        // In rows the grid fills column by column, in columns row by row.
        const int row = inRows ? i % rows : i / columns;
        const int column = inRows ? i / rows : i % columns;
        place(panes.at(i), QRect(column * width, row * height, width, height));
    }
    m_mdiArea->setActiveSubWindow(active);
}

void WorkspaceWidget::queueScale()
{
    const WorkspacePane *active = activePane();
    // The property on this widget turns off scaling altogether; on a single window, scale reads it
    // to keep that window's size.
    if (!active || active->isMaximized() || property("DontAutoScale").toBool())
        return;
    m_scaleTimer->start();
}

void WorkspaceWidget::scale()
{
    // Stopped before the early return below, or the repeating timer would keep firing.
    m_scaleTimer->stop();

    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    QRect bounds;
    for (const QMdiSubWindow *window : windows)
        bounds |= window->geometry();
    const QRect area = m_mdiArea->viewport()->rect();
    // Nothing to scale from, or nothing to scale into: scaling into an empty viewport would
    // flatten the arrangement for good.
    if (bounds.isEmpty() || area.isEmpty())
        return;

    // The factors map the rectangle around all windows onto the viewport, so gaps at the outer
    // edges vanish. With bounds 800 wide and a viewport of 1000, a window 200 from the left and
    // 400 wide moves to 250 and becomes 500 wide.
    const qreal sx = qreal(area.width()) / bounds.width();
    const qreal sy = qreal(area.height()) / bounds.height();
    for (QMdiSubWindow *window : windows) {
        const QRect frame = window->geometry();
        int x = roundHalfUp((frame.x() - bounds.left()) * sx);
        int y = roundHalfUp((frame.y() - bounds.top()) * sy);
        QSize size(roundHalfUp(frame.width() * sx), roundHalfUp(frame.height() * sy));
        if (window->property("DontAutoScale").toBool()) {
            // A window of fixed size only moves, and is pushed back when it would stick out: at y
            // 500 with height 200 in a viewport of 600 it goes to 400.
            size = frame.size();
            if (y + size.height() > area.height())
                y = area.height() - size.height();
            if (x + size.width() > area.width())
                x = area.width() - size.width();
        }
        window->setGeometry(QRect(QPoint(x, y), size));
    }
}

void WorkspaceWidget::onSubWindowActivated(QMdiSubWindow *window)
{
    auto *pane = qobject_cast<WorkspacePane *>(window);
    // The area reports null when no window is active; the remembered pane is kept then, and its
    // return emits nothing as it is no change.
    if (!pane || pane == m_lastActivatedPane.data())
        return;
    m_lastActivatedPane = pane;
    emit paneActivated(pane);
}

bool WorkspaceWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The parent check limits this to the area's own tab bar; tab bars inside a document keep
    // their double click.
    if (event->type() == QEvent::MouseButtonDblClick && watched->parent() == m_mdiArea
        && qobject_cast<QTabBar *>(watched)) {
        // Leaving the tabbed view deletes the tab bar, which is still delivering this event:
        // switch once the delivery is over.
        QTimer::singleShot(0, this, &WorkspaceWidget::toggleViewMode);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceWidget::resizeEvent(QResizeEvent *event)
{
    // Only queued here, because the area gets its new size after this event; the timer fires when
    // the viewport is up to date.
    queueScale();
    QWidget::resizeEvent(event);
}
