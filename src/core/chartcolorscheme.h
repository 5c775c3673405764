#pragma once

#include <QBrush>
#include <QColor>
#include <QMap>
#include <QMetaType>
#include <QPen>
#include <QStringList>

// The Solarized palette; the two Solarized schemes take their colours from it.
namespace Solarized {
constexpr QRgb base03 = qRgb(0x00, 0x2b, 0x36);
constexpr QRgb base02 = qRgb(0x07, 0x36, 0x42);
constexpr QRgb base01 = qRgb(0x58, 0x6e, 0x75);
constexpr QRgb base00 = qRgb(0x65, 0x7b, 0x83);
constexpr QRgb base0 = qRgb(0x83, 0x94, 0x96);
constexpr QRgb base1 = qRgb(0x93, 0xa1, 0xa1);
constexpr QRgb base2 = qRgb(0xee, 0xe8, 0xd5);
constexpr QRgb base3 = qRgb(0xfd, 0xf6, 0xe3);
constexpr QRgb yellow = qRgb(0xb5, 0x89, 0x00);
constexpr QRgb blue = qRgb(0x26, 0x8b, 0xd2);
constexpr QRgb cyan = qRgb(0x2a, 0xa1, 0x98);
constexpr QRgb green = qRgb(0x85, 0x99, 0x00);
} // namespace Solarized

// How a chart looks: the pens, colours and brushes of one numbered scheme, keyed by role
// number. Painting code asks for the role it paints; nothing else knows the colour values.
// A value type (the maps are implicitly shared), compared by value so that panes and chart
// windows can skip re-applying a scheme they already show.
class ChartColorScheme
{
public:
    // An empty scheme: no roles and the number -1, so any real scheme compares unequal to it.
    ChartColorScheme() = default;
    // Numbers outside 1..9 get the tables of scheme 0 but keep their own number.
    explicit ChartColorScheme(int scheme);

    QPen pen(int role) const;       // a default QPen when the role is missing
    QColor color(int role) const;   // an invalid QColor when the role is missing
    QBrush brush(int role) const;   // Qt::NoBrush when the role is missing
    int scheme() const { return m_scheme; }

    // The scheme names, translated, indexed by scheme number.
    static QStringList schemeNames();

    void setPen(int role, const QPen &pen);
    void setColor(int role, const QColor &color);
    void setBrush(int role, const QBrush &brush);
    // A solid pen of width 1 with square caps and bevel joins.
    void setPenColor(int role, const QColor &color);

    bool operator==(const ChartColorScheme &other) const;
    bool operator!=(const ChartColorScheme &other) const { return !(*this == other); }

private:
    QMap<int, QBrush> m_brushes;
    QMap<int, QPen> m_pens;
    QMap<int, QColor> m_colors;
    int m_scheme = -1;
};

Q_DECLARE_METATYPE(ChartColorScheme)
