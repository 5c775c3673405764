/*
 * Formats and paints table cells by their value or text. Qt's initStyleOption() fills the option's
 * text through the virtual displayText(), so overriding displayText() changes what is painted as
 * well. NumberItemDelegate::paint() decides whether a cell holds a number and hands the prepared
 * option to paintNumber(), where a subclass can still replace the text or the colours. The
 * delegates hold settings but nothing per cell, so one instance can paint a whole column.
 */
#include "widgets/styleditemdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cmath>

namespace {
const QChar ThinSpace(0x2009);

QString thousands(double value, const QLocale &locale)
{
    return locale.toString(value / 1000.0, 'f', 2) + ThinSpace + QLatin1Char('K');
}

// The item as the style of the option's view draws it (the application style without one).
void drawItem(const QStyleOptionViewItem &option, QPainter *painter)
{
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}
} // namespace

StyledItemDelegate::StyledItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QString StyledItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Only double and int values are shortened, and 9999 itself is not: 12345.6 becomes 12.35 K
    // and the int -25000 becomes -25.00 K, while other types keep Qt's own formatting.
    if (value.type() == QVariant::Double && std::fabs(value.toDouble()) > 9999.0)
        return thousands(value.toDouble(), locale);
    if (value.type() == QVariant::Int && std::abs(value.toInt()) > 9999)
        return thousands(value.toInt(), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

PercentItemDelegate::PercentItemDelegate(QObject *parent) : StyledItemDelegate(parent)
{
}

QString PercentItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // The value is already in percent: 1.5 reads +1.50 %. The sign comes from the unrounded value,
    // so 0.001 reads +0.00 %.
    const double x = value.toDouble();
    QString text = tr("%1%2%3").arg(locale.toString(x, 'f', 2), QString(ThinSpace), QString(locale.percent()));
    if (x > 0)
        text.prepend(locale.positiveSign());
    else if (x < 0 && !text.startsWith(locale.negativeSign()))
        text.prepend(locale.negativeSign());
    return text;
}

void NumberItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    bool isNumber = false;
    // A string that parses as a number counts as one too and goes on to paintNumber().
    const double value = index.data(Qt::DisplayRole).toDouble(&isNumber);
    if (!isNumber) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    paintNumber(painter, opt, index, value);
}

DecimalPrecisionItemDelegate::DecimalPrecisionItemDelegate(QObject *parent) : NumberItemDelegate(parent)
{
}

void DecimalPrecisionItemDelegate::paintNumber(QPainter *painter, QStyleOptionViewItem &opt, const QModelIndex &index,
                                               double value) const
{
    // Without a digits role, or for a row with no number there, the text from displayText() stays.
    // Otherwise 1.23456 with 3 digits becomes 1.235, and a count outside 0 to 16 is clamped.
    if (m_digitsRole != -1) {
        bool hasDigits = false;
        const int digits = index.data(m_digitsRole).toInt(&hasDigits);
        if (hasDigits)
            opt.text = opt.locale.toString(value, 'f', qBound(0, digits, 16));
    }
    drawItem(opt, painter);
}

ProfitNumberItemDelegate::ProfitNumberItemDelegate(QObject *parent) : NumberItemDelegate(parent)
{
}

QString ProfitNumberItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber)
        return QStyledItemDelegate::displayText(value, locale);
    return locale.toString(number, 'f', m_precision);
}

void ProfitNumberItemDelegate::paintNumber(QPainter *painter, QStyleOptionViewItem &opt, const QModelIndex &,
                                           double value) const
{
    // The test uses the unrounded value: 0.3 at precision 0 reads 0 but is still drawn on green.
    if (value == 0.0 || (opt.state & QStyle::State_Selected)) {
        drawItem(opt, painter);
        return;
    }
    if (opt.widget && !opt.widget->window()->isActiveWindow())
        opt.palette.setCurrentColorGroup(QPalette::Inactive);

    // The view paints its cells with a shared painter, so the pen set here must not carry over to
    // the next cell.
    painter->save();
    painter->fillRect(opt.rect, value > 0 ? gainColor() : lossColor());
    QPalette palette = opt.palette;
    // drawItemText() below takes its colour from the palette's Text role, so white has to be set
    // there and not just on the pen.
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    painter->setPen(Qt::white);
    // A descent of 3 gives an inset of 4, so a cell 100 wide leaves 92 for the text.
    const int inset = opt.fontMetrics.descent() + 1;
    const QRect textRect = opt.rect.adjusted(inset, 1, -inset, -1);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawItemText(painter, textRect, int(opt.displayAlignment), palette, opt.state & QStyle::State_Enabled,
                        opt.text, QPalette::Text);
    painter->restore();
}

ColorForTextItemDelegate::ColorForTextItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

void ColorForTextItemDelegate::setColorForText(const QString &text, const QColor &textColor,
                                               const QColor &backgroundColor)
{
    m_colors.insert(text, qMakePair(textColor, backgroundColor));
}

void ColorForTextItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The key is the text as displayed, after displayText(), not the raw model value.
    const auto found = m_colors.constFind(opt.text);
    if (found != m_colors.constEnd()) {
        // Set for all colour groups, so the text colour holds when the window is inactive too.
        opt.palette.setBrush(QPalette::All, QPalette::Text, QBrush(found->first));
        opt.backgroundBrush = QBrush(found->second);
    }
    drawItem(opt, painter);
}

ButtonItemDelegate::ButtonItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

void ButtonItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    // Dropping the focus flag keeps the style from drawing a focus mark on the current cell's
    // button.
    button.state = option.state & ~QStyle::State_HasFocus;
    painter->save();
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    painter->restore();
}
