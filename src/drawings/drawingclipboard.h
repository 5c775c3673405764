#pragma once

// The clipboard form of drawings: a QDataStream (big-endian, the stream's default version)
// of a QVector<QVariantMap>, one drawing record per map (format 1100, times in ms), under
// the MIME type below.
//
// Any program can put bytes under that type, so reading trusts nothing: before Qt decodes
// the bytes, a walk over them checks every count against the bytes that remain (Qt would
// reserve room for a forged count up front), allows only the value types a drawing record
// is made of, and bounds the nesting. Bytes that fail any check, or that Qt then cannot
// decode cleanly, give no records at all. Of the decoded maps only drawing records are
// kept: "rtti" 1100 or 5 (the chart-file form, times in seconds) with finite points, and
// pens and brushes that hold only finite numbers; the drawing bounds and replaces the rest
// of what Qt cannot paint soundly (core/penbrushcheck.h).

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace drawingclipboard {

QString mimeType();

QByteArray write(const QVector<QVariantMap> &records);

// Empty for bytes that are not a sound list of records.
QVector<QVariantMap> read(const QByteArray &bytes);

// Whether the bytes walk as a list of maps of the allowed value types, every count within
// the remaining bytes (the check read() runs before decoding).
bool isWellFormed(const QByteArray &bytes);

} // namespace drawingclipboard
