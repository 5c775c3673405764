/*
 * Keeps the looks of ten chart schemes in constant tables and copies one column of them into each
 * scheme object. The constructor picks the column by scheme number and fills three maps, each
 * keyed by the row number of its table. The getters read these maps and the setters overwrite
 * single entries, so an altered object still carries the number it was built with. Role numbers
 * are separate for each map: 0 is the major grid as a pen, the canvas as a colour and the rising
 * body as a brush.
 */
#include "core/chartcolorscheme.h"

#include <QCoreApplication>

namespace {

// The number of columns in each table and of entries in SchemeNames. A new scheme needs a value in
// every row and a name, because an entry left out at the end of a row is silently filled with
// zeros: a transparent colour, or a null name.
constexpr int SchemeCount = 10;
// The row counts also bound the constructor's loops, so a numbered scheme starts with pens 0 to
// 11, colours 0 to 9 and brushes 0 to 5. A new row needs its count raised with it.
constexpr int PenRoleCount = 12;
constexpr int ColorRoleCount = 10;
constexpr int BrushRoleCount = 6;

// The position is the scheme number: entry 3, Midnight Blue, names column 3 of the tables.
// QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves it unchanged;
// schemeNames() does the translating.
const char *const SchemeNames[SchemeCount] = {
    QT_TRANSLATE_NOOP("ChartColorScheme", "Monochrome"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Dark"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Light"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Midnight Blue"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Black and White"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Red Black and White"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Blue White and Black"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Solarized Dark"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Solarized Light"),
    QT_TRANSLATE_NOOP("ChartColorScheme", "Monokai"),
};

// Takes 0xRRGGBB and sets the top byte to opaque: 0x5b98ff becomes 0xff5b98ff. Without it the
// alpha would be 0 and QColor::fromRgba would give a fully transparent colour.
constexpr QRgb rgb(quint32 value) { return 0xff000000u | value; }
// Replaces the alpha and keeps the other three bytes: with alpha 200 (0xc8), 0xff16416e becomes
// 0xc816416e. alpha must lie in 0 to 255; the shift pushes higher bits out, so 256 would give 0.
constexpr QRgb withAlpha(QRgb color, quint32 alpha) { return (color & 0x00ffffffu) | (alpha << 24); }

// The parts of a pen that vary in the table. A QPen cannot be a compile-time constant, so the
// cells hold plain values and the constructor builds the pens from them.
struct PenCell
{
    QRgb color;
    int width;
    Qt::PenStyle style;
};

constexpr Qt::PenStyle Solid = Qt::SolidLine;
constexpr Qt::PenStyle Dash = Qt::DashLine;
constexpr Qt::PenStyle Dot = Qt::DotLine;

// Shared by every scheme: the drafting scale line.
constexpr PenCell DraftingScale = {rgb(0x5b98ff), 2, Dash};

namespace S = Solarized;

// One row per role, one column per scheme number.
// Columns: 0 Monochrome, 1 Dark, 2 Light, 3 Midnight Blue, 4 Black and White,
// 5 Red Black and White, 6 Blue White and Black, 7 Solarized Dark, 8 Solarized Light, 9 Monokai.
constexpr PenCell PenTable[PenRoleCount][SchemeCount] = {
    // 0: major grid
    {{rgb(0xd7d7d7), 1, Dash}, {rgb(0x282828), 1, Dash}, {rgb(0xd7d7d7), 1, Dash},
     {rgb(0x000099), 1, Solid}, {rgb(0xc0c0c0), 1, Dash}, {rgb(0xc0c0c0), 1, Dash},
     {rgb(0x282828), 1, Solid}, {S::base01, 1, Dash}, {S::base1, 1, Dash},
     {rgb(0x49483e), 1, Dash}},
    // 1: minor grid
    {{rgb(0xd7d7d7), 1, Dot}, {rgb(0x282828), 1, Dot}, {rgb(0xd7d7d7), 1, Dot},
     {rgb(0x000099), 1, Dot}, {rgb(0xc0c0c0), 1, Dot}, {rgb(0xc0c0c0), 1, Dot},
     {rgb(0x282828), 1, Dash}, {S::base01, 1, Dot}, {S::base1, 1, Dot},
     {rgb(0x49483e), 1, Dot}},
    // 2: session breaks
    {{rgb(0x808080), 1, Dash}, {rgb(0x808000), 1, Dash}, {rgb(0x000080), 1, Dash},
     {rgb(0x00ffff), 1, Dash}, {rgb(0x808080), 1, Dash}, {rgb(0x000080), 1, Dash},
     {rgb(0x808000), 1, Dash}, {S::cyan, 1, Dash}, {S::cyan, 1, Dash},
     {rgb(0xe6db74), 1, Dash}},
    // 3: rising bar
    {{rgb(0x373737), 1, Solid}, {rgb(0xa5a5a5), 1, Solid}, {rgb(0x373737), 1, Solid},
     {rgb(0xffffff), 1, Solid}, {rgb(0x000000), 1, Solid}, {rgb(0x000000), 1, Solid},
     {rgb(0xffffff), 1, Solid}, {S::base1, 1, Solid}, {S::base01, 1, Solid},
     {rgb(0xf8f8f2), 1, Solid}},
    // 4: falling bar
    {{rgb(0x373737), 1, Solid}, {rgb(0xa5a5a5), 1, Solid}, {rgb(0x373737), 1, Solid},
     {rgb(0x0081ff), 1, Solid}, {rgb(0x000000), 1, Solid}, {rgb(0xff0000), 1, Solid},
     {rgb(0x4166f5), 1, Solid}, {S::blue, 1, Solid}, {S::blue, 1, Solid},
     {rgb(0xf92672), 1, Solid}},
    // 5: unchanged bar
    {{rgb(0x96a5b4), 1, Solid}, {rgb(0xb3b3b3), 1, Solid}, {rgb(0x96a5b4), 1, Solid},
     {rgb(0xb3b3b3), 1, Solid}, {rgb(0x808080), 1, Solid}, {rgb(0x808080), 1, Solid},
     {rgb(0xb3b3b3), 1, Solid}, {S::yellow, 1, Solid}, {S::yellow, 1, Solid},
     {rgb(0xae81ff), 1, Solid}},
    // 6: rising bar, own bar styles
    {{rgb(0x535353), 2, Solid}, {rgb(0x00ce00), 2, Solid}, {rgb(0x00ce00), 2, Solid},
     {rgb(0xffffff), 2, Solid}, {rgb(0x000000), 2, Solid}, {rgb(0x000000), 2, Solid},
     {rgb(0xffffff), 2, Solid}, {S::base1, 2, Solid}, {S::base01, 2, Solid},
     {rgb(0xf8f8f2), 2, Solid}},
    // 7: other bars, own bar styles
    {{rgb(0x535353), 2, Solid}, {rgb(0xe10000), 2, Solid}, {rgb(0xe10000), 2, Solid},
     {rgb(0x0081ff), 2, Solid}, {rgb(0x000000), 2, Solid}, {rgb(0xff0000), 2, Solid},
     {rgb(0x4166f5), 2, Solid}, {S::blue, 2, Solid}, {S::blue, 2, Solid},
     {rgb(0xf92672), 2, Solid}},
    // 8: price curve
    {{rgb(0x007acc), 3, Solid}, {rgb(0xffffff), 3, Solid}, {rgb(0x007acc), 3, Solid},
     {rgb(0xffffff), 3, Solid}, {rgb(0x000000), 2, Solid}, {rgb(0x000000), 2, Solid},
     {rgb(0xffffff), 2, Solid}, {S::base1, 2, Solid}, {S::base01, 2, Solid},
     {rgb(0xf92672), 2, Solid}},
    // 9: crosshair
    {{rgb(0x9d9d9d), 1, Dash}, {rgb(0x626262), 1, Dash}, {rgb(0x9d9d9d), 1, Dash},
     {rgb(0x00cccc), 1, Dash}, {rgb(0x808080), 1, Dash}, {rgb(0x808080), 1, Dash},
     {rgb(0x626262), 1, Dash}, {S::green, 1, Dash}, {S::green, 1, Dash},
     {rgb(0xa6e22e), 1, Dash}},
    // 10: drafting scale
    {DraftingScale, DraftingScale, DraftingScale, DraftingScale, DraftingScale,
     DraftingScale, DraftingScale, DraftingScale, DraftingScale, DraftingScale},
    // 11: last-price line
    {{rgb(0x007acc), 2, Dot}, {rgb(0x00ff00), 2, Dot}, {rgb(0x00ce00), 2, Dot},
     {rgb(0xffffff), 2, Dot}, {rgb(0x000000), 2, Dot}, {rgb(0x000000), 2, Dot},
     {rgb(0xffffff), 2, Dot}, {S::blue, 2, Dot}, {S::blue, 2, Dot},
     {rgb(0xfd971f), 2, Dot}},
};

// The sub-window area is darker only in the dark scheme.
constexpr QRgb SubWindowArea = rgb(0x595959);

// Read as ColorTable[role][column]: ColorTable[0][7] is the canvas of Solarized Dark, S::base03.
constexpr QRgb ColorTable[ColorRoleCount][SchemeCount] = {
    // 0: canvas
    {rgb(0xf2f2f2), rgb(0x0d0d0d), rgb(0xf2f2f2), rgb(0x000040), rgb(0xffffff),
     rgb(0xffffff), rgb(0x0d0d0d), S::base03, S::base3, rgb(0x272822)},
    // 1: last-price label text
    {rgb(0x535353), rgb(0xf2f2f2), rgb(0x535353), rgb(0xf2f2f2), rgb(0x000000),
     rgb(0x000000), rgb(0xf2f2f2), S::base0, S::base00, rgb(0x75715e)},
    // 2: pane widget background
    {rgb(0xf0f0f0), rgb(0x303030), rgb(0xf0f0f0), rgb(0x000040), rgb(0xffffff),
     rgb(0xffffff), rgb(0x0d0d0d), S::base02, S::base2, rgb(0x272822)},
    // 3: axis label text
    {rgb(0x373737), rgb(0xa5a5a5), rgb(0x373737), rgb(0xffffff), rgb(0x000000),
     rgb(0x000000), rgb(0xa5a5a5), S::base1, S::base01, rgb(0x75715e)},
    // 4: area fill
    {rgb(0x007acc), rgb(0x007acc), rgb(0x007acc), rgb(0x007acc), rgb(0xa0a0a4),
     rgb(0xa0a0a4), rgb(0xffffff), S::base01, S::base1, rgb(0xf92672)},
    // 5: tracker text, last-price tag text
    {rgb(0xffffff), rgb(0x000000), rgb(0xffffff), rgb(0x000000), rgb(0xffffff),
     rgb(0xffffff), rgb(0x000000), S::base03, S::base3, rgb(0xf8f8f2)},
    // 6: data-tip text
    {rgb(0x626262), rgb(0xc8c8c8), rgb(0x626262), rgb(0xffffff), rgb(0x000000),
     rgb(0x000000), rgb(0xc8c8c8), S::base1, S::base01, rgb(0xf8f8f2)},
    // 7: data-tip frame
    {rgb(0x626262), rgb(0x1b4558), rgb(0x626262), rgb(0x008080), rgb(0x000000),
     rgb(0x000000), rgb(0x1b4558), S::base0, S::base00, rgb(0x49483e)},
    // 8: sub-window area
    {SubWindowArea, rgb(0x262626), SubWindowArea, SubWindowArea, SubWindowArea,
     SubWindowArea, SubWindowArea, SubWindowArea, SubWindowArea, SubWindowArea},
    // 9: legend text
    {rgb(0x373737), rgb(0xa5a5a5), rgb(0x373737), rgb(0xa5a5a5), rgb(0x000000),
     rgb(0x000000), rgb(0xa5a5a5), S::base1, S::base01, rgb(0xf8f8f2)},
};

// Brush 2 (last-price tag) repeats brush 0 in schemes 1, 2, 3 and 6 on purpose: the tag
// takes the colour of a rising bar there.
constexpr QRgb BrushTable[BrushRoleCount][SchemeCount] = {
    // 0: rising body
    {rgb(0xe7e7e7), rgb(0x00ff00), rgb(0x00ce00), rgb(0xffffff), rgb(0xffffff),
     rgb(0x000000), rgb(0xffffff), S::base1, S::base01, rgb(0xf8f8f2)},
    // 1: falling body
    {rgb(0x535353), rgb(0xfe0000), rgb(0xe10000), rgb(0x0081ff), rgb(0x000000),
     rgb(0xff0000), rgb(0x4166f5), S::blue, S::blue, rgb(0xf92672)},
    // 2: last-price tag, tracker background
    {rgb(0x007acc), rgb(0x00ff00), rgb(0x00ce00), rgb(0xffffff), rgb(0x000000),
     rgb(0x000000), rgb(0xffffff), S::blue, S::blue, rgb(0xf92672)},
    // 3: axis cursor labels
    {rgb(0x626262), rgb(0x626262), rgb(0x626262), rgb(0x008080), rgb(0x808080),
     rgb(0x808080), rgb(0x626262), S::green, S::green, rgb(0xa6e22e)},
    // 4: pane title
    {rgb(0x535353), rgb(0x0d0d0d), rgb(0x535353), rgb(0x008080), rgb(0x000000),
     rgb(0x000000), rgb(0x0d0d0d), S::base0, S::base00, rgb(0xa6e22e)},
    // 5: data-tip window; its alpha is the window's opacity
    {withAlpha(rgb(0xeeeeef), 230), withAlpha(rgb(0x16416e), 200),
     withAlpha(rgb(0xeeeeef), 230), withAlpha(rgb(0x008080), 240),
     withAlpha(rgb(0xffffff), 230), withAlpha(rgb(0xffffff), 230),
     withAlpha(rgb(0x16416e), 200), withAlpha(S::base02, 200),
     withAlpha(S::base2, 230), withAlpha(rgb(0x49483e), 200)},
};

// Builds the table pens and those of setPenColor(), so they share cap and join; setPen() stores
// the caller's pen as it is. A square cap lengthens a line by half the pen's width at each end:
// with width 2, a line from 10 to 20 covers 9 to 21.
QPen makePen(const QColor &color, qreal width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// Q_CONSTRUCTOR_FUNCTION needs a function without arguments, hence this wrapper. It runs before
// main(), so nothing that needs the application object belongs here.
void registerChartColorSchemeMetaType()
{
    qRegisterMetaType<ChartColorScheme>("ChartColorScheme");
}

} // namespace

// Registered at load time so that queued connections and variants can carry schemes
// without every user remembering to register first.
Q_CONSTRUCTOR_FUNCTION(registerChartColorSchemeMetaType)

ChartColorScheme::ChartColorScheme(int scheme)
    : m_scheme(scheme)
{
    // Keeps the table reads below within bounds. Scheme 12 is filled from column 0 and looks like
    // Monochrome, yet compares unequal to scheme 0 because m_scheme stays 12.
    const int column = (scheme >= 1 && scheme < SchemeCount) ? scheme : 0;

    // The row index becomes the map key, so the row order of the tables is the role numbering that
    // callers use. Moving a row would give its look to another role.
    for (int role = 0; role < PenRoleCount; ++role) {
        const PenCell &cell = PenTable[role][column];
        m_pens.insert(role, makePen(QColor::fromRgba(cell.color), cell.width, cell.style));
    }
    for (int role = 0; role < ColorRoleCount; ++role)
        m_colors.insert(role, QColor::fromRgba(ColorTable[role][column]));
    // fromRgba keeps the alpha byte, which QColor's QRgb constructor ignores. Brush 5 of scheme 1
    // depends on it: its alpha is 200, not 255.
    for (int role = 0; role < BrushRoleCount; ++role)
        m_brushes.insert(role, QBrush(QColor::fromRgba(BrushTable[role][column]), Qt::SolidPattern));
}

QPen ChartColorScheme::pen(int role) const
{
    // Looking up a missing role adds no entry to the map, so asking for one does not change what
    // operator== compares.
    return m_pens.value(role);
}

QColor ChartColorScheme::color(int role) const
{
    return m_colors.value(role);
}

QBrush ChartColorScheme::brush(int role) const
{
    return m_brushes.value(role);
}

QStringList ChartColorScheme::schemeNames()
{
    QStringList names;
    names.reserve(SchemeCount);
    // The context must match the one in SchemeNames, or the lookup finds no translation and
    // returns the English text. A list taken before a change of language keeps its old texts.
    for (const char *name : SchemeNames)
        names.append(QCoreApplication::translate("ChartColorScheme", name));
    return names;
}

void ChartColorScheme::setPen(int role, const QPen &pen)
{
    // Replaces the role's entry, or adds one if the role is new, even beyond the table's rows.
    // m_scheme stays as it was, so scheme() does not show that the object was altered.
    m_pens.insert(role, pen);
}

void ChartColorScheme::setColor(int role, const QColor &color)
{
    m_colors.insert(role, color);
}

void ChartColorScheme::setBrush(int role, const QBrush &brush)
{
    m_brushes.insert(role, brush);
}

void ChartColorScheme::setPenColor(int role, const QColor &color)
{
    // The whole pen is replaced, not just its colour: in scheme 1, pen 8 goes from width 3 to 1
    // and pen 0 from dashed to solid. To keep width and style, recolour a copy from pen() and pass
    // it to setPen().
    m_pens.insert(role, makePen(color, 1, Qt::SolidLine));
}

bool ChartColorScheme::operator==(const ChartColorScheme &other) const
{
    // The cheap number test comes first and settles most comparisons of different schemes. The
    // maps are still needed, since two objects with the same number differ once a setter has
    // changed one of them.
    return m_scheme == other.m_scheme && m_brushes == other.m_brushes && m_pens == other.m_pens
           && m_colors == other.m_colors;
}
