/*
 * Builds a split button whose menu picks what a plain click runs. createWidget() makes a new
 * button and menu on each call and remembers the latest pair. setDefaultAction() reaches that
 * button or, before there is one, leaves the action in m_defaultAction for it.
 */
#include "widgets/toolbuttonmenuaction.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    const bool wantsMenu = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
    if (wantsMenu && menu())
        showMenu();
    QToolButton::mousePressEvent(event);
}

ToolButtonMenuAction::ToolButtonMenuAction(QObject *parent)
    : QWidgetAction(parent)
{
}

QWidget *ToolButtonMenuAction::createWidget(QWidget *parent)
{
    auto *button = new ToolButton(parent);
    auto *menu = new QMenu(button);
    menu->setTearOffEnabled(true);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    if (m_defaultAction)
        button->setDefaultAction(m_defaultAction);
    // A pick changes this button alone; m_defaultAction keeps what setDefaultAction() was given.
    connect(menu, &QMenu::triggered, button, &QToolButton::setDefaultAction);
    m_button = button;
    m_menu = menu;
    return button;
}

void ToolButtonMenuAction::setDefaultAction(QAction *action)
{
    m_defaultAction = action;
    if (m_button)
        m_button->setDefaultAction(action);
}
