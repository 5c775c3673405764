#pragma once

// The item delegates of the trading tables. Large numbers are shown in thousands so a price
// column stays narrow; the others format one kind of cell each.

#include <QStyledItemDelegate>

class StyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit StyledItemDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

// A percentage with two decimals and an explicit sign for gains.
class PercentItemDelegate : public StyledItemDelegate
{
    Q_OBJECT

public:
    explicit PercentItemDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

// A number with the decimals of its row, read from the digits role.
class DecimalPrecisionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DecimalPrecisionItemDelegate(QObject *parent = nullptr);

    void setDigitsRole(int role) { m_digitsRole = role; }
    int digitsRole() const { return m_digitsRole; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_digitsRole = -1;
};

// A cell drawn as a push button with the cell's text. It does not react by itself: the table
// acts on the view's clicked().
class ButtonItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
