/*
 * Compares levels and carries them to and from JSON, one object per level and an array for a list.
 * Both directions share the same keys, so a change to a key affects writing and reading together.
 * Reading reports no errors: a missing or mistyped field falls back to zero, or to an invalid
 * colour.
 */
#include "plot/styledlevel.h"

#include <QJsonValue>
#include <QString>

#include <cmath>

namespace {

const QString kEnabled = QStringLiteral("enabled");
const QString kValue = QStringLiteral("value");
const QString kColor = QStringLiteral("color");
const QString kOpacity = QStringLiteral("opacity");
const QString kWidth = QStringLiteral("width");
const QString kStyle = QStringLiteral("style");

// A whole number, or 0 for anything else (text, booleans, fractions, out-of-range numbers).
int wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. 3.0 gives 3, while 2.5 gives 0.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return 0;
    return int(d);
}

} // namespace

bool StyledLevel::operator==(const StyledLevel &other) const
{
    // QColor also compares its colour model (RGB, HSV, ...); compare the stored values.
    const bool sameColor = color.isValid() == other.color.isValid()
        && (!color.isValid() || color.rgba() == other.color.rgba());
    return value == other.value && sameColor && width == other.width && style == other.style
        && enabled == other.enabled;
}

QJsonObject styledLevelToJson(const StyledLevel &level)
{
    QJsonObject o;
    o.insert(kEnabled, level.enabled ? 1 : 0);
    o.insert(kValue, level.value);
    // The #RRGGBB name carries no alpha, so opacity gets its own key, left out when the colour is
    // opaque. An invalid colour writes neither key and reads back as invalid.
    if (level.color.isValid()) {
        o.insert(kColor, level.color.name(QColor::HexRgb));
        if (level.color.alpha() != 255)
            o.insert(kOpacity, level.color.alphaF());
    }
    o.insert(kWidth, level.width);
    o.insert(kStyle, level.style);
    return o;
}

StyledLevel styledLevelFromJson(const QJsonObject &object)
{
    StyledLevel level;
    // Only a nonzero whole number enables the level; a JSON true counts as 0 here.
    level.enabled = wholeNumber(object.value(kEnabled)) != 0;
    level.value = object.value(kValue).toDouble(0.0);
    level.color = QColor(object.value(kColor).toString());
    const QJsonValue opacity = object.value(kOpacity);
    // Applied after the colour is parsed, since that assignment replaces the alpha. An opacity of
    // 1.5 is held at 1.
    if (opacity.isDouble() && level.color.isValid())
        level.color.setAlphaF(qBound(0.0, opacity.toDouble(), 1.0));
    level.width = object.value(kWidth).toDouble(0.0);
    level.style = wholeNumber(object.value(kStyle));
    return level;
}

QJsonArray styledLevelsToJson(const QVector<StyledLevel> &levels)
{
    QJsonArray array;
    for (const StyledLevel &level : levels)
        array.append(styledLevelToJson(level));
    return array;
}

QVector<StyledLevel> styledLevelsFromJson(const QJsonArray &array)
{
    QVector<StyledLevel> levels;
    levels.reserve(array.size());
    // An element that is not an object becomes a disabled level at value 0, so positions and count
    // match the array.
    for (const QJsonValue &v : array)
        levels.append(styledLevelFromJson(v.toObject()));
    return levels;
}
