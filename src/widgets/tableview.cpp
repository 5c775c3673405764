/*
 * Shows tables with a text laid over them while there is nothing to list, and paints copies of
 * them. TableView hands a new model to its label before taking it itself. The label then follows
 * the model's row signals to show or hide and, as event filter on the view, the view's size.
 * Painting uses a fresh TableView on the same model, so the scroll position and selection on
 * screen stay out of the picture.
 */
#include "widgets/tableview.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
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
    // Connecting the same model again would run updateVisibility() twice for each change.
    if (model == m_model)
        return;
    // The old model may live on in other views; its rows must no longer steer this label.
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
        // The label covers the area below the column header: in a 400 x 300 table with a header 24
        // high it starts at 0, 24 and measures 400 x 276.
        setGeometry(0, headerHeight, size.width(), size.height() - headerHeight);
    }
    // The base class returns false, so the view still receives its own resize event.
    return QLabel::eventFilter(watched, event);
}

TableView::TableView(QWidget *parent) : QTableView(parent), m_placeholder(new EmptyModelViewLabel(this))
{
    m_placeholder->setWatchedWidget(this);
    setDragEnabled(true);
    // A view does not own its delegate, so the delegate gets the view as parent.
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

void TableView::renderPrint(QPainter *painter, QSize size, QPoint pos)
{
    if (!painter)
        return;
    // The copies are made without parent so they never show on screen; they are deleted
    // later because the painter may still refer to their resources until the page ends.
    auto *title = new QLabel;
    title->setText(parentWidget() ? parentWidget()->windowTitle() : tr("Table"));
    title->setContentsMargins(8, 1, 1, 1);
    if (size.isValid())
        title->setMinimumWidth(size.width());
    QFont font = title->font();
    font.setItalic(true);
    title->setFont(font);
    title->adjustSize();
    title->render(painter, pos, QRegion(), QWidget::DrawChildren);
    const int titleHeight = title->height();
    // The title takes its height out of the given area: at 400 x 300 with a title 20 high, the
    // table is painted 20 lower and gets 400 x 280.
    pos.ry() += titleHeight;
    if (size.isValid())
        size.rheight() -= titleHeight;

    auto *copy = new TableView;
    copy->setModel(model());
    if (size.isValid())
        copy->resize(size);
    copy->setFrameShape(QFrame::NoFrame);
    // The copy cannot be scrolled, so rows and columns beyond its size are cut off.
    copy->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copy->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // isHidden() tells whether the header itself was hidden; isVisible() would also be false while
    // the view's window is not shown.
    copy->verticalHeader()->setVisible(!verticalHeader()->isHidden());
    copy->horizontalHeader()->setVisible(!horizontalHeader()->isHidden());
    if (model() && horizontalHeader()->hiddenSectionCount() > 0) {
        const int columns = model()->columnCount();
        for (int column = 0; column < columns; ++column)
            copy->setColumnHidden(column, isColumnHidden(column));
    }
    copy->render(painter, pos, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    title->deleteLater();
    copy->deleteLater();
}

void TableView::renderPrint(QPainter *painter, QSize size)
{
    renderPrint(painter, size, QPoint(0, 0));
}

void TableView::renderPrint(QPainter *painter)
{
    // Without a size the copy keeps the size this view has.
    renderPrint(painter, size(), QPoint(0, 0));
}
