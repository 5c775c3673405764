/*
 * Keeps tab texts in step with page titles through one event filter, installed on the tab bar for
 * double clicks and on each page as it is inserted. The marker is stored nowhere but in the tab
 * text itself, which is why writing a title over that text also clears the mark.
 */
#include "trading_gui/tabwidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace {
// U+2731 HEAVY ASTERISK.
const QChar kMarker(0x2731);
} // namespace

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
    tabBar()->installEventFilter(this);
}

bool TabWidget::isTabMarked(int index) const
{
    // An index out of range reads as unmarked, because tabText() then gives an empty string.
    return tabText(index).contains(kMarker);
}

void TabWidget::setTabMarked(int index, bool on)
{
    if (index < 0 || index >= count())
        return;
    QString text = tabText(index);
    if (on)
        text += kMarker;
    else if (text.endsWith(kMarker))
        text.chop(1);
    setTabText(index, text);
}

void TabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    QWidget *page = widget(index);
    page->installEventFilter(this);
    if (!page->windowTitle().isEmpty())
        setTabText(index, page->windowTitle());
}

bool TabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        const int index = tabBar()->tabAt(static_cast<QMouseEvent *>(event)->pos());
        if (index >= 0 && index == currentIndex())
            setTabMarked(index, !isTabMarked(index));
    } else if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange) {
        auto *page = qobject_cast<QWidget *>(watched);
        // A page taken out of the tabs still has the filter, but indexOf() gives -1 for it and its
        // title changes are ignored.
        const int index = page ? indexOf(page) : -1;
        if (index >= 0 && !page->windowTitle().isEmpty())
            setTabText(index, page->windowTitle());
    }
    return QTabWidget::eventFilter(watched, event);
}
