// A study's levels text, drawn, and the stored JSON of styled levels, from the same input.
// Promises: every level read is a finite number, the written-back text reads back to as
// many levels, drawing any of them stays defined (the sanitizers watch the conversions), and
// a styled level read from JSON writes to JSON that reads back to the same level.

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <qwt_scale_map.h>

#include <cmath>

#include "fuzzcheck.h"
#include "plot/plotlevelsitem.h"
#include "plot/styledlevel.h"

namespace {

void drawLevels(const PlotLevelsItem &item, bool antialiased)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    QwtScaleMap xMap;
    xMap.setPaintInterval(0, 32);
    xMap.setScaleInterval(0, 10);
    QwtScaleMap yMap;
    yMap.setPaintInterval(32, 0);
    yMap.setScaleInterval(0, 100);
    item.draw(&painter, xMap, yMap, QRectF(0, 0, 32, 32));
}

void checkLevelsText(const QString &text)
{
    PlotLevelsItem item;
    item.setPen(Qt::red, 1.0, Qt::SolidLine);
    item.setLevels(text);
    const QList<double> values = item.levelValues();
    for (double value : values)
        ORVANE_FUZZ_CHECK(std::isfinite(value));

    PlotLevelsItem again;
    again.setLevels(item.levels());
    ORVANE_FUZZ_CHECK(again.levelValues().size() == values.size());

    drawLevels(item, false);
    drawLevels(item, true);
}

void checkStyledLevel(const QJsonObject &object)
{
    const StyledLevel level = styledLevelFromJson(object);
    if (!std::isfinite(level.value) || !std::isfinite(level.width))
        return; // JSON has no form for these
    const StyledLevel back = styledLevelFromJson(styledLevelToJson(level));
    ORVANE_FUZZ_CHECK(back == level);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkLevelsText(QString::fromUtf8(bytes));

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        checkStyledLevel(document.object());
    if (document.isArray()) {
        const QVector<StyledLevel> levels = styledLevelsFromJson(document.array());
        ORVANE_FUZZ_CHECK(levels.size() == document.array().size());
        for (const QJsonValue &value : document.array())
            checkStyledLevel(value.toObject());
    }
    return 0;
}
