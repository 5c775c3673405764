/*
 * Puts an exported picture together in layers: compose() fills the background, lets the caller's
 * renderer paint the source, then adds the plate and, last, the attribution strip. The geometry
 * functions work from the Composition alone, so they can be used without painting. The remaining
 * helpers serve the saving side: folder, file filters, suffix check and failure report.
 */
#include "chart/imageexport/exportcomposition.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QtMath>

#include "core/log.h"

namespace imageexport {

namespace {

// Shared by measuring and drawing, so both see the same layout. The zero margin keeps the size to
// the text itself, and the width can be fixed only once the HTML is set.
void setUpDocument(QTextDocument &document, const Composition &composition)
{
    document.setDocumentMargin(0);
    document.setDefaultTextOption(QTextOption(Qt::AlignRight | Qt::AlignVCenter));
    document.setHtml(composition.attributionText);
    document.setTextWidth(document.idealWidth());
}

} // namespace

QSize sourceSize(const Composition &composition)
{
    QSize size = composition.size;
    if (composition.attribution)
        size.setHeight(qMax(0, size.height() - kAttributionHeight));
    return size;
}

// With an 800x600 picture, scale 16, x 10 and y 70, the bound is 128x96 at (80, 420); a square
// plate is then drawn 96x96. The products use 64 bits so that large sizes cannot overflow.
QRect plateRect(const Composition &composition)
{
    if (composition.plateImage.isNull())
        return QRect();
    const int w = composition.size.width();
    const int h = composition.size.height();
    const QSize bound(int(qint64(w) * composition.plate.scale / 100), int(qint64(h) * composition.plate.scale / 100));
    const QSize drawn = composition.plateImage.size().scaled(bound, Qt::KeepAspectRatio);
    return QRect(QPoint(int(qint64(w) * composition.plate.x / 100), int(qint64(h) * composition.plate.y / 100)), drawn);
}

// In an 800x600 picture a 200 pixel wide text gives a box from (592, 584), 16 high, ending 8
// pixels short of the right edge.
QRect attributionRect(const Composition &composition)
{
    QTextDocument document;
    setUpDocument(document, composition);
    const int width = qCeil(document.idealWidth());
    const QRect image(QPoint(0, 0), composition.size);
    QRect box(0, 0, width, kAttributionHeight);
    box.moveBottomRight(image.bottomRight());
    box.translate(-kAttributionInset, 0);
    return box;
}

QImage compose(const Composition &composition, const SourceRenderer &source)
{
    if (composition.size.isEmpty())
        return QImage();
    QImage image(composition.size, QImage::Format_ARGB32);
    // A custom size may be more than memory holds; then there is no picture, not a crash.
    if (image.isNull())
        return QImage();
    image.fill(composition.background);
    QPainter painter(&image);
    if (source)
        source(&painter, sourceSize(composition));
    if (composition.plate.enabled)
        drawPlate(&painter, composition);
    // Drawn last, so the strip stays readable where the plate reaches into it.
    if (composition.attribution)
        drawAttribution(&painter, composition);
    return image;
}

void drawPlate(QPainter *painter, const Composition &composition)
{
    const QRect target = plateRect(composition);
    // Covers a missing plate image as well as a scale of 0.
    if (target.isEmpty())
        return;
    painter->save();
    painter->setOpacity(composition.plate.opacity / 100.0);
    painter->drawImage(target.topLeft(),
                       composition.plateImage.scaled(target.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter->restore();
}

void drawAttribution(QPainter *painter, const Composition &composition)
{
    QTextDocument document;
    setUpDocument(document, composition);
    const QRect box = attributionRect(composition);
    painter->save();
    painter->fillRect(box, composition.background);
    const qreal top = (box.height() - document.size().height()) / 2.0;
    painter->translate(box.left(), box.top() + top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, composition.text);
    // The painter has been moved down by top, so starting at -top brings the clip back to the box;
    // text taller than the strip is cut evenly above and below.
    context.clip = QRectF(0, -top, box.width(), box.height());
    painter->setClipRect(context.clip);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

QStringList writableImageFilters()
{
    QStringList filters;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString name = QString::fromLatin1(format);
        filters << QStringLiteral("%1 (*.%2)").arg(name.toUpper(), name);
    }
    return filters;
}

// Qt lists its formats in lower case, so "PNG" is accepted like "png".
bool isWritableImageSuffix(const QString &suffix)
{
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix.toLower().toLatin1());
}

void reportFailure(const QSharedPointer<kestal::Log> &log, QWidget *parent, const QString &message)
{
    if (log)
        log->error(message);
    else
        qWarning("%s", qPrintable(message));
    // Shown without exec(), so the caller goes on at once and the box deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, QObject::tr("Export To"), message, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("exportFailureMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace imageexport
