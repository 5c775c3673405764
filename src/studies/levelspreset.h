#pragma once

// The level preset file: {"levelsPreset": {"version": 1, "perLineColors": 0 or 1,
// "levels": [...]}}, written as indented JSON. A user may be sent such a file, so reading
// it takes any bytes: anything but a version 1 preset is no preset at all.

#include <QByteArray>
#include <QVector>

#include "plot/styledlevel.h"

struct LevelsPreset
{
    bool valid = false;         // a version 1 preset
    bool perLineColors = false; // a whole number other than 0; anything else uses the stroke
    bool hasLevels = false;     // "levels" is an array
    QVector<StyledLevel> levels;
};

LevelsPreset readLevelsPreset(const QByteArray &bytes);
QByteArray writeLevelsPreset(const QVector<StyledLevel> &levels, bool perLineColors);
