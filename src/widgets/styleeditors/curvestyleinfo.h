#pragma once

// The style of one study curve as the curve editors exchange it.

#include <QColor>
#include <QMetaType>
#include <QString>

struct CurveStyleInfo
{
    QString title;
    QColor color;
    int lineWidth = 0;

    bool operator==(const CurveStyleInfo &other) const
    {
        return title == other.title && color == other.color && lineWidth == other.lineWidth;
    }
    bool operator!=(const CurveStyleInfo &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(CurveStyleInfo)
