#pragma once

// A tool button that opens its menu like any other but draws no menu arrow: the chart's "..."
// button already says that it opens a menu.

#include <QToolButton>

class ToolButtonWithoutMenuArrow : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButtonWithoutMenuArrow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
