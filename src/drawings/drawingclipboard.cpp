#include "drawings/drawingclipboard.h"

#include "core/penbrushcheck.h"
#include "core/variantstreamwalk.h"

#include <QBrush>
#include <QDataStream>
#include <QMetaType>
#include <QPen>
#include <QPointF>

#include <cmath>

namespace drawingclipboard {

namespace {

constexpr int kClipboardFormat = 1100;
constexpr int kChartFileFormat = 5;
// Maps in lists in maps: a record nests two levels ("points", "object"); more than this is
// not a drawing and would only cost stack.
constexpr int kMaxDepth = 8;

// The stream's default version, the value types a drawing record is made of, and every value
// whole: Qt's decoding fails on anything less.
cxdata::VariantStreamRules recordRules()
{
    cxdata::VariantStreamRules rules;
    rules.version = QDataStream::Qt_DefaultCompiledVersion;
    rules.maxDepth = kMaxDepth;
    return rules;
}

bool isFinitePoint(const QVariant &value)
{
    if (value.userType() != QMetaType::QPointF && value.userType() != QMetaType::QPoint)
        return false;
    const QPointF point = value.toPointF();
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// "points" as a map {"p1", "p2", "p3"} or a list, every point finite.
bool hasFinitePoints(const QVariantMap &record)
{
    const QVariant points = record.value(QStringLiteral("points"));
    QVariantList values;
    if (points.userType() == QMetaType::QVariantMap)
        values = points.toMap().values();
    else if (points.userType() == QMetaType::QVariantList)
        values = points.toList();
    else
        return false;
    for (const QVariant &value : qAsConst(values)) {
        if (!isFinitePoint(value))
            return false;
    }
    return true;
}

// A pen or brush with a number that is not finite is no drawing's style (the drawing reads
// what else may be unsound in them, styles out of Qt's ranges included, and replaces it).
bool hasFiniteStyle(const QVariantMap &record)
{
    const QVariant pen = record.value(QStringLiteral("pen"));
    const QVariant brush = record.value(QStringLiteral("brush"));
    return (pen.userType() != QMetaType::QPen || cxdata::hasFiniteNumbers(pen.value<QPen>()))
           && (brush.userType() != QMetaType::QBrush || cxdata::hasFiniteNumbers(brush.value<QBrush>()));
}

bool isDrawingRecord(const QVariantMap &record)
{
    const int format = record.value(QStringLiteral("rtti")).toInt();
    return (format == kClipboardFormat || format == kChartFileFormat) && hasFinitePoints(record)
           && hasFiniteStyle(record);
}

} // namespace

QString mimeType()
{
    return QStringLiteral("application/x-corvexa-orvane-plotdrawingv2-list");
}

QByteArray write(const QVector<QVariantMap> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << records;
    return bytes;
}

bool isWellFormed(const QByteArray &bytes)
{
    cxdata::VariantStreamWalk walk(bytes, recordRules());
    quint32 records = 0;
    if (!walk.count(&records, 4))
        return false;
    for (quint32 i = 0; i < records; ++i) {
        if (!walk.variantMap())
            return false;
    }
    return true;
}

QVector<QVariantMap> read(const QByteArray &bytes)
{
    if (!isWellFormed(bytes))
        return {};
    QDataStream in(bytes);
    QVector<QVariantMap> maps;
    in >> maps;
    if (in.status() != QDataStream::Ok)
        return {};
    QVector<QVariantMap> records;
    for (const QVariantMap &map : qAsConst(maps)) {
        if (isDrawingRecord(map))
            records << map;
    }
    return records;
}

} // namespace drawingclipboard
