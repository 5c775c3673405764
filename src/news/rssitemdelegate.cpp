/*
 * Lays out each list item's HTML in a temporary text document, both to draw the item and to
 * measure it. Painting and measuring meet in m_activeIndex: when paint finds a newly selected item
 * it records the index and announces a changed size hint, after which sizeHint measures that item
 * with its description. setActiveIndex does the same without waiting for a paint. Both paths go
 * through setupDocument, so the measured height fits the drawing as long as both are given the
 * same width.
 */
#include "news/rssitemdelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTextDocument>
#include <QtMath>

#include "news/rssfeedmodel.h"

namespace {

class ResourcelessDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    // Replaces the default lookup, which would read local files named in a feed's HTML, with an
    // empty answer.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

RssItemDelegate::RssItemDelegate(QListView *view) : QStyledItemDelegate(view), m_font(QApplication::font())
{
    m_font.setPointSize(11);
}

RssItemDelegate::~RssItemDelegate() = default;

QString RssItemDelegate::itemHtml(const QModelIndex &index, bool active)
{
    const QString title = index.data(RssFeedModel::TitleRole).toString().toHtmlEscaped();
    const QString date = index.data(RssFeedModel::PubDateRole).toString().toHtmlEscaped();
    const QString description = index.data(RssFeedModel::DescriptionRole).toString();
    // One arg call with all three strings fills the places in a single pass, so a "%2" inside a
    // title stays text; chained calls would replace it.
    if (active && !description.isEmpty())
        return QStringLiteral("<p><b>%1</b></p><small>%3</small><p>%2</p><p></p>").arg(title, description, date);
    return QStringLiteral("<p>%1</p><p><small>%2</small></p>").arg(title, date);
}

void RssItemDelegate::setupDocument(QTextDocument &document, const QModelIndex &index, bool active, int width) const
{
    document.setDefaultFont(m_font);
    document.setHtml(itemHtml(index, active));
    document.setTextWidth(width);
}

void RssItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;

    painter->save();
    if (selected) {
        painter->fillRect(opt.rect, opt.palette.highlight());
    } else {
        // With the text cleared, the style draws no plain text underneath the document.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
    painter->setPen(QPen(QBrush(QColor(191, 191, 191)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());

    QColor textColor;
    bool active = false;
    if (selected) {
        // Until now the row was measured with the short template, so the view has to ask for its
        // height again. The test keeps repeated paints of the same item from signalling each time.
        if (m_activeIndex != index) {
            m_activeIndex = index;
            emit const_cast<RssItemDelegate *>(this)->sizeHintChanged(index);
        }
        const bool windowActive = widget && widget->isActiveWindow();
        textColor = opt.palette.color(windowActive ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
        active = true;
    } else {
        const QVariant foreground = index.data(Qt::ForegroundRole);
        textColor = foreground.canConvert<QBrush>() && foreground.isValid() ? foreground.value<QBrush>().color()
                                                                             : opt.palette.color(QPalette::Link);
    }

    ResourcelessDocument document;
    setupDocument(document, index, active, opt.rect.width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    context.palette.setColor(QPalette::Text, textColor);
    painter->translate(opt.rect.topLeft());
    // Set after the translation, so the rectangle starts at 0,0. Text taller than the row is cut
    // off instead of running into the next item.
    painter->setClipRect(QRect(QPoint(0, 0), opt.rect.size()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize RssItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ResourcelessDocument document;
    setupDocument(document, index, m_activeIndex.isValid() && m_activeIndex == index, option.rect.width());
    // The document's own size at the width given, never the narrower width its lines need:
    // the view asks again for an item's height at the widest hint it was given, and text laid
    // out a fraction of a pixel narrower wraps once more, making the expanded item taller than
    // its place in the list and laying it over the next item's title.
    const QSizeF size = document.size();
    // Rounding up keeps the last line whole: a height of 40.2 becomes 41.
    return QSize(qCeil(size.width()), qCeil(size.height()));
}

void RssItemDelegate::setActiveIndex(const QModelIndex &index)
{
    m_activeIndex = index;
    emit sizeHintChanged(index);
}
