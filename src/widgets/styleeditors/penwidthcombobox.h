#pragma once

// Chooses a line width from painted samples. The list holds the usual widths; a width that a
// saved style carries but the list does not (a 6 from an older file) is added in order and
// selected, so showing and reading back a style never changes a width the user left alone.

#include <QComboBox>
#include <QStyledItemDelegate>

class PenWidthItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class PenWidthComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PenWidthComboBox(QWidget *parent = nullptr);

    int currentPenWidth() const;
    QSize sizeHint() const override;

signals:
    void currentPenWidthChanged(int width);

public slots:
    // A negative width is no width at all and leaves the selection as it is.
    void setCurrentPenWidth(int style);

private slots:
    void slotCurrentIndexChanged(int i);

protected:
    void paintEvent(QPaintEvent *event) override;
};
