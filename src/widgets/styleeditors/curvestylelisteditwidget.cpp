/*
 * Keeps one editor per curve in list order and converts between these rows and CurveStyleInfo
 * values. The rows are the only storage, so curveStyles() returns the user's edits as well as what
 * was set.
 */
#include "widgets/styleeditors/curvestylelisteditwidget.h"

#include <QSpacerItem>
#include <QVBoxLayout>

#include "widgets/styleeditors/curvestyleeditwidget.h"

CurveStyleListEditWidget::CurveStyleListEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_rowsLayout(new QVBoxLayout)
{
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(m_rowsLayout);
    // The spacer takes the spare height, which keeps the rows together at the top.
    outer->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void CurveStyleListEditWidget::setCurveStyles(const QList<CurveStyleInfo> &styles)
{
    // Deleting a row also takes it out of the layout. Pointers obtained earlier from rows() are
    // dead after this.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const CurveStyleInfo &style : styles) {
        auto *row = new CurveStyleEditWidget(this);
        show(row, style);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

QList<CurveStyleInfo> CurveStyleListEditWidget::curveStyles() const
{
    QList<CurveStyleInfo> styles;
    for (const CurveStyleEditWidget *row : m_rows)
        styles.append({row->title(), row->color(), row->lineWidth()});
    return styles;
}

void CurveStyleListEditWidget::setCurveStyle(int index, const CurveStyleInfo &style)
{
    if (index < 0 || index >= m_rows.size())
        return;
    show(m_rows.at(index), style);
}

// New and existing rows are filled alike. A default lineWidth of 0 adds a 0 entry to that row's
// width box.
void CurveStyleListEditWidget::show(CurveStyleEditWidget *row, const CurveStyleInfo &style)
{
    row->setTitle(style.title);
    row->setColor(style.color);
    row->setLineWidth(style.lineWidth);
}
