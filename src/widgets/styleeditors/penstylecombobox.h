#pragma once

// Chooses a pen style from painted samples: no pen, solid and the four dash patterns.
// The value is the item's integer under Qt::UserRole; the change signal is for the user's
// choices and for setters that move the selection.

#include <QComboBox>
#include <QStyledItemDelegate>

class PenStyleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class PenStyleComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PenStyleComboBox(QWidget *parent = nullptr);

    Qt::PenStyle currentPenStyle() const;
    QSize sizeHint() const override;

signals:
    void currentPenStyleChanged(Qt::PenStyle style);

public slots:
    void setCurrentPenStyle(Qt::PenStyle style);

private slots:
    void slotCurrentIndexChanged(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addValue(int value);
};
