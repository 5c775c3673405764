/*
 * Converts a StylePreset to and from two stored forms, JSON text and an INI file. Both readers
 * check the version first, then wrap each part in a Lookup, so that readPen and readBrush apply
 * the same checks whichever form the values came from. An unusable part is left empty without
 * failing the rest, whereas a wrong version rejects the whole preset. The writers share writeColor
 * through a callback that stores one key. The stroke is called "stroke" in JSON but "line" in the
 * INI form.
 */
#include "studies/stylepreset.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <functional>

#include "core/inifilecheck.h"
#include "core/penbrushcheck.h"

namespace {

// Shared by both forms and compared for equality, so raising it makes the readers refuse presets
// written before.
constexpr int kVersion = 1;

// One part of a preset as name/value pairs, whichever form it came from.
using Lookup = std::function<QVariant(const char *key)>;

// Leaves *out untouched on failure. A missing key arrives as an invalid QVariant and fails the
// conversion; INI values arrive as text, so "2.5" is accepted, while "nan" and "inf" convert but
// are stopped by the finite check.
bool readNumber(const QVariant &value, double *out)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

// The colour of a part with its opacity as alpha; invalid when either is unusable.
QColor readColor(const Lookup &part)
{
    const QColor color(part("color").toString());
    double opacity = 0;
    if (!color.isValid() || !readNumber(part("opacity"), &opacity) || opacity < 0.0 || opacity > 1.0)
        return QColor();
    // The opacity replaces any alpha the colour text had: "#ff0000" with opacity 0.5 gives
    // half-transparent red.
    QColor result = color;
    result.setAlphaF(opacity);
    return result;
}

// All three values must be usable, otherwise there is no pen at all; nothing is filled in with a
// default.
std::optional<QPen> readPen(const Lookup &part)
{
    const QColor color = readColor(part);
    double style = 0;
    double width = 0;
    if (!color.isValid() || !readNumber(part("style"), &style) || !readNumber(part("width"), &width))
        return std::nullopt;
    // Custom dashes need a pattern a preset does not carry.
    if (!cxdata::isKnownPenStyle(style) || style == Qt::CustomDashLine || !cxdata::isSoundPenWidth(width))
        return std::nullopt;
    return QPen(QBrush(color), width, static_cast<Qt::PenStyle>(int(style)), Qt::SquareCap, Qt::BevelJoin);
}

std::optional<QBrush> readBrush(const Lookup &part)
{
    const QColor color = readColor(part);
    double style = 0;
    if (!color.isValid() || !readNumber(part("style"), &style))
        return std::nullopt;
    // Gradients and textures need more than a colour.
    if (!cxdata::isKnownBrushStyle(style) || style > Qt::DiagCrossPattern)
        return std::nullopt;
    return QBrush(color, static_cast<Qt::BrushStyle>(int(style)));
}

void writeColor(const std::function<void(const char *, const QVariant &)> &put, const QColor &color)
{
    // name() gives only #rrggbb, so the alpha has to travel separately as the opacity that
    // readColor expects.
    put("color", color.name());
    put("opacity", color.alphaF());
}

} // namespace

std::optional<StylePreset> parseStylePresetJson(const QByteArray &text)
{
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    const QJsonObject preset = root.value(QStringLiteral("stylePreset")).toObject();
    // Text that fails to parse yields an empty object, and a missing or non-numeric version yields
    // -1, so both end here too. A version written as the string "1" is also refused.
    if (preset.value(QStringLiteral("version")).toDouble(-1) != kVersion)
        return std::nullopt;
    const auto lookup = [](const QJsonObject &object) -> Lookup {
        // The object is captured by value because the callers pass a temporary that the Lookup
        // must outlive.
        return [object](const char *key) { return object.value(QLatin1String(key)).toVariant(); };
    };
    StylePreset result;
    const QJsonValue stroke = preset.value(QStringLiteral("stroke"));
    if (stroke.isObject())
        result.pen = readPen(lookup(stroke.toObject()));
    const QJsonValue fill = preset.value(QStringLiteral("fill"));
    if (fill.isObject())
        result.brush = readBrush(lookup(fill.toObject()));
    const QJsonValue extend = preset.value(QStringLiteral("extend"));
    if (extend.isObject()) {
        const QJsonObject options = extend.toObject();
        // An absent key leaves the option unset, which is different from off: 0 stores false, 1
        // stores true.
        if (options.contains(QStringLiteral("extendL")))
            result.extendLeft = options.value(QStringLiteral("extendL")).toDouble() != 0;
        if (options.contains(QStringLiteral("extendR")))
            result.extendRight = options.value(QStringLiteral("extendR")).toDouble() != 0;
    }
    return result;
}

