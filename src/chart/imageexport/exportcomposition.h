#pragma once

// How an exported picture is put together, apart from where its content comes from: the
// background, the source drawn above an optional attribution strip, the identity plate and
// the strip itself. The export dialog, the clipboard copy and tests share it.

#include <QColor>
#include <QSharedPointer>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace kestal {
class Log;
} // namespace kestal

namespace imageexport {

constexpr int kAttributionHeight = 16;
constexpr int kAttributionInset = 8;

struct PlateOptions
{
    bool enabled = true;
    int opacity = 100; // percent
    int scale = 16;    // percent of the picture's width and height
    int x = 10;        // percent of the width
    int y = 70;        // percent of the height
};

struct Composition
{
    QSize size;
    QColor background = Qt::white;
    QColor text = Qt::black;
    PlateOptions plate;
    QImage plateImage;
    bool attribution = true;
    QString attributionText; // rich text
};

// Draws the source into (painter, size) at the painter's origin.
using SourceRenderer = std::function<void(QPainter *painter, const QSize &size)>;

// The source's size inside a picture: the strip is taken from the bottom when shown.
QSize sourceSize(const Composition &composition);
// Where the plate goes and how large it is drawn.
QRect plateRect(const Composition &composition);
// Where the strip goes; its width follows the text.
QRect attributionRect(const Composition &composition);

QImage compose(const Composition &composition, const SourceRenderer &source);
void drawPlate(QPainter *painter, const Composition &composition);
void drawAttribution(QPainter *painter, const Composition &composition);

// "%1/<name>" in the user's pictures folder, or home when there is none.
QString picturesFolder();
// "PNG (*.png)" and so on, one per image format the toolkit writes.
QStringList writableImageFilters();
bool isWritableImageSuffix(const QString &suffix);

// A save that failed is never silent: a line in the log (a warning without one), and a message
// box that does not block.
void reportFailure(const QSharedPointer<kestal::Log> &log, QWidget *parent, const QString &message);

} // namespace imageexport
