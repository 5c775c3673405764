/*
 * Composes one text from the passing line and the kept notices and can lay it over another widget.
 * Changes of content go through refresh(), which rebuilds the text, sets the visibility, fits the
 * geometry and emits changed(). The event filter refits the geometry whenever the covered widget
 * or the reach moves or is resized.
 */
#include "widgets/noticelabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QRect>

NoticeLabel::NoticeLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
}

void NoticeLabel::setPassingText(const QString &text)
{
    if (text == m_passing)
        return;
    m_passing = text;
    refresh();
}

void NoticeLabel::addNotice(const QString &text)
{
    if (text.isEmpty())
        return;
    m_notices.prepend(text);
    refresh();
}

void NoticeLabel::clearAll()
{
    m_passing.clear();
    m_notices.clear();
    refresh();
}

void NoticeLabel::lieOver(QWidget *covered, QWidget *reachUpTo)
{
    // Filters from an earlier call are removed first, so widgets no longer followed stop moving
    // the label.
    for (QWidget *followed : {m_covered.data(), m_reach.data()}) {
        if (followed)
            followed->removeEventFilter(this);
    }
    m_covered = covered;
    m_reach = covered ? reachUpTo : nullptr;
    if (!covered)
        return;
    if (m_reach)
        m_reach->installEventFilter(this);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Opaque, so that the covered text does not show through.
    setAutoFillBackground(true);
    covered->installEventFilter(this);
    followCovered();
}

void NoticeLabel::followCovered()
{
    if (!m_covered)
        return;
    QRect area = m_covered->geometry();
    if (m_reach && !text().isEmpty()) {
        // As high as the text needs at the covered width, up to the reach's top; the bottom
        // stays where the covered widget ends.
        const int needed = heightForWidth(area.width());
        // With the covered widget at top 100 and height 40 the bottom is 139; a text needing 70
        // puts the top at 139 + 1 - 70 = 70, or at 80 if the reach starts there.
        if (needed > area.height())
            area.setTop(qMax(m_reach->geometry().top(), area.bottom() + 1 - needed));
    }
    setGeometry(area);
    raise();
}

bool NoticeLabel::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_covered || (m_reach && watched == m_reach))
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        followCovered();
    return QLabel::eventFilter(watched, event);
}

void NoticeLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        clearAll();
}

void NoticeLabel::refresh()
{
    QStringList lines;
    if (!m_passing.isEmpty())
        lines << m_passing;
    lines << m_notices;
    const QString text = lines.join(QLatin1Char('\n'));
    setText(text);
    setToolTip(text);
    setVisible(!text.isEmpty());
    // Comes after setText(), because the height needed depends on the new text.
    followCovered();
    emit changed();
}
