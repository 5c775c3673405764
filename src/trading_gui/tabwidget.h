#pragma once

// A tab widget whose tab texts follow the window titles of its pages, so a table that counts
// its rows in its title shows the count on its tab. Pages without a title keep the text they
// were given.

#include <QTabWidget>

class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void tabInserted(int index) override;
};
