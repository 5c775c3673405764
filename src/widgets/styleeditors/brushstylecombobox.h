#pragma once

// Chooses a fill from painted samples: no brush, solid, the dense and the line patterns.
// The value is the item's integer under Qt::UserRole; the change signal is for the user's
// choices and for setters that move the selection.

#include <QComboBox>
#include <QStyledItemDelegate>

class BrushStyleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class BrushStyleComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit BrushStyleComboBox(QWidget *parent = nullptr);

    Qt::BrushStyle currentBrushStyle() const;
    QSize sizeHint() const override;

signals:
    void currentBrushStyleChanged(Qt::BrushStyle style);

public slots:
    void setCurrentBrushStyle(Qt::BrushStyle style);

private slots:
    void slotCurrentIndexChanged(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addValue(int value);
};
