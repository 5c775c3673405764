#pragma once

// A titled box whose header button folds its content away, so long lists of editors stay
// short until the user opens the one they need.

#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QToolButton;

class CollapsibleWidgetArea : public QWidget
{
    Q_OBJECT

public:
    explicit CollapsibleWidgetArea(QWidget *parent = nullptr);

    // Takes the widget over; a previous content widget is deleted at once.
    void setContentWidget(QWidget *widget);
    QWidget *contentWidget() const { return m_content; }
    QString title() const;
    void setTitle(const QString &title);
    QToolButton *header() const { return m_header; }
    QFrame *frame() const { return m_frame; }

public slots:
    void showExpanded(bool expanded);

private:
    QFrame *m_frame;
    QToolButton *m_header;
    QPointer<QWidget> m_content;
};
