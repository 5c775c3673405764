#pragma once

// A toolbar action whose button carries a menu of variants and runs the variant chosen last:
// the button's face follows the user's latest pick, so repeating it is one click.

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

// A tool button whose menu also opens on a right click or a Shift+click, for users who do not
// aim at the small arrow.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class ToolButtonMenuAction : public QWidgetAction
{
    Q_OBJECT

public:
    explicit ToolButtonMenuAction(QObject *parent = nullptr);

    // The menu of the button created last; the owner fills it. Null before any button exists.
    QMenu *menu() const { return m_menu; }
    ToolButton *button() const { return m_button; }

public slots:
    void setDefaultAction(QAction *action);

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    QPointer<ToolButton> m_button;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_defaultAction;
};
