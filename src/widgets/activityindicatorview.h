#pragma once

// The translucent veil over a chart's panes while its bars load. It follows the covered
// widget's geometry through an event filter rather than a layout, so it can lie on top of a
// splitter without taking part in it, and it lets every mouse event through to the panes.
//
// Showing and hiding fade the opacity; a hide keeps the widget visible until its fade has
// ended. GUI thread only.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

class ActivityIndicatorView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    static constexpr double ShownOpacity = 0.45;

    ActivityIndicatorView(QWidget *target, QWidget *parent);

    double opacity() const { return m_opacity; }
    QColor color() const { return m_color; }
    void setColor(QColor color);
    QWidget *target() const { return m_target; }

    void setVisible(bool visible) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void startAnimating();
    void stopAnimating();
    void setOpacity(double o);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void hideFinished();

private:
    QPointer<QWidget> m_target;
    double m_opacity = ShownOpacity;
    QColor m_color;
    QPointer<QPropertyAnimation> m_fade;
};
