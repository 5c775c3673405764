#pragma once

// The item delegates of the trading tables. Large numbers are shown in thousands so a price
// column stays narrow; the others format one kind of cell each.

#include <QColor>
#include <QHash>
#include <QPair>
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

// The common part of the delegates of number cells: a cell whose value is no number is drawn
// as any other; a number cell gets its style option set up and is drawn by paintNumber().
class NumberItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit NumberItemDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    virtual void paintNumber(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index,
                             double value) const = 0;
};

// A number with the decimals of its row, read from the digits role.
class DecimalPrecisionItemDelegate : public NumberItemDelegate
{
    Q_OBJECT

public:
    explicit DecimalPrecisionItemDelegate(QObject *parent = nullptr);

    void setDigitsRole(int role) { m_digitsRole = role; }
    int digitsRole() const { return m_digitsRole; }

protected:
    void paintNumber(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index,
                     double value) const override;

private:
    int m_digitsRole = -1;
};

// Profit and loss: a fixed count of decimals, gains on green and losses on red. A zero, and a
// selected cell, are drawn as any other cell so the selection stays visible.
class ProfitNumberItemDelegate : public NumberItemDelegate
{
    Q_OBJECT

public:
    explicit ProfitNumberItemDelegate(QObject *parent = nullptr);

    void setPrecision(int decimals) { m_precision = decimals; }
    int precision() const { return m_precision; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;

    static QColor gainColor() { return QColor(48, 201, 48); }
    static QColor lossColor() { return QColor(255, 48, 18); }

protected:
    void paintNumber(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index,
                     double value) const override;

private:
    int m_precision = 0;
};

// A cell whose text has colours of its own (the buy and sell columns); the match is exact and
// case-sensitive, every other text keeps the normal colours.
class ColorForTextItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ColorForTextItemDelegate(QObject *parent = nullptr);

    // Adds the colours for text, or replaces those it has.
    void setColorForText(const QString &text, const QColor &textColor, const QColor &backgroundColor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QHash<QString, QPair<QColor, QColor>> m_colors;
};

// The common base of the combo-box editors of the trading tables (the basket's buy/sell
// column); it exists so views can tell those delegates apart by class.
class AbstractComboItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AbstractComboItemDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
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
