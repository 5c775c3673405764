/*
 * Stacks a checkable header button over a framed panel and shows or hides the panel as the button
 * toggles. The content lives in the panel's layout, so folding never touches the content widget
 * itself.
 */
#include "widgets/styleeditors/collapsiblewidgetarea.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

CollapsibleWidgetArea::CollapsibleWidgetArea(QWidget *parent)
    : QWidget(parent)
    , m_frame(new QFrame(this))
    , m_header(new QToolButton(this))
{
    m_header->setCheckable(true);
    // Checked stands for unfolded. The toggle is not connected yet, so the arrow is set by hand
    // below.
    m_header->setChecked(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_frame->setFrameShape(QFrame::Panel);
    m_frame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_frame);

    connect(m_header, &QToolButton::toggled, this, &CollapsibleWidgetArea::showExpanded);
}

void CollapsibleWidgetArea::setContentWidget(QWidget *widget)
{
    // Without this test, setting the same widget again would delete it and then add a dead pointer
    // to the layout.
    if (widget == m_content)
        return;
    delete m_content;
    m_content = widget;
    // Adding to the layout makes the frame the parent; null just leaves the panel empty.
    if (widget)
        m_frame->layout()->addWidget(widget);
}

QString CollapsibleWidgetArea::title() const
{
    return m_header->text();
}

void CollapsibleWidgetArea::setTitle(const QString &title)
{
    m_header->setText(title);
}

void CollapsibleWidgetArea::showExpanded(bool expanded)
{
    m_frame->setVisible(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}
