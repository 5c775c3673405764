#pragma once

// The splitter that stacks a chart's panes: its handles are plain strips in the window
// colour, without a grip, so the panes look like one chart.

#include <QSplitter>
#include <QSplitterHandle>

class FlatSplitter : public QSplitter
{
    Q_OBJECT

public:
    FlatSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};

class FlatSplitterHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    FlatSplitterHandle(Qt::Orientation orientation, QSplitter *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
