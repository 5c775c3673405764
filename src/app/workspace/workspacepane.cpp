#include "app/workspace/workspacepane.h"

#include "app/workspace/workspacewidget.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMouseEvent>

WorkspacePane::WorkspacePane(QWidget *parent, Qt::WindowFlags flags)
    : QMdiSubWindow(parent, flags)
{
}

WorkspacePane::~WorkspacePane() = default;

bool WorkspacePane::event(QEvent *event)
{
    const QMdiArea *area = mdiArea();
    const auto *workspace = area ? qobject_cast<const WorkspaceWidget *>(area->parentWidget()) : nullptr;
    if (workspace && workspace->layoutLocked()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Control lets the user rearrange a locked layout on purpose.
            if (!(static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ContextMenu:
            event->ignore();
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "DontShowWindowTitle") {
        const bool handled = QMdiSubWindow::event(event);
        // The bar's height changes with the property: lay the frame out again as after a
        // change of style, so that it may be set on a pane already shown.
        if (parentWidget()) {
            QEvent styleChange(QEvent::StyleChange);
            QMdiSubWindow::event(&styleChange);
            update();
        }
        return handled;
    }
    return QMdiSubWindow::event(event);
}
