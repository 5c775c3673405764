#pragma once

// A drawing style preset: the stroke, the fill and the extend options a user keeps under a
// name in "presets/styles", as JSON or as an INI file. Preset files travel between users, so
// reading checks every value: a part whose colour, opacity, style or width makes no sense is
// left out, as a part that is not in the file is.

#include <QBrush>
#include <QByteArray>
#include <QPen>
#include <QString>

#include <optional>

struct StylePreset
{
    std::optional<QPen> pen;
    std::optional<QBrush> brush;
    std::optional<bool> extendLeft;
    std::optional<bool> extendRight;
};

// The preset of a JSON preset file's text; nothing for a text that is no JSON object or
// whose "stylePreset"."version" is not 1.
std::optional<StylePreset> parseStylePresetJson(const QByteArray &text);
// The indented JSON text of a preset (the parts it holds).
QByteArray stylePresetJson(const StylePreset &preset);

// The same for the INI form, read from and written to a file through QSettings.
std::optional<StylePreset> readStylePresetIni(const QString &path);
void writeStylePresetIni(const QString &path, const StylePreset &preset);
