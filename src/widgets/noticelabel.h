#pragma once

// What a window says of the orders it sent, in one label: a passing text (why the last order
// was not sent, or what the broker refused), which the window replaces or clears as the
// trader goes on, and notices that stay until the trader has read them (a click on the label),
// such as a stop the broker rejected after it took the order. The newest comes first; the
// whole text is in the tool tip too, for a label that shows only part of it.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

class NoticeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NoticeLabel(QWidget *parent = nullptr);

    // Replaces the passing text (empty: none); the notices stay.
    void setPassingText(const QString &text);
    QString passingText() const { return m_passing; }
    // A notice kept until the label is clicked.
    void addNotice(const QString &text);
    QStringList notices() const { return m_notices; }
    // Read: the passing text and every notice go.
    void clearAll();
    // Lies over that widget (a sibling in the same parent), on its geometry, rather than in a
    // layout: shown or hidden, it moves no button under the trader's pointer (a window that
    // grew would put another control where the next click on Buy lands). What it cannot hold
    // is in its tool tip; a click shows the covered widget again. reachUpTo, a sibling above
    // the covered widget: when the text needs more height than the covered widget has, the
    // label grows upward over what lies between, at most to that widget's top, so that a
    // notice longer than the covered lines is read whole where it lies (never downward, where
    // the buttons are).
    void lieOver(QWidget *covered, QWidget *reachUpTo = nullptr);

signals:
    // The text changed; the label shows itself while it has any and hides when it has none.
    void changed();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void followCovered();

    QPointer<QWidget> m_covered;
    QPointer<QWidget> m_reach;
    QString m_passing;
    QStringList m_notices; // newest first
};
