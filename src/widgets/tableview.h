#pragma once

// The table view of every trading and quotes table: it lays a centred rich-text placeholder
// over itself while its model has no rows, so an empty table says why it is empty instead of
// showing a blank grid.

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTableView>

class QAbstractItemModel;
class QPainter;

class EmptyModelViewLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EmptyModelViewLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setModel(QAbstractItemModel *model);
    void setWatchedWidget(QWidget *widget);

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void updateVisibility();

private:
    QPointer<QAbstractItemModel> m_model;
    QPointer<QWidget> m_watched;
};

class TableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)

public:
    explicit TableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    QString placeholderText() const;
    void setPlaceholderText(const QString &text);
    EmptyModelViewLabel *placeholderLabel() const { return m_placeholder; }

public slots:
    // Paints a copy of the table, titled in italics with the parent window's title, into the
    // painter at pos: the workspace image export draws watch lists with it.
    void renderPrint(QPainter *painter, QSize size, QPoint pos);
    void renderPrint(QPainter *painter, QSize size);
    void renderPrint(QPainter *painter);

private:
    EmptyModelViewLabel *m_placeholder;
};
