/*
 * Runs a loading veil whose visible state lags behind the calls that change it. startAnimating()
 * and stopAnimating() go through show() and hide() into the overridden setVisible(), which
 * animates the opacity property; each new value lands in setOpacity() and repaints. Only a
 * fade-out that runs to its end reaches hideFinished(), which really hides the widget.
 */
#include "widgets/activityindicatorview.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>

ActivityIndicatorView::ActivityIndicatorView(QWidget *target, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_target)
        m_target->installEventFilter(this);
}

void ActivityIndicatorView::setColor(QColor color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    show();
}

void ActivityIndicatorView::stopAnimating()
{
    hide();
}

void ActivityIndicatorView::setOpacity(double o)
{
    if (o == m_opacity)
        return;
    m_opacity = o;
    update();
}

void ActivityIndicatorView::hideFinished()
{
    // Calls the base class, since the override would start another fade instead of hiding.
    QWidget::setVisible(false);
}

void ActivityIndicatorView::setVisible(bool visible)
{
    // A newer fade replaces one still running: left alone, a fade-out that ends after a
    // reload has begun would hide the veil while the new bars are still loading.
    if (m_fade)
        m_fade->stop();

    // No start value is set, so a fade begins at the current opacity: a show that interrupts a
    // fade-out at 0.2 runs from 0.2 to 0.45.
    auto *fade = new QPropertyAnimation(this, QByteArrayLiteral("opacity"), this);
    m_fade = fade;
    if (visible) {
        fade->setEndValue(ShownOpacity);
        fade->setEasingCurve(QEasingCurve::InCubic);
        QWidget::setVisible(true);
    } else {
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QPropertyAnimation::finished, this, &ActivityIndicatorView::hideFinished);
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ActivityIndicatorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Resize)
            resize(m_target->size());
        else if (event->type() == QEvent::Move)
            move(m_target->pos());
    }
    return QWidget::eventFilter(watched, event);
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QColor fill = m_color;
    // setOpacity() stores its argument unchecked, so the range an alpha needs is enforced here.
    fill.setAlphaF(qBound(0.0, m_opacity, 1.0));
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(fill));
}
