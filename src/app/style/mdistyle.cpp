/*
 * Draws the frame and title bar of MDI sub-windows in flat greys, with the buttons on the left,
 * and passes other controls on to the base style. The constructor registers the resource bundle
 * and renders the SVG artwork into icons, one pixmap for the normal and one for the hovered look.
 * Painting a title bar then takes positions from subControlRect, sizes from pixelMetric and button
 * images from standardPixmap, so these overrides have to agree with each other. A widget whose
 * "DontShowWindowTitle" property is true gets a lower bar without text.
 */
#include "app/style/mdistyle.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

// Q_INIT_RESOURCE declares the bundle's registration function in the global namespace, so it
// must be used outside any namespace. The bundle lives in a static library, where nothing
// else would pull it in.
static void registerMdiStyleBundle()
{
    Q_INIT_RESOURCE(mdistyle);
}

namespace {

const QColor activeBarColor(181, 178, 177);
const QColor inactiveBarColor(141, 141, 141);
const QColor titleTextColor(20, 30, 35);
const QColor iconColor(20, 30, 35);
const QColor hoveredIconColor(238, 238, 238);

// Has to match the artwork byte for byte, including letter case; otherwise the replacement finds
// nothing and the icon keeps its original colour.
const char *const artworkFill = "fill:#7E7E7E";

// A null widget or one without the property counts as showing its title, because an invalid
// QVariant converts to false.
bool hidesTitle(const QWidget *widget)
{
    return widget && widget->property("DontShowWindowTitle").toBool();
}

bool isMaximised(const QStyleOptionTitleBar *option)
{
    return option->titleBarState & Qt::WindowMaximized;
}

// Gives a pixmap of the full icon size even when the data cannot be read as SVG; it is then simply
// transparent.
QPixmap renderSvg(const QByteArray &svg)
{
    QPixmap pixmap(MdiStyle::IconSize, MdiStyle::IconSize);
    pixmap.fill(Qt::transparent);
    QBuffer buffer;
    buffer.setData(svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    // Set before reading, so the vector drawing is rasterised at the final size instead of being
    // scaled as a bitmap.
    reader.setScaledSize(QSize(MdiStyle::IconSize, MdiStyle::IconSize));
    const QImage image = reader.read();
    if (!image.isNull()) {
        QPainter painter(&pixmap);
        painter.drawImage(QRect(0, 0, MdiStyle::IconSize, MdiStyle::IconSize), image);
    }
    return pixmap;
}

// The artwork is drawn in a neutral grey; it is recoloured for the normal button and again
// for the button under the mouse.
QIcon loadIcon(const QString &path)
{
    QIcon icon;
    QFile file(path);
    // An unreadable file gives a null icon, so the button has no image but the style still works.
    if (!file.open(QIODevice::ReadOnly))
        return icon;
    QByteArray svg = file.readAll();

    const QByteArray normalFill = QByteArray("fill:") + iconColor.name().toLatin1();
    const QByteArray hoveredFill = QByteArray("fill:") + hoveredIconColor.name().toLatin1();
    svg.replace(artworkFill, normalFill);
    icon.addPixmap(renderSvg(svg), QIcon::Normal, QIcon::Off);
    // The artwork's own fill is gone after the first replacement, so the second one searches for
    // the colour just written: "fill:#141e23" becomes "fill:#eeeeee". Swapping the two steps would
    // break this.
    svg.replace(normalFill, hoveredFill);
    icon.addPixmap(renderSvg(svg), QIcon::Selected, QIcon::Off);
    return icon;
}

QPixmap buttonPixmap(const QIcon &icon, const QStyleOptionTitleBar *option, QStyle::SubControl button)
{
    // Both conditions matter: the first says which button is meant, the second that the mouse is
    // over the control. The icon's Selected mode serves as the hovered look.
    const bool hovered = (option->activeSubControls & button) && (option->state & QStyle::State_MouseOver);
    return icon.pixmap(QSize(MdiStyle::IconSize, MdiStyle::IconSize), hovered ? QIcon::Selected : QIcon::Normal,
                       QIcon::Off);
}

} // namespace

MdiStyle::MdiStyle(QStyle *baseStyle)
    : QProxyStyle(baseStyle)
{
    // Must run before loadIcon, since the ":/" paths resolve only once the bundle is registered.
    // The comma expression turns the void call into a value for the static, so registration
    // happens once however many styles are created.
    static const bool registered = (registerMdiStyleBundle(), true);
    Q_UNUSED(registered)
    m_closeIcon = loadIcon(QStringLiteral(":/styles/mdistyle/images/titlebar_close-button.svg"));
    // Also used for the restore button; see standardPixmap.
    m_maximizeIcon = loadIcon(QStringLiteral(":/styles/mdistyle/images/titlebar_maximize_button.svg"));
}

MdiStyle::~MdiStyle() = default;

void MdiStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_FrameWindow || !option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool active = option->state & State_Active;
    const int frameWidth = pixelMetric(PM_MdiSubWindowFrameWidth, option, widget);
    painter->save();
    // A pen straddles the line it follows, so twice the frame width leaves roughly one frame width
    // inside the rectangle: a metric of 1 gives a pen 2 wide.
    painter->setPen(QPen(active ? activeBarColor : inactiveBarColor, 2 * frameWidth, Qt::SolidLine, Qt::FlatCap,
                         Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect);
    painter->restore();
}

void MdiStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control != CC_TitleBar || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }

    painter->save();
    // An option of another type fails the cast and nothing is painted, but save and restore stay
    // paired.
    if (const auto *titleBar = qstyleoption_cast<const QStyleOptionTitleBar *>(option)) {
        const QRect rect = titleBar->rect;
        const bool active = titleBar->state & State_Active;
        const QColor barColor = active ? activeBarColor : inactiveBarColor;
        const int frameWidth = pixelMetric(PM_MdiSubWindowFrameWidth, option, widget);

        painter->fillRect(rect, barColor);
        painter->setPen(QPen(barColor, frameWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        // The outline is open at the bottom; that edge gets its own line below, with a pen 1 wide.
        const QPoint outline[] = {rect.bottomLeft(), rect.topLeft(), rect.topRight(), rect.bottomRight()};
        painter->drawPolyline(outline, 4);
        painter->setPen(QPen(barColor, 1));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        if (widget) {
            const bool maximised = isMaximised(titleBar);
            const bool maximisable = titleBar->titleBarFlags & Qt::WindowMaximizeButtonHint;
            auto drawButton = [&](SubControl button, StandardPixmap pixmap) {
                // Asking subControlRect keeps the painted button on the rectangle that the style
                // reports to its callers.
                const QRect buttonRect = subControlRect(CC_TitleBar, titleBar, button, widget);
                drawItemPixmap(painter, buttonRect, Qt::AlignCenter, standardPixmap(pixmap, titleBar, widget));
            };
            if (widget->windowFlags() & Qt::WindowCloseButtonHint)
                drawButton(SC_TitleBarCloseButton, SP_TitleBarCloseButton);
            // The maximise and restore buttons share one place, and the window state decides which
            // of them is drawn.
            if ((titleBar->subControls & SC_TitleBarMaxButton) && maximisable && !maximised)
                drawButton(SC_TitleBarMaxButton, SP_TitleBarMaxButton);
            if ((titleBar->subControls & SC_TitleBarNormalButton) && maximisable && maximised)
                drawButton(SC_TitleBarNormalButton, SP_TitleBarNormalButton);

            if (!hidesTitle(widget)) {
                QString title = widget->windowTitle();
                // Qt's placeholder for the modified mark is still present in the raw window title,
                // so it is cut out before drawing.
                title.remove(QStringLiteral("[*]"));
                QFont font = widget->font();
                font.setPointSize(9);
                font.setWeight(QFont::Bold);
                painter->setFont(font);
                painter->setPen(titleTextColor);
                painter->drawText(subControlRect(CC_TitleBar, titleBar, SC_TitleBarLabel, widget),
                                  Qt::AlignLeft | Qt::AlignVCenter, title);
            }
        }
    }
    painter->restore();
}

QRect MdiStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    const auto *titleBar = qstyleoption_cast<const QStyleOptionTitleBar *>(option);
    if (control != CC_TitleBar || !titleBar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const bool noTitle = hidesTitle(widget);
    // The same 14 and 20 as PM_TitleBarHeight in pixelMetric; change them together, or the buttons
    // no longer fill the height of the bar.
    const int buttonSize = noTitle ? 14 : 20;
    const int secondButtonX = IconSize + 2 * ButtonMargin;
    // An empty rectangle outside the visible area, for whichever of the two state buttons does not
    // apply.
    const QRect hidden(-IconSize, -IconSize, 0, 0);
    switch (subControl) {
    case SC_TitleBarCloseButton:
        return QRect(ButtonMargin, 0, buttonSize, buttonSize);
    case SC_TitleBarMaxButton:
        return isMaximised(titleBar) ? hidden : QRect(secondButtonX, 0, buttonSize, buttonSize);
    case SC_TitleBarNormalButton:
        return isMaximised(titleBar) ? QRect(secondButtonX, 0, buttonSize, buttonSize) : hidden;
    case SC_TitleBarSysMenu:
        return QRect();
    case SC_TitleBarLabel: {
        if (noTitle)
            return QRect();
        // Leaves three icon-and-margin steps on the left for the buttons; the label takes the
        // remaining width.
        const int labelX = 3 * (IconSize + ButtonMargin);
        return QRect(labelX, 0, titleBar->rect.width() - labelX, 20);
    }
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

int MdiStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_TitleBarHeight:
        return hidesTitle(widget) ? 14 : 20;
    case PM_MdiSubWindowFrameWidth:
        // Both painting methods read this metric for their pen widths, so a change here alters the
        // frame and the title bar outline together.
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int MdiStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_Workspace_FillSpaceOnMaximize:
    case SH_TitleBar_AutoRaise:
        return 1;
    case SH_WindowFrame_Mask:
        // The cast gives null when the caller passes no return data or another type. The mask is
        // the full rectangle, so the window keeps square corners.
        if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
            if (option)
                mask->region = option->rect;
        }
        return 1;
    case SH_TabBar_CloseButtonPosition:
        // Zero is QTabBar::LeftSide, which puts the close buttons of tabs on the left, as in the
        // title bar.
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QPixmap MdiStyle::standardPixmap(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const
{
    const auto *titleBar = qstyleoption_cast<const QStyleOptionTitleBar *>(option);
    // Hover state can only be read from a title bar option, so requests without one get the base
    // style's pixmap, even for these buttons.
    if (!titleBar)
        return QProxyStyle::standardPixmap(pixmap, option, widget);
    switch (pixmap) {
    case SP_TitleBarCloseButton:
        return buttonPixmap(m_closeIcon, titleBar, SC_TitleBarCloseButton);
    case SP_TitleBarMaxButton:
        return buttonPixmap(m_maximizeIcon, titleBar, SC_TitleBarMaxButton);
    case SP_TitleBarNormalButton:
        return buttonPixmap(m_maximizeIcon, titleBar, SC_TitleBarNormalButton);
    default:
        return QProxyStyle::standardPixmap(pixmap, option, widget);
    }
}
