#pragma once

// The main window's tool window that lists the names and values under the cursor of the
// chart the mouse moves over. Each crosshair move replaces the whole table, so it never
// shows a mix of two bars.

#include <QDialog>
#include <QVariantMap>

class QTableWidget;

class QtaChartDataWindow : public QDialog
{
    Q_OBJECT

public:
    explicit QtaChartDataWindow(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

public slots:
    void setValues(QVariantMap map);

private:
    QString valueText(const QVariant &value) const;

    QTableWidget *m_table;
};
