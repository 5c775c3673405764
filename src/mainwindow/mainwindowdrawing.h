#pragma once

// The drawing commands of one main window: a finished pick on the active chart turned into a
// drawing request (the tool, the stroke, the fill and the extend boxes handed over as one),
// the format bar's work on the selected drawings, the two colour commands and the style
// presets. A preset's name becomes a file only through presetFilePath, which keeps it inside
// the presets folder whatever was typed. The window owns one of these and forwards its
// drawing slots here; the format bar's pickers and boxes stay the window's.

#include <QBrush>
#include <QObject>
#include <QPen>
#include <QString>

class OrvaneMainWindow;
struct StylePreset;

namespace drawingobjects {
class AbstractDrawing;
} // namespace drawingobjects

class MainWindowDrawing : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowDrawing(OrvaneMainWindow *window);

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

private:
    // The extend bits a new drawing of the type takes from the format bar's boxes.
    int drawingRequestOptions(int drawingType) const;
    void askWaveDegree(drawingobjects::AbstractDrawing *drawing, bool impulse);
    void loadStylePresetIni(const QString &path);
    void loadStylePresetJson(const QString &path);
    void applyStylePreset(const StylePreset &preset, const QString &name);

    OrvaneMainWindow *m_window;
    // The base name of the style preset loaded last; the name proposed when saving.
    QString m_stylePresetName;
};
