#pragma once

// One level line of a drawing or a level preset, and its stored JSON form.

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QVector>

struct StyledLevel
{
    double value = 0.0;
    QColor color;          // invalid when the level has no colour of its own
    double width = 1.0;    // pen width
    int style = Qt::SolidLine;
    bool enabled = false;

    bool operator==(const StyledLevel &other) const;
    bool operator!=(const StyledLevel &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(StyledLevel)

QJsonObject styledLevelToJson(const StyledLevel &level);
// Missing keys read as 0 (value, width, style), disabled and an invalid colour.
StyledLevel styledLevelFromJson(const QJsonObject &object);

QJsonArray styledLevelsToJson(const QVector<StyledLevel> &levels);
// Elements that are not objects read as all-missing levels, so the positions of the others
// stay as stored.
QVector<StyledLevel> styledLevelsFromJson(const QJsonArray &array);
