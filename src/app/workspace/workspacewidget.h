#pragma once

// The sub-window area: every open document lives in it as a pane. It arranges the panes,
// keeps an arrangement in proportion when the area changes size, can lock it against the
// mouse and switches between sub-windows and tabs.
//
// Two dynamic boolean properties are set from outside: "DontAutoScale" on the area
// suspends automatic rescaling (while a workspace is restored), and on a pane keeps that
// pane's size when the area rescales; "DontShowWindowTitle" on a pane gives it a low title
// bar without a title.

#include <QBrush>
#include <QList>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class MdiStyle;
class QMdiSubWindow;
class QStyle;
class QTimer;
class WorkspacePane;

class WorkspaceWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool layoutLocked READ layoutLocked WRITE setLayoutLocked NOTIFY layoutLockedChanged STORED true)

public:
    explicit WorkspaceWidget(QWidget *parent = nullptr);
    ~WorkspaceWidget() override;

    WorkspacePane *addSubWindow(QWidget *widget, Qt::WindowFlags flags = Qt::WindowFlags());
    WorkspacePane *activePane() const;
    // Every pane in creation order, minimised ones included.
    QList<WorkspacePane *> panes() const;
    // The workspace's preview image.
    QPixmap screenshot() const;

    void setViewMode(QMdiArea::ViewMode mode);
    QMdiArea::ViewMode viewMode() const;

    void setActiveSubWindow(QMdiSubWindow *window);
    void setBackground(const QBrush &background);
    QWidget *viewport() const;

    bool layoutLocked() const;

signals:
    void subWindowActivated(QMdiSubWindow *window);
    void paneActivated(WorkspacePane *pane);
    void layoutLockedChanged(bool arg);

public slots:
    void cascadeSubWindows();
    void closeActiveSubWindow();
    void closeAllSubWindows();
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    void closeNonActiveSubWindows();
    void toggleMaximiseActiveSubWindow();
    void toggleViewMode();
    void tileSubWindows();
    void horizontalSubWindows();
    void verticalSubWindows();
    void verticalSubWindows(QList<qreal> columns);
    void layoutInRowsOrColumns(int rowOrColumnCount, bool inRows);
    void layout2();
    void layout3();
    void layout4();
    void scale();
    void setLayoutLocked(bool arg);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void queueScale();
    void onSubWindowActivated(QMdiSubWindow *window);

private:
    // Switches to the sub-window view and gives the panes to arrange, none without an
    // active pane.
    QList<WorkspacePane *> beginArrangement();
    QList<WorkspacePane *> visiblePanes() const;
    static void place(WorkspacePane *pane, const QRect &rect);

    QStyle *m_baseStyle = nullptr; // owned by m_mdiStyle, as a proxy style owns its base
    MdiStyle *m_mdiStyle = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    QTimer *m_scaleTimer = nullptr;
    QPointer<WorkspacePane> m_lastActivatedPane;
    bool m_layoutLocked = false;
};
