/*
 * Converts level presets to and from JSON. Reading unwraps the outer object and fills in the
 * fields only once the version has passed, so refused bytes give a default preset with valid
 * false. The entries of the level list are left to the styled-level functions.
 */
#include "studies/levelspreset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
const QString kPreset = QStringLiteral("levelsPreset");
const QString kVersion = QStringLiteral("version");
const QString kPerLineColors = QStringLiteral("perLineColors");
const QString kLevels = QStringLiteral("levels");

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble()) && value.toDouble() == std::floor(value.toDouble());
}
} // namespace

LevelsPreset readLevelsPreset(const QByteArray &bytes)
{
    LevelsPreset preset;
    // Each step yields an empty object when the bytes do not parse or a member is absent or of
    // another type, so bad input ends at the version check.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object().value(kPreset).toObject();
    const QJsonValue version = object.value(kVersion);
    if (!isWholeNumber(version) || version.toDouble() != 1.0)
        return preset;
    preset.valid = true;
    const QJsonValue perLine = object.value(kPerLineColors);
    preset.perLineColors = isWholeNumber(perLine) && perLine.toDouble() != 0.0;
    const QJsonValue levels = object.value(kLevels);
    // A preset without a level array is still valid; this flag tells it from one whose array is
    // empty.
    preset.hasLevels = levels.isArray();
    if (preset.hasLevels)
        preset.levels = styledLevelsFromJson(levels.toArray());
    return preset;
}

QByteArray writeLevelsPreset(const QVector<StyledLevel> &levels, bool perLineColors)
{
    QJsonObject preset;
    preset.insert(kVersion, 1);
    preset.insert(kPerLineColors, perLineColors ? 1 : 0);
    preset.insert(kLevels, styledLevelsToJson(levels));
    return QJsonDocument(QJsonObject{{kPreset, preset}}).toJson(QJsonDocument::Indented);
}
