#include "trading_gui/tabwidget.h"

#include <QEvent>

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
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
    if (event->type() == QEvent::WindowTitleChange) {
        auto *page = qobject_cast<QWidget *>(watched);
        const int index = page ? indexOf(page) : -1;
        if (index >= 0 && !page->windowTitle().isEmpty())
            setTabText(index, page->windowTitle());
    }
    return QTabWidget::eventFilter(watched, event);
}
