/*
 * Builds one fixed palette of greys and substitutes it for whatever palette the base style
 * prepares, while drawing itself is left to that base style. The palette is computed in the
 * constructor and afterwards only copied out, through polish and standardPalette alike.
 */
#include "app/style/darkgraystyle.h"

#include <QColor>
#include <QStyleFactory>

namespace {

QPalette buildPalette()
{
    const QColor baseGrey(68, 68, 68);
    const QColor text(200, 200, 200);
    // Factors are percentages of brightness: 68 becomes 102 at lighter(150) and about 45 at
    // darker(150).
    const QColor light = baseGrey.lighter(150);
    const QColor dark = baseGrey.darker(150);
    const QColor mid = baseGrey.darker(130);
    const QColor shadow = dark.darker(135);

    // The toolkit derives the remaining roles from these seven.
    QPalette palette(text, baseGrey, light, dark, mid, text, QColor(42, 42, 42));

    palette.setColor(QPalette::Midlight, mid.lighter(110));
    palette.setColor(QPalette::Button, baseGrey);
    palette.setColor(QPalette::Shadow, shadow);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(255, 197, 0));

    // These follow the calls that name no group, because such a call writes all three groups and
    // would overwrite the disabled Shadow set here.
    const QColor disabledText(105, 105, 105);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, baseGrey);
    palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(37, 37, 37));
    palette.setColor(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));

    const QColor highlight(48, 140, 198);
    palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 141, 126));
    return palette;
}

} // namespace

// An unknown style name makes the factory return null, and the proxy then falls back to the native
// style.
DarkGrayStyle::DarkGrayStyle(const QString &baseStyleName)
    : QProxyStyle(QStyleFactory::create(baseStyleName))
    , m_palette(buildPalette())
{
}

DarkGrayStyle::~DarkGrayStyle() = default;

void DarkGrayStyle::polish(QPalette &palette)
{
    // The base style goes first because the assignment below discards everything it wrote.
    QProxyStyle::polish(palette);
    palette = m_palette;
}

QPalette DarkGrayStyle::standardPalette() const
{
    return m_palette;
}
