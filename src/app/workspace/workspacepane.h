#pragma once

// One document of the sub-window area. It refuses mouse and key interaction with its own
// frame while the area's layout is locked.

#include <QMdiSubWindow>

class WorkspacePane : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit WorkspacePane(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WorkspacePane() override;

protected:
    bool event(QEvent *event) override;
};
