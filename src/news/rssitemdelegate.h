#pragma once

// Draws a feed item as a small block of HTML: title and date, and for the selected item
// (the "active" one) also its description. Title and date are text and are escaped; the
// description is the feed's HTML, drawn without loading any resource it names.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QListView;
class QTextDocument;

class RssItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RssItemDelegate(QListView *view);
    ~RssItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QModelIndex activeIndex() const { return m_activeIndex; }
    // The HTML of the item: the active template when active and the item has a description.
    static QString itemHtml(const QModelIndex &index, bool active);

public slots:
    void setActiveIndex(const QModelIndex &index);

private:
    // A document that loads nothing: images and style sheets the description names stay out.
    void setupDocument(QTextDocument &document, const QModelIndex &index, bool active, int width) const;

    QFont m_font;
    mutable QPersistentModelIndex m_activeIndex;
};
