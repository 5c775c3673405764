/*
 * Checks how titled panes are arranged, rescaled, locked and painted in a WorkspaceWidget. Area
 * shows a widget with a chosen number of panes and gives its viewport an exact size, so tests can
 * state expected geometry in pixels. After a resize the panes are rescaled by a timer; tests
 * therefore resize through Area::setViewportSize(), which waits for that timer before geometries()
 * is read. The style tests ask MdiStyle directly for rectangles, hints and icons, or render panes
 * and sample the colours of their pixels.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "app/style/mdistyle.h"
#include "app/workspace/workspacepane.h"
#include "app/workspace/workspacewidget.h"
#include "support/colorprobe.h"

// Makes the list of rectangles known as a meta-type, which the test table needs to store it in a
// column and QFETCH needs to read it back.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// An area on screen with a number of titled panes; the last one added is active.
struct Area
{
    // Panes are added before the viewport gets its final size, so this last resize already
    // rescales them. With one pane of 120 by 90 the pane then fills the whole viewport.
    explicit Area(int count, QSize viewportSize = QSize(300, 200))
    {
        // Small viewports need the area narrower than its layout's default minimum.
        widget.setMinimumSize(1, 1);
        // Starts from a plain size so that the panes are added to a laid-out, visible widget; the
        // size asked for is set at the end.
        widget.resize(400, 300);
        widget.show();
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("Chart %1").arg(i + 1));
        setViewportSize(viewportSize);
    }

    // Adds a pane the way the program does, by handing over a content widget, and makes it the
    // active one. Tests rely on panes keeping this order: the expected rectangles are listed by
    // it.
    WorkspacePane *add(const QString &title)
    {
        auto *content = new QLabel(title);
        // Gives the content an opaque background, so that rendered images show the label's own
        // colour below the title bar.
        content->setAutoFillBackground(true);
        WorkspacePane *pane = widget.addSubWindow(content);
        pane->setWindowTitle(title);
        // Each pane is shifted by 20 and 10 pixels against the one before: the third starts at
        // (40, 20). The stack has real bounds this way, and no two panes coincide.
        pane->setGeometry(20 * panes.size(), 10 * panes.size(), 120, 90);
        pane->show();
        widget.setActiveSubWindow(pane);
        panes.append(pane);
        return pane;
    }

    // Resizes the area so that its viewport gets this size, and lets the scale pass run.
    bool setViewportSize(QSize size)
    {
        // The difference is what frame and layout take away from the viewport. If that were 4
        // pixels each way, a wish for 300 by 200 would resize the widget to 304 by 204.
        widget.resize(size + (widget.size() - widget.viewport()->size()));
        // False either when the viewport missed the size or when the timer did not finish. Tests
        // wrap the call in QVERIFY, since geometry read after a miss would be meaningless.
        return widget.viewport()->size() == size && settle();
    }

    bool settle()
    {
        // Found by type, so this counts on the scale timer being the first QTimer in the widget's
        // object tree. A further timer added to the widget could make tests wait for the wrong
        // one.
        auto *timer = widget.findChild<QTimer *>();
        // Handles events until the timer has stopped; without that the scaling would not yet have
        // happened. If no scale was queued it returns at once.
        return QTest::qWaitFor([timer] { return !timer->isActive(); });
    }

    QList<QRect> geometries() const
    {
        // A minimised pane is reported as a null rectangle, because its size is set by the style
        // and says nothing about the arrangement. In expected lists it is written as {}.
        QList<QRect> result;
        for (WorkspacePane *pane : panes)
            result.append(pane->isMinimized() ? QRect() : pane->geometry());
        return result;
    }

    // Reaches the inner area for things the widget does not pass on, such as adding a sub-window
    // that is no pane.
    QMdiArea *mdiArea() { return widget.findChild<QMdiArea *>(); }

    WorkspaceWidget widget;
    // Filled by add() and not updated when panes close, so entries may dangle after a close. The
    // list the widget itself keeps is widget.panes().
    QList<WorkspacePane *> panes;
};

using Arrangement = std::function<void(WorkspaceWidget &)>;

// Names each arrangement so that data rows can refer to it by a string and other tests can run
// through the whole set. The two entries with counts of 0 and -1 are there for those loops.
QMap<QString, Arrangement> arrangementTable()
{
    return {
        {"horizontal", [](WorkspaceWidget &w) { w.horizontalSubWindows(); }},
        {"vertical", [](WorkspaceWidget &w) { w.verticalSubWindows(); }},
        {"columns", [](WorkspaceWidget &w) { w.verticalSubWindows(QList<qreal>{0.5, 0.25}); }},
        {"layout2", [](WorkspaceWidget &w) { w.layout2(); }},
        {"layout3", [](WorkspaceWidget &w) { w.layout3(); }},
        {"layout4", [](WorkspaceWidget &w) { w.layout4(); }},
        {"2 rows", [](WorkspaceWidget &w) { w.layoutInRowsOrColumns(2, true); }},
        {"2 columns", [](WorkspaceWidget &w) { w.layoutInRowsOrColumns(2, false); }},
        {"0 rows", [](WorkspaceWidget &w) { w.layoutInRowsOrColumns(0, true); }},
        {"-1 columns", [](WorkspaceWidget &w) { w.layoutInRowsOrColumns(-1, false); }},
        {"tile", [](WorkspaceWidget &w) { w.tileSubWindows(); }},
        {"cascade", [](WorkspaceWidget &w) { w.cascadeSubWindows(); }},
    };
}

QImage render(QWidget *widget)
{
    // A fixed format without alpha makes images comparable with each other and pixel colours
    // comparable with plain RGB values.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isDark(QColor c)
{
    // The limit lies between the text and icon colours and the title bars: the bars have channels
    // of 141 and above and do not count, while the icon colour (20, 30, 35) does.
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    // In a mouse move no button has changed, so button() must be NoButton and the held ones are
    // given in buttons. A move sent with LeftButton here would not look like a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// Hovers over the title bar, presses, drags by offset and releases, as a user would.
void dragTitle(WorkspacePane *pane, QPoint offset, Qt::KeyboardModifiers modifiers)
{
    // Grabs the bar 20 pixels from its right end, clear of the buttons at the left, and 8 pixels
    // down, which is inside even the low 14-pixel bar.
    const QPoint start = pane->mapToParent(QPoint(pane->width() - 20, 8));
    // The path is kept in the parent's coordinates and converted anew for each event. The pane
    // moves during the drag, so fixed local positions would drift along with it.
    const auto at = [pane](QPoint inParent) { return pane->mapFromParent(inParent); };
    // The move without a button comes first because the sub-window works out from hovering which
    // operation a press would start.
    sendMouse(pane, QEvent::MouseMove, at(start), Qt::NoButton, modifiers);
    sendMouse(pane, QEvent::MouseButtonPress, at(start), Qt::LeftButton, modifiers);
    // The half-way step makes it a real drag of two moves. For an offset of (40, 30) the pointer
    // goes by (20, 15) and then the full way.
    sendMouse(pane, QEvent::MouseMove, at(start + offset / 2), Qt::LeftButton, modifiers);
    sendMouse(pane, QEvent::MouseMove, at(start + offset), Qt::LeftButton, modifiers);
    sendMouse(pane, QEvent::MouseButtonRelease, at(start + offset), Qt::NoButton, modifiers);
}

// A 200 by 20 bar with buttons to maximise and close, as on a pane; the expected rectangles in
// subControlRects_data() are worked out for this width.
QStyleOptionTitleBar titleBarOption(Qt::WindowStates states = Qt::WindowNoState)
{
    QStyleOptionTitleBar option;
    option.rect = QRect(0, 0, 200, 20);
    option.titleBarState = states;
    option.titleBarFlags = Qt::SubWindow | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    option.subControls = QStyle::SC_All;
    return option;
}

} // namespace

// The slots with a _data partner run once per row. The tests share no state: each builds its own
// Area or MdiStyle.
class tst_workspacewidget : public QObject
{
    Q_OBJECT

private slots:
    void addSubWindow();
    void newPaneDoesNotOpenMaximised();
    void activePane();
    void arrangements_data();
    void arrangements();
    void columnsByName();
    void arrangementsLeaveMaximisedState();
    void arrangementsWithoutVisiblePanes();
    void arrangementsWithoutActivePane();
    void onePaneFillsTheViewport();
    void rescalingKeepsProportions();
    void halvesRoundUp();
    void paneThatKeepsItsSize();
    void noQueuedScale_data();
    void noQueuedScale();
    void scaleWithEmptyBounds();
    void lockedLayout();
    void titleBarHeights();
    void titleBarRendering();
    void titlePlaceholderRemoved();
    void subControlRects_data();
    void subControlRects();
    void buttonIcons();
    void styleHints();
    void viewMode();
    void closeNonActive();
    void screenshot();
};

void tst_workspacewidget::addSubWindow()
{
    Area area(1);
    WorkspacePane *pane = area.panes.first();
    QVERIFY(pane->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(pane->windowFlags() & Qt::WindowCloseButtonHint);
    // The minimise button is left out on purpose of the check: panes can still be minimised by
    // arrangements that have no place for them.
    QVERIFY(!(pane->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(pane->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(qobject_cast<MdiStyle *>(pane->style()));
    QVERIFY(qobject_cast<QLabel *>(pane->widget()));

    // "Close All" closes every pane and has an accelerator no other entry uses.
    QAction *closeAll = pane->systemMenu()->actions().last();
    QCOMPARE(QString(closeAll->text()).remove(QLatin1Char('&')), QStringLiteral("Close All"));
    QSet<QChar> letters;
    // Two entries with the same accelerator would make the key merely step between them, so the
    // letters must be unique regardless of case.
    for (QAction *action : pane->systemMenu()->actions()) {
        // A doubled ampersand stands for a literal one and marks no accelerator, so it is removed
        // before the marker is looked up.
        const QString text = QString(action->text()).remove(QStringLiteral("&&"));
        const int marker = text.indexOf(QLatin1Char('&'));
        // Separators have no text and so no marker; they are skipped before the check that demands
        // one.
        if (action->isSeparator())
            continue;
        QVERIFY2(marker >= 0, qPrintable(action->text()));
        QVERIFY2(!letters.contains(text.at(marker + 1).toUpper()), qPrintable(action->text()));
        letters.insert(text.at(marker + 1).toUpper());
    }

    // A pane made by the caller is added as it is.
    auto *own = new WorkspacePane;
    own->setWidget(new QLabel(QStringLiteral("own")));
    // The very same object comes back, not a new pane wrapped around it, and it counts as a pane
    // from then on.
    QCOMPARE(area.widget.addSubWindow(own), own);
    QCOMPARE(area.widget.panes().size(), 2);

    // The entry belongs to the first pane's menu, yet it must close the others as well, including
    // the one added after the menu was made.
    QPointer<WorkspacePane> closed = pane;
    area.add(QStringLiteral("third"));
    closeAll->trigger();
    QTRY_VERIFY(closed.isNull());
    QTRY_VERIFY(area.widget.panes().size() <= 1); // the caller's pane is not deleted on close
}

void tst_workspacewidget::newPaneDoesNotOpenMaximised()
{
    Area area(1);
    // QMdiArea normally passes the maximised state on to the next window that is activated, so a
    // pane added now would open maximised unless that is prevented.
    area.panes.first()->showMaximized();
    WorkspacePane *second = area.add(QStringLiteral("second"));
    QVERIFY(second->isVisible());
    QVERIFY(!second->isMaximized());
    QCOMPARE(area.widget.activePane(), second);
    // The option that holds the maximising back may be set while the pane is added but must not
    // remain, or later switching between panes would behave differently.
    QVERIFY(!area.mdiArea()->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));

    // Switching between panes afterwards is the area's usual business.
    area.widget.toggleMaximiseActiveSubWindow();
    QVERIFY(second->isMaximized());
}

void tst_workspacewidget::activePane()
{
    // QSignalSpy stores arguments by their meta-type, so both pointer types are registered before
    // the spies are made.
    qRegisterMetaType<WorkspacePane *>();
    qRegisterMetaType<QMdiSubWindow *>();
    Area area(2);
    // Created after the Area, so that activations from adding the two panes are not counted.
    QSignalSpy activated(&area.widget, &WorkspaceWidget::paneActivated);
    QSignalSpy forwarded(&area.widget, &WorkspaceWidget::subWindowActivated);
    QCOMPARE(area.widget.activePane(), area.panes.at(1));

    area.widget.setActiveSubWindow(area.panes.at(0));
    QCOMPARE(area.widget.activePane(), area.panes.at(0));
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().value<WorkspacePane *>(), area.panes.at(0));
    QCOMPARE(forwarded.size(), 1);

    // Deactivating announces no pane, and the last one still answers while none is current.
    area.widget.setActiveSubWindow(nullptr);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(area.widget.activePane(), area.panes.at(0));

    // Re-activating the remembered pane is no change.
    area.widget.setActiveSubWindow(area.panes.at(0));
    // The pane was remembered while nothing was current. Coming back to it therefore sends no
    // second paneActivated, even though the inner area did change its active window.
    QCOMPARE(activated.size(), 1);

    // A sub-window of another kind is no pane.
    auto *foreign = area.mdiArea()->addSubWindow(new QLabel(QStringLiteral("foreign")));
    foreign->show();
    area.mdiArea()->setActiveSubWindow(foreign);
    QCOMPARE(area.widget.activePane(), nullptr);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(area.widget.panes(), area.panes);
}

void tst_workspacewidget::arrangements_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QList<QRect>>("expected"); // a null rectangle: minimised

    // 100 / 3 is cut to 33, and the spare pixel stays free at the right edge; the widths are not
    // stretched to fill it.
    QTest::newRow("side by side in 100 px") << "horizontal" << 3 << QSize(100, 60)
                                            << QList<QRect>{{0, 0, 33, 60}, {33, 0, 33, 60}, {66, 0, 33, 60}};
    QTest::newRow("stacked") << "vertical" << 3 << QSize(100, 61)
                             << QList<QRect>{{0, 0, 100, 20}, {0, 20, 100, 20}, {0, 40, 100, 20}};
    // The fractions 0.5 and 0.25 of 201 pixels give 100.5 and 50.25, cut to 100 and 50. The third
    // pane has no fraction and is minimised.
    QTest::newRow("columns, the rest minimised")
        << "columns" << 3 << QSize(201, 100) << QList<QRect>{{0, 0, 100, 100}, {100, 0, 50, 100}, {}};
    // The widths are 70, 15 and 15 per cent of 200 pixels, so there are three places; the fourth
    // and fifth panes are minimised.
    QTest::newRow("layout2 with five")
        << "layout2" << 5 << QSize(200, 100)
        << QList<QRect>{{0, 0, 140, 100}, {140, 0, 30, 100}, {170, 0, 30, 100}, {}, {}};
    // Four columns of 30, 40, 15 and 15 per cent: on 200 pixels they are 60, 80, 30 and 30 wide,
    // and each starts where the last one ends.
    QTest::newRow("layout3 with four")
        << "layout3" << 4 << QSize(200, 100)
        << QList<QRect>{{0, 0, 60, 100}, {60, 0, 80, 100}, {140, 0, 30, 100}, {170, 0, 30, 100}};
    // Panes go in pairs, one above the other. The first column is twice as wide as the rest: two
    // columns make three shares of 100 pixels, two of them for the first column.
    QTest::newRow("layout4 with three")
        << "layout4" << 3 << QSize(300, 100) << QList<QRect>{{0, 0, 200, 50}, {0, 50, 200, 50}, {200, 0, 100, 50}};
    // Five panes need three columns and so four shares: 401 / 4 is cut to 100, which makes the
    // first column 200 wide. The row height is 101 / 2, cut to 50.
    QTest::newRow("layout4 with five")
        << "layout4" << 5 << QSize(401, 101)
        << QList<QRect>{{0, 0, 200, 50}, {0, 50, 200, 50}, {200, 0, 100, 50}, {200, 50, 100, 50}, {300, 0, 100, 50}};
    // Five panes in two rows need three columns, as 5 / 2 is rounded up, and each is 300 / 3 = 100
    // wide. The last column has one pane and leaves its lower half empty.
    QTest::newRow("two rows fill column by column")
        << "2 rows" << 5 << QSize(300, 100)
        << QList<QRect>{{0, 0, 100, 50}, {0, 50, 100, 50}, {100, 0, 100, 50}, {100, 50, 100, 50}, {200, 0, 100, 50}};
    // The same count by columns: three rows of 90 / 3 = 30 pixels, filled from left to right.
    QTest::newRow("two columns fill row by row")
        << "2 columns" << 5 << QSize(200, 90)
        << QList<QRect>{{0, 0, 100, 30}, {100, 0, 100, 30}, {0, 30, 100, 30}, {100, 30, 100, 30}, {0, 60, 100, 30}};
    // The number of rows asked for is kept even with fewer panes, so a single pane takes just the
    // upper half.
    QTest::newRow("one row") << "2 rows" << 1 << QSize(300, 100) << QList<QRect>{{0, 0, 300, 50}};
}

void tst_workspacewidget::arrangements()
{
    QFETCH(QString, arrangement);
    QFETCH(int, count);
    QFETCH(QSize, viewport);
    QFETCH(QList<QRect>, expected);

    Area area(count, viewport);
    QVERIFY(area.widget.viewport()->size() == viewport);
    WorkspacePane *active = area.widget.activePane();
    // Starts in the tabbed view so that the switch back to sub-windows, which an arrangement has
    // to make, is visible in the check below.
    area.widget.setViewMode(QMdiArea::TabbedView);

    // The key must be in arrangementTable(): an unknown one gives an empty std::function, and
    // calling that throws.
    arrangementTable().value(arrangement)(area.widget);
    QCOMPARE(area.widget.viewMode(), QMdiArea::SubWindowView);
    QCOMPARE(area.geometries(), expected);
    // The pane that was active stays active, even when it was minimised.
    QCOMPARE(area.widget.activePane(), active);
}

void tst_workspacewidget::columnsByName()
{
    // The column fractions travel through the meta-object system, queued as well.
    Area area(2, QSize(200, 100));
    // Queued delivery copies the argument by its meta-type, and the slot is found by its name and
    // the spelling of the parameter type. Changing either breaks callers by name without a compile
    // error.
    QVERIFY(QMetaObject::invokeMethod(&area.widget, "verticalSubWindows", Qt::QueuedConnection,
                                      Q_ARG(QList<qreal>, (QList<qreal>{0.25, 0.75}))));
    // Waits because the call runs when the event loop next turns. The widths are 0.25 and 0.75 of
    // 200 pixels.
    QTRY_COMPARE(area.geometries(), (QList<QRect>{{0, 0, 50, 100}, {50, 0, 150, 100}}));
}

void tst_workspacewidget::arrangementsLeaveMaximisedState()
{
    Area area(2, QSize(200, 100));
    area.panes.last()->showMaximized();
    // A maximised pane would cover the others and ignore its new place, so the arrangement first
    // has to bring it back to normal.
    area.widget.horizontalSubWindows();
    QVERIFY(!area.panes.last()->isMaximized());
    QCOMPARE(area.geometries(), (QList<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}}));
}

void tst_workspacewidget::arrangementsWithoutVisiblePanes()
{
    const auto all = arrangementTable();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Area area(3, QSize(300, 200));
        for (WorkspacePane *pane : area.panes)
            pane->showMinimized();
        // The first pane is made active so that the arrangements get past the case of no active
        // pane, which the next test covers, and really meet an empty set of visible ones.
        area.widget.setActiveSubWindow(area.panes.first());
        QVERIFY(area.widget.activePane());
        it.value()(area.widget);
        for (WorkspacePane *pane : area.panes)
            QVERIFY2(pane->isMinimized(), qPrintable(it.key()));
        // Must return normally as well, with nothing but minimised panes to work on.
        area.widget.scale();
    }

    // A count below one leaves visible panes where they are.
    Area area(3, QSize(300, 200));
    // Taken after the Area has scaled its cascade to the viewport; the two calls below must not
    // move anything.
    const QList<QRect> before = area.geometries();
    area.widget.layoutInRowsOrColumns(0, true);
    area.widget.layoutInRowsOrColumns(-3, false);
    QCOMPARE(area.geometries(), before);
}

void tst_workspacewidget::arrangementsWithoutActivePane()
{
    // An empty area and an area whose current window is no pane: only the view changes.
    const auto all = arrangementTable();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Area empty(0);
        it.value()(empty.widget);
        // With no panes there are no bounds to scale from, and the call has to cope with that too.
        empty.widget.scale();

        Area area(2, QSize(300, 200));
        auto *foreign = area.mdiArea()->addSubWindow(new QLabel(QStringLiteral("foreign")));
        foreign->setGeometry(200, 100, 50, 50);
        foreign->show();
        area.mdiArea()->setActiveSubWindow(foreign);
        const QList<QRect> before = area.geometries();
        // Set after the geometries are read and undone by the arrangement, so the panes must come
        // back from the tabbed view exactly where they were.
        area.widget.setViewMode(QMdiArea::TabbedView);
        it.value()(area.widget);
        // For the cascade it is enough that the call returns; neither the view nor the geometries
        // are compared.
        if (it.key() == QLatin1String("cascade"))
            continue;
        QCOMPARE(area.widget.viewMode(), QMdiArea::SubWindowView);
        QCOMPARE(area.geometries(), before);
    }
}

void tst_workspacewidget::onePaneFillsTheViewport()
{
    Area area(1, QSize(300, 200));
    // The lone pane started as 120 by 90 at the origin and is its own bounds, so scaling the
    // bounds to the viewport makes it fill the area.
    QCOMPARE(area.panes.first()->geometry(), QRect(0, 0, 300, 200));
    QVERIFY(area.setViewportSize(QSize(517, 233)));
    QCOMPARE(area.panes.first()->geometry(), QRect(0, 0, 517, 233));
}

void tst_workspacewidget::rescalingKeepsProportions()
{
    Area area(3, QSize(300, 200));
    area.widget.horizontalSubWindows();
    // The bounds are 300 by 200. Going to 600 by 100 doubles the x values and halves the y values,
    // so the two directions scale independently of each other.
    QVERIFY(area.setViewportSize(QSize(600, 100)));
    QCOMPARE(area.geometries(), (QList<QRect>{{0, 0, 200, 100}, {200, 0, 200, 100}, {400, 0, 200, 100}}));

    // 200.67 rounds to 201, 100.33 to 100.
    area.widget.layoutInRowsOrColumns(1, true);
    QVERIFY(area.setViewportSize(QSize(301, 100)));
    QCOMPARE(area.geometries(), (QList<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {201, 0, 100, 100}}));

    // A minimised pane counts towards the bounds and is scaled with the others.
    area.panes.last()->showMinimized();
    area.widget.horizontalSubWindows();
    QVERIFY(area.setViewportSize(QSize(602, 200)));
    // Only the proportion is compared here, as the exact widths depend on where the minimised pane
    // lies within the bounds.
    QCOMPARE(area.panes.at(0)->geometry().width(), area.panes.at(1)->geometry().width());
    QVERIFY(area.panes.last()->isMinimized());
}

void tst_workspacewidget::halvesRoundUp()
{
    // 128 x 257 / 256 is exactly 128.5.
    Area area(2, QSize(256, 100));
    area.widget.horizontalSubWindows();
    QVERIFY(area.setViewportSize(QSize(257, 100)));
    // Position and width are rounded separately, so both become 129. The second pane then ends at
    // 258, one pixel past the viewport, and that is accepted.
    QCOMPARE(area.geometries(), (QList<QRect>{{0, 0, 129, 100}, {129, 0, 129, 100}}));
}

void tst_workspacewidget::paneThatKeepsItsSize()
{
    Area area(2, QSize(200, 200));
    WorkspacePane *fixed = area.panes.at(1);
    // Set on a pane, this property keeps its size but not its place: the position is still scaled.
    // Set on the whole area it has another effect, shown in noQueuedScale().
    fixed->setProperty("DontAutoScale", true);
    // Together the two panes span exactly 200 by 200, the size of the viewport, so the first
    // resize scales by a factor of 2.
    area.panes.at(0)->setGeometry(0, 0, 150, 200);
    fixed->setGeometry(150, 150, 50, 50);

    QVERIFY(area.setViewportSize(QSize(400, 400)));
    QCOMPARE(area.panes.at(0)->geometry(), QRect(0, 0, 300, 400));
    QCOMPARE(fixed->geometry(), QRect(300, 300, 50, 50));

    // Shrinking would push it past the right and bottom edges: it sits flush with them.
    QVERIFY(area.setViewportSize(QSize(140, 120)));
    QCOMPARE(area.panes.at(0)->geometry(), QRect(0, 0, 120, 120));
    QCOMPARE(fixed->geometry(), QRect(90, 70, 50, 50));
}

void tst_workspacewidget::noQueuedScale_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("area says DontAutoScale") << "property";
    QTest::newRow("active pane maximised") << "maximised";
}

void tst_workspacewidget::noQueuedScale()
{
    QFETCH(QString, reason);
    Area area(2, QSize(200, 100));
    area.widget.horizontalSubWindows();
    if (reason == QLatin1String("property"))
        area.widget.setProperty("DontAutoScale", true);
    else
        area.panes.last()->showMaximized();
    // Read after the property or the maximising has taken effect, so what is compared is just the
    // influence of the resize.
    const QRect first = area.panes.first()->geometry();

    // The call succeeds with the timer idle, since in both cases the resize does not start a
    // scale.
    QVERIFY(area.setViewportSize(QSize(400, 300)));
    QCOMPARE(area.panes.first()->geometry(), first);

    if (reason == QLatin1String("property")) {
        // A direct call still rescales.
        area.widget.scale();
        // The property holds back just the automatic pass. Called directly, scale() takes the
        // bounds of 200 by 100 to 400 by 300, so each pane becomes 200 by 300.
        QCOMPARE(area.geometries(), (QList<QRect>{{0, 0, 200, 300}, {200, 0, 200, 300}}));
    }
}

void tst_workspacewidget::scaleWithEmptyBounds()
{
    Area area(2, QSize(200, 100));
    for (WorkspacePane *pane : area.panes)
        pane->setGeometry(10, 10, 0, 0);
    area.widget.scale();
    QCOMPARE(area.geometries(), (QList<QRect>{{10, 10, 0, 0}, {10, 10, 0, 0}}));
}

void tst_workspacewidget::lockedLayout()
{
    Area area(1, QSize(400, 300));
    // Sub-windows follow the mouse only in an active window.
    QApplication::setActiveWindow(&area.widget);
    if (!QTest::qWaitForWindowActive(&area.widget))
        QSKIP("The platform does not activate windows without a window manager");
    WorkspacePane *pane = area.panes.first();
    // A single pane fills the viewport after setup, so it is made smaller here to have room to
    // move.
    pane->setGeometry(50, 50, 200, 150);

    // The drag moves an unlocked pane.
    dragTitle(pane, QPoint(40, 30), Qt::NoModifier);
    QCOMPARE(pane->geometry(), QRect(90, 80, 200, 150));
    pane->setGeometry(50, 50, 200, 150);

    QSignalSpy changed(&area.widget, &WorkspaceWidget::layoutLockedChanged);
    area.widget.setLayoutLocked(true);
    // Setting the same value again must not emit the signal a second time, which the count of one
    // confirms.
    area.widget.setLayoutLocked(true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toBool(), true);
    // The lock can also be read as a property by name, for code that does not know the class.
    QVERIFY(area.widget.property("layoutLocked").toBool());

    dragTitle(pane, QPoint(40, 30), Qt::NoModifier);
    QCOMPARE(pane->geometry(), QRect(50, 50, 200, 150));

    // Keys and the context menu are refused outright, Control or not.
    QObject *object = pane;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    // The pane reports the event as handled but leaves it unaccepted: it does nothing with the key
    // itself, and the sender can see that it was not used.
    QVERIFY(object->event(&key));
    QVERIFY(!key.isAccepted());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(60, 8), pane->mapToGlobal(QPoint(60, 8)),
                           Qt::ControlModifier);
    QVERIFY(object->event(&menu));
    QVERIFY(!menu.isAccepted());
    // The position lies in the title bar, where the system menu would normally open.
    QVERIFY(!pane->systemMenu()->isVisible());

    // Control lets the drag through.
    dragTitle(pane, QPoint(40, 30), Qt::ControlModifier);
    QCOMPARE(pane->geometry(), QRect(90, 80, 200, 150));

    area.widget.setLayoutLocked(false);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toBool(), false);
    // The opposite offset takes the pane from (90, 80) back to (50, 50) and proves that unlocking
    // restores plain dragging.
    dragTitle(pane, QPoint(-40, -30), Qt::NoModifier);
    QCOMPARE(pane->geometry(), QRect(50, 50, 200, 150));
}

void tst_workspacewidget::titleBarHeights()
{
    Area area(1, QSize(400, 300));
    MdiStyle *style = qobject_cast<MdiStyle *>(area.panes.first()->style());
    QVERIFY(style);

    // The property set before the pane is added, before it is shown, and on a shown pane.
    auto *own = new WorkspacePane;
    own->setWidget(new QLabel(QStringLiteral("ticket")));
    own->setProperty("DontShowWindowTitle", true);
    area.widget.addSubWindow(own)->show();
    WorkspacePane *added = area.widget.addSubWindow(new QLabel(QStringLiteral("ticket")));
    added->setProperty("DontShowWindowTitle", true);
    added->show();
    WorkspacePane *shown = area.add(QStringLiteral("shown"));
    shown->setProperty("DontShowWindowTitle", true);

    for (WorkspacePane *low : {own, added, shown}) {
        QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, low), 14);
        // The content starts right below the bar.
        QCOMPARE(low->widget()->geometry().top(), 14);
    }
    // Panes without the property keep the normal 20 pixels, and so does a query without a widget.
    QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area.panes.first()), 20);
    QCOMPARE(area.panes.first()->widget()->geometry().top(), 20);
    QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight), 20);
    QCOMPARE(style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 1);

    // The height has to follow the property on a visible pane in both directions, with the content
    // moving along at once.
    shown->setProperty("DontShowWindowTitle", false);
    QCOMPARE(shown->widget()->geometry().top(), 20);
}

void tst_workspacewidget::titleBarRendering()
{
    Area area(2, QSize(600, 300));
    area.widget.horizontalSubWindows();
    WorkspacePane *inactive = area.panes.at(0);
    WorkspacePane *active = area.panes.at(1);
    QCOMPARE(area.widget.activePane(), active);

    const QColor activeBar(181, 178, 177);
    const QColor inactiveBar(141, 141, 141);
    const QImage activeImage = render(active);
    const QImage inactiveImage = render(inactive);
    // Four pixels in from the right edge: past the title text and the buttons, and inside the
    // frame of one pixel, so the sample hits bare bar or content.
    const int right = active->width() - 4;
    QCOMPARE(activeImage.pixelColor(right, 10), activeBar);
    QCOMPARE(inactiveImage.pixelColor(right, 10), inactiveBar);
    // The frame in the bar's colour, the content below the bar.
    QCOMPARE(activeImage.pixelColor(0, 150), activeBar);
    QCOMPARE(inactiveImage.pixelColor(0, 150), inactiveBar);
    // Row 21 is just below the 20 pixels of the bar, so it must already belong to the content.
    QVERIFY(activeImage.pixelColor(right, 21) != activeBar);

    // Close and maximise buttons at the left, dark on the bar; the bold title after them.
    QVERIFY(countPixels(activeImage, QRect(5, 0, 20, 20), isDark) > 10);
    QVERIFY(countPixels(activeImage, QRect(23, 0, 20, 20), isDark) > 5);
    QVERIFY(countPixels(activeImage, QRect(54, 0, 100, 20), isDark) > 20);

    // Without the title: a 14-pixel bar with its buttons and no text.
    active->setProperty("DontShowWindowTitle", true);
    QCOMPARE(active->widget()->geometry().top(), 14);
    const QImage low = render(active);
    QCOMPARE(low.pixelColor(right, 7), activeBar);
    QVERIFY(countPixels(low, QRect(5, 0, 14, 14), isDark) > 10);
    // The strip from 54 on would hold the title. It ends short of the right edge, so the count of
    // zero speaks for the text alone.
    QCOMPARE(countPixels(low, QRect(54, 0, active->width() - 60, 14), isDark), 0);
}

void tst_workspacewidget::titlePlaceholderRemoved()
{
    Area area(2, QSize(600, 300));
    area.widget.horizontalSubWindows();
    // "[*]" is Qt's placeholder for the mark of a modified window. Unmodified, it must vanish from
    // the painted title, so both bars have to look the same.
    area.panes.at(0)->setWindowTitle(QStringLiteral("EUR/USD[*]"));
    area.panes.at(1)->setWindowTitle(QStringLiteral("EUR/USD"));
    // With no active pane both bars are painted in the inactive colours; otherwise they would
    // differ for that reason alone.
    area.widget.setActiveSubWindow(nullptr);
    const QRect bar(0, 0, area.panes.at(0)->width(), 20);
    QCOMPARE(render(area.panes.at(0)).copy(bar), render(area.panes.at(1)).copy(bar));
}

void tst_workspacewidget::subControlRects_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("noTitle");
    QTest::addColumn<int>("subControl");
    QTest::addColumn<QRect>("expected");

    // Marks a button that is not shown: it has no size and lies outside the bar, so no click can
    // hit it.
    const QRect hidden(-13, -13, 0, 0);
    QTest::newRow("close") << false << false << int(QStyle::SC_TitleBarCloseButton) << QRect(5, 0, 20, 20);
    QTest::newRow("close, no title") << false << true << int(QStyle::SC_TitleBarCloseButton) << QRect(5, 0, 14, 14);
    // Buttons start at 5 and 23 whether the bar is 20 or 14 high; just their size follows the
    // height.
    QTest::newRow("maximise") << false << false << int(QStyle::SC_TitleBarMaxButton) << QRect(23, 0, 20, 20);
    QTest::newRow("maximise when maximised") << true << false << int(QStyle::SC_TitleBarMaxButton) << hidden;
    QTest::newRow("restore") << false << false << int(QStyle::SC_TitleBarNormalButton) << hidden;
    // Maximise and restore share the place at 23, and the window state decides which of the two is
    // there.
    QTest::newRow("restore when maximised")
        << true << false << int(QStyle::SC_TitleBarNormalButton) << QRect(23, 0, 20, 20);
    QTest::newRow("restore when maximised, no title")
        << true << true << int(QStyle::SC_TitleBarNormalButton) << QRect(23, 0, 14, 14);
    QTest::newRow("system menu") << false << false << int(QStyle::SC_TitleBarSysMenu) << QRect();
    // The label takes the rest of the bar after the buttons: from 54 to the end of 200 pixels is a
    // width of 146.
    QTest::newRow("label") << false << false << int(QStyle::SC_TitleBarLabel) << QRect(54, 0, 146, 20);
    QTest::newRow("label, no title") << false << true << int(QStyle::SC_TitleBarLabel) << QRect();
}

void tst_workspacewidget::subControlRects()
{
    QFETCH(bool, maximised);
    QFETCH(bool, noTitle);
    QFETCH(int, subControl);
    QFETCH(QRect, expected);

    // The style is built on Fusion explicitly, so the results do not vary with the platform's
    // default style.
    MdiStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget pane;
    // The style reads the property from the widget it is given, so a plain QWidget is enough here.
    pane.setProperty("DontShowWindowTitle", noTitle);
    const QStyleOptionTitleBar option = titleBarOption(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
    QCOMPARE(style.subControlRect(QStyle::CC_TitleBar, &option, QStyle::SubControl(subControl), &pane), expected);
}

void tst_workspacewidget::buttonIcons()
{
    MdiStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor normal(20, 30, 35);
    const QColor hovered(238, 238, 238);
    // Matches a colour exactly. Pixels blended at the edges of a line match neither colour, so the
    // checks ask for a few pure ones instead of a full count.
    const auto has = [](QColor colour) {
        return [colour](QColor c) { return c == colour; };
    };

    const QList<QPair<QStyle::StandardPixmap, QStyle::SubControl>> buttons{
        {QStyle::SP_TitleBarCloseButton, QStyle::SC_TitleBarCloseButton},
        {QStyle::SP_TitleBarMaxButton, QStyle::SC_TitleBarMaxButton},
        {QStyle::SP_TitleBarNormalButton, QStyle::SC_TitleBarNormalButton},
    };
    // The option starts anew for each button, so the mouse state of the last one cannot carry
    // over.
    for (const auto &button : buttons) {
        QStyleOptionTitleBar option = titleBarOption();
        const QImage plain = style.standardPixmap(button.first, &option).toImage();
        QCOMPARE(plain.size(), QSize(13, 13));
        QVERIFY(countPixels(plain, plain.rect(), has(normal)) > 5);
        QCOMPARE(countPixels(plain, plain.rect(), has(hovered)), 0);

        // Under the mouse, and only then, the hovered colour.
        option.activeSubControls = button.second;
        // Both parts are needed: the sub-control says which button is meant, the state says that
        // the mouse is there.
        option.state |= QStyle::State_MouseOver;
        const QImage lit = style.standardPixmap(button.first, &option).toImage();
        QVERIFY(countPixels(lit, lit.rect(), has(hovered)) > 5);
        QCOMPARE(countPixels(lit, lit.rect(), has(normal)), 0);
        option.state &= ~QStyle::State_MouseOver;
        // activeSubControls is still set at this point, which proves that the sub-control without
        // the mouse state does not light the icon.
        QCOMPARE(style.standardPixmap(button.first, &option).toImage(), plain);
    }
}

void tst_workspacewidget::styleHints()
{
    MdiStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QCOMPARE(style.styleHint(QStyle::SH_Workspace_FillSpaceOnMaximize), 1);
    QCOMPARE(style.styleHint(QStyle::SH_TitleBar_AutoRaise), 1);
    QCOMPARE(style.styleHint(QStyle::SH_TabBar_CloseButtonPosition), 0);
    QStyleOption option;
    option.rect = QRect(0, 0, 120, 80);
    QStyleHintReturnMask mask;
    QCOMPARE(style.styleHint(QStyle::SH_WindowFrame_Mask, &option, nullptr, &mask), 1);
    // The mask is the plain rectangle of the option, so windows get square corners where a base
    // style might round them.
    QCOMPARE(mask.region, QRegion(0, 0, 120, 80));
}

void tst_workspacewidget::viewMode()
{
    Area area(2, QSize(300, 200));
    area.widget.setViewMode(QMdiArea::TabbedView);
    QCOMPARE(area.widget.viewMode(), QMdiArea::TabbedView);
    // QMdiArea owns its tab bar as a direct child, while a content widget deeper down might have a
    // QTabBar of its own.
    auto *tabBar = area.mdiArea()->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tabBar);
    QVERIFY(!tabBar->expanding());
    QVERIFY(tabBar->autoFillBackground());
    QVERIFY(tabBar->tabsClosable());

    area.widget.toggleViewMode();
    QCOMPARE(area.widget.viewMode(), QMdiArea::SubWindowView);
    area.widget.toggleViewMode();
    QCOMPARE(area.widget.viewMode(), QMdiArea::TabbedView);

    // A double click on the tab bar goes back to sub-windows and is consumed.
    tabBar = area.mdiArea()->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tabBar);
    QPointer<QTabBar> guard = tabBar;
    QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(5, 5), tabBar->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QVERIFY(QApplication::sendEvent(tabBar, &click));
    // The switch may happen after the event has returned, as it removes the very tab bar that is
    // handling the click. The guard then confirms that the bar is gone.
    QTRY_COMPARE(area.widget.viewMode(), QMdiArea::SubWindowView);
    QVERIFY(guard.isNull());

    // Maximise toggles on the active pane.
    area.widget.toggleMaximiseActiveSubWindow();
    QVERIFY(area.panes.last()->isMaximized());
    area.widget.toggleMaximiseActiveSubWindow();
    QVERIFY(!area.panes.last()->isMaximized());
}

void tst_workspacewidget::closeNonActive()
{
    Area area(3, QSize(300, 200));
    area.widget.setActiveSubWindow(area.panes.at(1));
    area.widget.closeNonActiveSubWindows();
    // Closed panes are deleted later from the event loop, hence the wait. Of the stored pointers
    // just the middle one is still valid and used.
    QTRY_COMPARE(area.widget.panes(), QList<WorkspacePane *>{area.panes.at(1)});
}

void tst_workspacewidget::screenshot()
{
    Area area(3, QSize(600, 300));
    area.widget.setBackground(QColor(30, 60, 90));
    // Three panes in two rows make two columns of 300 by 150: the first two stand on the left, the
    // third at the top right, and the lower right quarter stays empty.
    area.widget.layoutInRowsOrColumns(2, true);
    const QImage shot = area.widget.screenshot().toImage();
    QCOMPARE(shot.size(), area.mdiArea()->size());
    // Background where no pane is, title bars where they are.
    const QPoint origin = area.widget.viewport()->geometry().topLeft();
    // (450, 250) lies in the empty quarter and shows the background. The others hit title bars 10
    // pixels down: the third pane's in the active colour, those of the second and first in the
    // inactive one.
    QCOMPARE(shot.pixelColor(origin + QPoint(450, 250)), QColor(30, 60, 90));
    QCOMPARE(shot.pixelColor(origin + QPoint(590, 10)), QColor(181, 178, 177));
    QCOMPARE(shot.pixelColor(origin + QPoint(290, 160)), QColor(141, 141, 141));
    QCOMPARE(shot.pixelColor(origin + QPoint(290, 10)), QColor(141, 141, 141));
}

QTEST_MAIN(tst_workspacewidget)
#include "tst_workspacewidget.moc"
