#pragma once

// The drawing commands of one main window: a finished pick on the active chart turned into a
// drawing request (the tool, the stroke, the fill and the extend boxes handed over as one),
// the format bar's work on the selected drawings, the two colour commands and the style
// presets. A preset's name becomes a file only through presetFilePath, which keeps it inside
// the presets folder whatever was typed. The window owns one of these and forwards its
// drawing slots here. The format bar's drawing controls are kept here: the window builds them
// (they call its slots) and the menus read them to show what the selection is. Of the form it
// is handed only the hand tool, taken again once a drawing is made.

#include <QBrush>
#include <QHash>
#include <QObject>
#include <QPen>
#include <QString>

class BrushToolSet;
class PenToolSet;
class QAction;
class QCheckBox;
class QMenu;
class SymbolToolSet;
struct MainWindowState;
struct StylePreset;

// The format bar's drawing controls; any of them may be missing (null) in a window that
// has no format bar yet.
struct FormatBarControls
{
    // The stroke and fill of new drawings, and the symbol tool's figure and size.
    PenToolSet *pens = nullptr;
    BrushToolSet *brushes = nullptr;
    SymbolToolSet *symbols = nullptr;
    QMenu *stylePresetMenu = nullptr;
    QMenu *arrangeMenu = nullptr;
    // The actions that show or hide the controls on the bar.
    QAction *symbolPickerAction = nullptr;
    QAction *levelsAction = nullptr;
    QCheckBox *extendLeftBox = nullptr;
    QAction *extendLeftAction = nullptr;
    QCheckBox *extendRightBox = nullptr;
    QAction *extendRightAction = nullptr;
    QCheckBox *lockBox = nullptr;
    QAction *lockAction = nullptr;
};

namespace drawingobjects {
class AbstractDrawing;
} // namespace drawingobjects

class MainWindowDrawing : public QObject
{
    Q_OBJECT

public:
    // The entries of the window's form this concern uses, named as in the form, which owns them.
    struct Form
    {
        QAction *actionHandTool = nullptr;
    };

    MainWindowDrawing(MainWindowState &state, const Form &form, QObject *parent = nullptr);

    FormatBarControls &controls() { return m_controls; }
    const FormatBarControls &controls() const { return m_controls; }
    // The drawing type a tool action makes; -1 for a tool that makes none.
    void setToolDrawingType(QAction *tool, int drawingType) { m_toolTypes.insert(tool, drawingType); }
    int toolDrawingType(const QAction *tool) const { return m_toolTypes.value(tool, -1); }
    // The drawing type of the checked tool, or -1.
    int checkedToolDrawingType() const;
    // The pickers' stroke and fill; plain ones without pickers.
    QPen pen() const;
    QBrush brush() const;

    // The pick of the active chart becomes a drawing of the checked tool.
    void createDrawing();
    void setSelectionBrush(const QBrush &brush);
    void setSelectionPen(const QPen &pen);
    // Sets a drawing option of the active pane's last selected drawing.
    void setDrawingOption(int flag, bool checked);
    void setSelectionLocked(bool locked);
    void swapColors();
    void setDefaultColors();
    void saveStylePreset(bool json);
    // The preset file of a menu entry (the sender).
    void loadStylePreset(QObject *sender);

signals:
    void messageRequested(const QString &message);

private:
    // The extend bits a new drawing of the type takes from the format bar's boxes.
    int drawingRequestOptions(int drawingType) const;
    void askWaveDegree(drawingobjects::AbstractDrawing *drawing, bool impulse);
    void loadStylePresetIni(const QString &path);
    void loadStylePresetJson(const QString &path);
    void applyStylePreset(const StylePreset &preset, const QString &name);

    MainWindowState &m_state;
    Form m_form;
    FormatBarControls m_controls;
    QHash<const QAction *, int> m_toolTypes;
    // The base name of the style preset loaded last; the name proposed when saving.
    QString m_stylePresetName;
};
