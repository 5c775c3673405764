#pragma once

// How the main window's menus and format bar behave at run time. Menus whose contents depend
// on files or on the active chart are rebuilt or re-enabled just before they show, so nothing
// has to follow every change of the active pane or of a chart's selection. The format bar's
// drawing controls appear only where they mean something for the tool or the selected
// drawing. The window owns one of these and forwards its menu slots here; the format bar's
// controls are the drawing concern's, the Interval menu's group is this one's. Of the form it
// is handed the Edit menu's commands it enables and the Interval menu it fills.

#include <QObject>
#include <QString>

class MainWindowDrawing;
class QAction;
class QActionGroup;
class QMenu;
class QTAChartChart;
struct MainWindowState;

class MainWindowMenus : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        // Enabled for the active chart's plot or for a selection on it.
        QAction *actionCut = nullptr;
        QAction *actionCopy = nullptr;
        QAction *actionPaste = nullptr;
        QAction *actionDelete = nullptr;
        QAction *actionSelectAll = nullptr;
        QAction *actionDuplicate = nullptr;
        QAction *actionDeselect = nullptr;
        QMenu *menuInterval = nullptr;
    };

    MainWindowMenus(MainWindowState &state, const Form &form, MainWindowDrawing *drawing, QObject *parent = nullptr);

    // The exclusive group of the Interval menu's entries, made once; the window follows it.
    QActionGroup *createIntervalGroup();
    // The Interval menu: "s1" to "s30" in its "Second" submenu, the rest directly, in one
    // exclusive group.
    void setupIntervalMenu();
    void aboutToShowIntervalMenu();
    // Checks the entry of that interval; an interval the menu does not offer leaves the last.
    void checkIntervalAction(const QString &interval);
    void aboutToShowEditMenu();
    void aboutToShowStylePresetMenu();
    void aboutToShowDrawingArrangeMenu();
    // The levels of the active chart's last selected level drawing, edited in the levels
    // dialog. The dialog closes unapplied when the drawing leaves its pane while it is open.
    void editLevels();
    // The format bar for the selection of the chart (the active one when null).
    void updateControlPanelDisplay(QTAChartChart *object);
    // A chart (the sender) changed its selection; only the active chart's counts.
    void selectionChanged(QObject *sender);
    // The format bar's controls for the checked tool.
    void updateDrawingToolBar();

private:
    MainWindowState &m_state;
    Form m_form;
    MainWindowDrawing *m_drawing;
    QActionGroup *m_intervalGroup = nullptr;
};
