// The clipboard form of drawings, which any program can put on the clipboard under the
// drawings' MIME type, pasted the way Edit > Paste does it: the bytes on the clipboard, the
// paste command built from them (insert, select), the pane painted, the paste undone and
// redone, the pane painted again.
// Promises: only drawing records ("rtti" 1100 or 5) with finite points and pens and brushes
// of finite numbers come out, never after a count the bytes cannot hold (the sanitizers see
// any over-allocation); every drawing pasted holds finite anchors and a pen and brush that
// pass the check of pens from outside unchanged (a width, dashes and offset within bounds,
// styles in Qt's ranges), is in the pane and selected after the paste and out of it after
// the undo; painting ends (a pen that made the stroker walk for minutes is the fault this
// target was extended for).

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <cmath>

#include "core/penbrushcheck.h"
#include "drawings/abstractdrawing.h"
#include "drawings/drawingclipboard.h"
#include "drawings/drawingcommands.h"
#include "drawingpane.h"
#include "fuzzcheck.h"
#include "plot/qtachartplot.h"

namespace {

void paint(QTAChartPlot &pane)
{
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    pane.render(&image);
    ORVANE_FUZZ_CHECK(!image.isNull());
}

void checkPasted(const QTAChartPlot &pane, const QList<QwtPlotItem *> &pasted)
{
    for (QwtPlotItem *item : pasted) {
        ORVANE_FUZZ_CHECK(pane.drawings().contains(item) && item->plot() == &pane);
        auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item);
        ORVANE_FUZZ_CHECK(drawing);
        ORVANE_FUZZ_CHECK(drawing->isSelected() || !drawing->isVisible()
                          || !(drawing->drawingAttributes() & drawingobjects::AbstractDrawing::Selectable));
        for (const drawingobjects::DrawingHandle &handle : drawing->handles()) {
            ORVANE_FUZZ_CHECK(std::isfinite(handle.barIndex) && std::isfinite(handle.value) &&
                              std::isfinite(handle.time));
        }
        QStringList mended;
        cxdata::soundPen(drawing->pen(), &mended);
        cxdata::soundBrush(drawing->brush(), &mended);
        ORVANE_FUZZ_CHECK(mended.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QVector<QVariantMap> records = drawingclipboard::read(bytes);
    if (!records.isEmpty())
        ORVANE_FUZZ_CHECK(drawingclipboard::isWellFormed(bytes));
    for (const QVariantMap &record : records) {
        const int format = record.value(QStringLiteral("rtti")).toInt();
        ORVANE_FUZZ_CHECK(format == 1100 || format == 5);
    }

    auto *mimeData = new QMimeData;
    mimeData->setData(drawingclipboard::mimeType(), bytes);
    QApplication::clipboard()->setMimeData(mimeData, QClipboard::Clipboard);
    // Bytes without a record paste nothing; the pane, dear to make and paint, is for records.
    if (records.isEmpty()) {
        ORVANE_FUZZ_CHECK(PasteDrawingsCommand(nullptr).inserts().isEmpty());
        return 0;
    }

    QTAChartPlot pane;
    setUpDrawingPane(pane);
    pane.resize(1200, 700);
    PasteDrawingsCommand paste(&pane);
    ORVANE_FUZZ_CHECK(paste.inserts().size() == records.size());
    const QList<QwtPlotItem *> before = pane.drawings();
    paste.redo();
    QList<QwtPlotItem *> pasted;
    for (QwtPlotItem *item : pane.drawings()) {
        if (!before.contains(item))
            pasted << item;
    }
    checkPasted(pane, pasted);
    paint(pane);

    paste.undo();
    for (QwtPlotItem *item : qAsConst(pasted))
        ORVANE_FUZZ_CHECK(!pane.drawings().contains(item));
    paste.redo();
    checkPasted(pane, pasted);
    paint(pane);
    // The pane deletes what is attached to it; the paste is undone no more.
    return 0;
}
