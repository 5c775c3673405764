#include "widgets/tableview.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>

#include "widgets/styleditemdelegate.h"

EmptyModelViewLabel::EmptyModelViewLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    // Clicks pass to the view beneath, so the empty table still takes a context menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
}

void EmptyModelViewLabel::setModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!m_model)
        return;
    updateVisibility();
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &EmptyModelViewLabel::updateVisibility);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &EmptyModelViewLabel::updateVisibility);
    connect(m_model, &QAbstractItemModel::modelReset, this, &EmptyModelViewLabel::updateVisibility);
}

void EmptyModelViewLabel::setWatchedWidget(QWidget *widget)
{
    if (widget == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = widget;
    if (m_watched)
        m_watched->installEventFilter(this);
}

void EmptyModelViewLabel::updateVisibility()
{
    setVisible(!m_model || m_model->rowCount() == 0);
}

bool EmptyModelViewLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        int headerHeight = 0;
        if (auto *view = qobject_cast<QTableView *>(m_watched.data()))
            headerHeight = view->horizontalHeader()->height();
        setGeometry(0, headerHeight, size.width(), size.height() - headerHeight);
    }
    return QLabel::eventFilter(watched, event);
}

TableView::TableView(QWidget *parent) : QTableView(parent), m_placeholder(new EmptyModelViewLabel(this))
{
    m_placeholder->setWatchedWidget(this);
    setDragEnabled(true);
    setItemDelegate(new StyledItemDelegate(this));
}

void TableView::setModel(QAbstractItemModel *model)
{
    m_placeholder->setModel(model);
    QTableView::setModel(model);
}

QString TableView::placeholderText() const
{
    return m_placeholder->text();
}

void TableView::setPlaceholderText(const QString &text)
{
    m_placeholder->setText(text);
}