QByteArray stylePresetJson(const StylePreset &preset)
{
    QJsonObject body{{QStringLiteral("version"), kVersion}};
    if (preset.pen) {
        QJsonObject stroke;
        writeColor([&stroke](const char *key, const QVariant &value) { stroke.insert(QLatin1String(key), QJsonValue::fromVariant(value)); },
                   preset.pen->color());
        stroke.insert(QStringLiteral("style"), int(preset.pen->style()));
        stroke.insert(QStringLiteral("width"), preset.pen->widthF());
        body.insert(QStringLiteral("stroke"), stroke);
    }
    if (preset.brush) {
        QJsonObject fill;
        writeColor([&fill](const char *key, const QVariant &value) { fill.insert(QLatin1String(key), QJsonValue::fromVariant(value)); },
                   preset.brush->color());
        fill.insert(QStringLiteral("style"), int(preset.brush->style()));
        body.insert(QStringLiteral("fill"), fill);
    }
    // Stays empty when neither option is set, and then no "extend" object is written.
    QJsonObject extend;
    if (preset.extendLeft)
        extend.insert(QStringLiteral("extendL"), *preset.extendLeft ? 1 : 0);
    if (preset.extendRight)
        extend.insert(QStringLiteral("extendR"), *preset.extendRight ? 1 : 0);
    if (!extend.isEmpty())
        body.insert(QStringLiteral("extend"), extend);
    return QJsonDocument(QJsonObject{{QStringLiteral("stylePreset"), body}}).toJson(QJsonDocument::Indented);
}

std::optional<StylePreset> readStylePresetIni(const QString &path)
{
    // Checked before QSettings gets to parse the file.
    if (!cxdata::iniFileIsSound(path))
        return std::nullopt;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("stylePreset"));
    bool ok = false;
    // toInt sets ok before the right-hand side reads it, so the order of the two tests matters.
    if (settings.value(QStringLiteral("version")).toInt(&ok) != kVersion || !ok)
        return std::nullopt;
    // Relative to the "stylePreset" group opened above, as are all keys below.
    const QStringList groups = settings.childGroups();
    const auto lookup = [&settings](const QString &group) -> Lookup {
        // Holds settings by reference, so a Lookup made here must not leave this function; the
        // group name is copied.
        return [&settings, group](const char *key) {
            return settings.value(group + QLatin1Char('/') + QLatin1String(key));
        };
    };
    StylePreset result;
    if (groups.contains(QStringLiteral("line")))
        result.pen = readPen(lookup(QStringLiteral("line")));
    if (groups.contains(QStringLiteral("fill")))
        result.brush = readBrush(lookup(QStringLiteral("fill")));
    if (groups.contains(QStringLiteral("extend"))) {
        if (settings.contains(QStringLiteral("extend/extendL")))
            result.extendLeft = settings.value(QStringLiteral("extend/extendL")).toBool();
        if (settings.contains(QStringLiteral("extend/extendR")))
            result.extendRight = settings.value(QStringLiteral("extend/extendR")).toBool();
    }
    return result;
}

void writeStylePresetIni(const QString &path, const StylePreset &preset)
{
    QSettings settings(path, QSettings::IniFormat);
    // Drops everything already in the file; otherwise a fill from an earlier save would survive
    // when the new preset has none.
    settings.clear();
    settings.beginGroup(QStringLiteral("stylePreset"));
    settings.setValue(QStringLiteral("version"), kVersion);
    const auto putter = [&settings](const QString &group) {
        return [&settings, group](const char *key, const QVariant &value) {
            settings.setValue(group + QLatin1Char('/') + QLatin1String(key), value);
        };
    };
    if (preset.pen) {
        writeColor(putter(QStringLiteral("line")), preset.pen->color());
        settings.setValue(QStringLiteral("line/style"), int(preset.pen->style()));
        settings.setValue(QStringLiteral("line/width"), preset.pen->widthF());
    }
    if (preset.brush) {
        writeColor(putter(QStringLiteral("fill")), preset.brush->color());
        settings.setValue(QStringLiteral("fill/style"), int(preset.brush->style()));
    }
    if (preset.extendLeft)
        settings.setValue(QStringLiteral("extend/extendL"), *preset.extendLeft ? 1 : 0);
    if (preset.extendRight)
        settings.setValue(QStringLiteral("extend/extendR"), *preset.extendRight ? 1 : 0);
    settings.endGroup();
    // Pushes the changes to the file now, so that a reader called next can see them.
    settings.sync();
}
