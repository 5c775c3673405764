#pragma once

// A tab widget whose tab texts follow the window titles of its pages, so a table that counts
// its rows in its title shows the count on its tab. Pages without a title keep the text they
// were given. A double click on the current tab toggles a marker at the end of its text, a
// reminder the user sets on a page; a new title of the page drops it.

#include <QTabWidget>

class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    // True when the tab's text holds the marker.
    bool isTabMarked(int index) const;
    void setTabMarked(int index, bool on);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void tabInserted(int index) override;
};
