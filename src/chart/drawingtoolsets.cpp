/*
 * Builds the style controls for stroke, fill and symbol; the first two each own a
 * ColorDialogWidgetAction, whose tool button drops down a menu holding a whole QColorDialog. A
 * colour pick travels from the dialog through the action's colorSelected to the button and to the
 * tool set, which reads its controls again and emits one complete pen or brush. The m_quiet
 * counter mutes that last step while setPen() or setBrush() loads a style. SymbolToolSet emits no
 * signal of its own; its values are read through its getters.
 */
#include "chart/drawingtoolsets.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <qwt_symbol.h>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "plot/defaultcolorswatches.h"
#include "widgets/styleeditors/brushstylecombobox.h"
#include "widgets/styleeditors/colortoolbutton.h"
#include "widgets/styleeditors/penstylecombobox.h"
#include "widgets/styleeditors/penwidthcombobox.h"

namespace {

// Creates the folder when it is missing, so both swatch file dialogs have a place to open in;
// mkpath() also succeeds when the folder is already there.
QString swatchFolder(const AppServices &services)
{
    const QString folder = services.settingsPath(QStringLiteral("swatches"));
    QDir().mkpath(folder);
    return folder;
}

QHBoxLayout *rowLayout(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

QString caption(const QString &text)
{
    return QStringLiteral("<small>%1</small>").arg(text);
}

QIcon symbolIcon(int style, qreal ratio)
{
    // The pixmap is allocated in device pixels but painted in logical ones: at ratio 2 it is 48x48
    // while the coordinates below still span 24x24. The ratio has to be set before the painter
    // starts.
    QPixmap pixmap(QSize(24, 24) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect outer(2, 2, 20, 20);
    painter.fillRect(outer, QColor(83, 83, 83));
    QwtSymbol symbol(QwtSymbol::Style(style), QBrush(Qt::white),
                     QPen(QColor(253, 253, 253), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), QSize(22, 22));
    // drawSymbol() fits the symbol into this 16x16 rectangle, which leaves a 2 pixel rim of the
    // grey tile, so the size given to the constructor does not decide the drawn size.
    symbol.drawSymbol(&painter, QRectF(4, 4, 16, 16));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer);
    return QIcon(pixmap);
}

} // namespace

// --- colour thumb with its dialog --------------------------------------------------------------

ColorDialogWidgetAction::ColorDialogWidgetAction(const AppServices &services, QObject *parent)
    : QWidgetAction(parent)
    , m_services(services)
{
    m_thumb = new ColorToolButton(qobject_cast<QWidget *>(parent));
    m_thumb->setPopupMode(QToolButton::MenuButtonPopup);
    new QHBoxLayout(m_thumb);
    // These two connections form a loop between button and dialog; setColor() ends it by ignoring
    // a colour the dialog already has.
    connect(m_thumb, &ColorToolButton::colorChanged, this, &ColorDialogWidgetAction::setColor);
    connect(this, &ColorDialogWidgetAction::colorSelected, m_thumb, &ColorToolButton::setColor);
    m_menu = new QMenu(m_thumb);
    // Adding the action makes QMenu ask it for a widget, which runs createWidget(). That method
    // uses m_thumb and m_menu, so both must be set before this line.
    m_menu->addAction(this);
    m_thumb->setMenu(m_menu);
}

QColor ColorDialogWidgetAction::color() const
{
    return m_dialog ? m_dialog->currentColor() : QColor();
}

// Changing the dialog's colour makes it emit currentColorChanged, which updates the button and
// emits colorSelected, so a call from code is announced like a user's pick. An equal colour, or a
// call before the dialog exists, does nothing.
void ColorDialogWidgetAction::setColor(QColor color)
{
    if (m_dialog && m_dialog->currentColor() != color)
        m_dialog->setCurrentColor(color);
}

void ColorDialogWidgetAction::updateThumbColor(QColor color)
{
    m_thumb->setProperty("color", color);
}

// QColor::name() gives the #rrggbb form, so pure red is copied as "#ff0000" whatever its alpha.
void ColorDialogWidgetAction::copyToClipboard()
{
    QApplication::clipboard()->setText(color().name());
}

void ColorDialogWidgetAction::replaceSwatches()
{
    // The drop-down is a popup that grabs mouse and keyboard, so it closes before the modal file
    // dialog opens.
    m_menu->close();
    const QString path = QFileDialog::getOpenFileName(qobject_cast<QWidget *>(parent()), tr("Open Swatches"),
                                                      swatchFolder(m_services), tr("Swatches (*.ini)"));
    if (!path.isEmpty())
        loadColorSwatches(path);
}

void ColorDialogWidgetAction::saveSwatches()
{
    m_menu->close();
    QString path = QFileDialog::getSaveFileName(qobject_cast<QWidget *>(parent()), tr("Save Swatches"), swatchFolder(m_services),
                                                tr("Swatches (*.ini)"));
    if (path.isEmpty())
        return;
    // Only a name without a suffix is completed: "warm" becomes "warm.ini", while "warm.txt" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ini");
    saveColorSwatches(path);
}

void ColorDialogWidgetAction::resetCustomColors()
{
    m_menu->close();
    applyDefaultColorSwatches();
}

// Called by Qt when the action joins a menu. It embeds the colour dialog in the menu, adds its own
// button row and wires the dialog's signals to the action; the returned widget is what the
// drop-down shows.
QWidget *ColorDialogWidgetAction::createWidget(QWidget *parent)
{
    m_dialog = new QColorDialog(parent);
    // A dialog is a top-level window by default; this flag lets it sit inside the menu.
    m_dialog->setWindowFlags(Qt::SubWindow);
    // A native dialog could be neither embedded nor given extra buttons, and the dialog's own OK
    // and Cancel are replaced by the row below.
    m_dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons
                         | QColorDialog::DontUseNativeDialog);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, m_dialog);
    connect(m_buttons, &QDialogButtonBox::accepted, m_menu, &QMenu::close);
    // Close has the reject role, so this is the connection it fires. The two buttons added below
    // have the apply and reset roles, which raise neither accepted() nor rejected().
    connect(m_buttons, &QDialogButtonBox::rejected, m_menu, &QMenu::close);
    auto *copy = new QPushButton(tr("Copy to Clip&board"), m_dialog);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QPushButton::clicked, this, &ColorDialogWidgetAction::copyToClipboard);
    m_buttons->addButton(copy, QDialogButtonBox::ApplyRole);

    auto *reset = new QAction(tr("Reset Swatches"), parent);
    connect(reset, &QAction::triggered, this, &ColorDialogWidgetAction::resetCustomColors);
    auto *replace = new QAction(tr("Replace Swatches..."), parent);
    connect(replace, &QAction::triggered, this, &ColorDialogWidgetAction::replaceSwatches);
    auto *save = new QAction(tr("Save Swatches..."), parent);
    connect(save, &QAction::triggered, this, &ColorDialogWidgetAction::saveSwatches);
    auto *swatches = new QPushButton(tr("Swatches"), m_dialog);
    auto *swatchMenu = new QMenu(swatches);
    swatchMenu->addAction(reset);
    swatchMenu->addAction(save);
    swatchMenu->addAction(replace);
    AutoAltKeyAccelerator::assign(swatchMenu);
    swatches->setMenu(swatchMenu);
    m_buttons->addButton(swatches, QDialogButtonBox::ResetRole);
    if (QLayout *layout = m_dialog->layout())
        layout->addWidget(m_buttons);

    connect(m_dialog, &QColorDialog::colorSelected, this, &ColorDialogWidgetAction::updateThumbColor);
    // currentColorChanged fires on each change while the drop-down is open, which makes the choice
    // live; the dialog's colorSelected fires only when it is accepted.
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorDialogWidgetAction::updateThumbColor);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorDialogWidgetAction::colorSelected);
    connect(m_dialog, &QDialog::accepted, m_menu, &QMenu::hide);
    connect(m_dialog, &QDialog::rejected, m_menu, &QMenu::hide);
    // The starting colour came before these connections, so the button is given it directly.
    m_thumb->setProperty("color", m_dialog->currentColor());
    return m_dialog;
}

// --- stroke -------------------------------------------------------------------------------------

PenToolSet::PenToolSet(const AppServices &services, QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *row = rowLayout(this);
    m_color = new ColorDialogWidgetAction(services, this);
    m_width = new PenWidthComboBox(this);
    m_width->setCurrentPenWidth(3);
    m_style = new PenStyleComboBox(this);
    m_style->setIconSize(QSize(48, 24));
    m_caption = new QLabel(caption(tr("Stroke")), this);
    row->addWidget(m_caption);
    row->addWidget(m_color->thumb());
    row->addWidget(m_width);
    row->addWidget(m_style);
    connectSignals();
}

// activated() reports a choice by the user but not setCurrentIndex(), so loading the combo boxes
// from code stays silent. The colour action has no such distinction, which is why m_quiet exists.
void PenToolSet::connectSignals()
{
    connect(m_color, &ColorDialogWidgetAction::colorSelected, this, &PenToolSet::penAccepted);
    connect(m_width, qOverload<int>(&QComboBox::activated), this, &PenToolSet::penAccepted);
    connect(m_style, qOverload<int>(&QComboBox::activated), this, &PenToolSet::penAccepted);
}

// Whichever control changed, the signal carries the whole pen, read afresh from all three.
void PenToolSet::penAccepted()
{
    if (m_quiet == 0)
        emit penSelected(pen());
}

QPen PenToolSet::pen() const
{
    QPen pen;
    pen.setColor(m_color->color());
    pen.setWidth(m_width->currentPenWidth());
    pen.setStyle(m_style->currentPenStyle());
    return pen;
}

// Shows a pen without emitting penSelected. With m_quiet raised from 0 to 1, a new colour still
// reaches the button through colorSelected, but penAccepted() drops it. A counter rather than a
// flag keeps nested calls muted until the outermost one ends.
void PenToolSet::setPen(QPen pen)
{
    ++m_quiet;
    m_color->setColor(pen.color());
    m_width->setCurrentPenWidth(pen.width());
    m_style->setCurrentPenStyle(pen.style());
    --m_quiet;
}

// Unlike setPen(), this leaves m_quiet alone, so a colour that differs from the current one is
// emitted as penSelected.
void PenToolSet::setColor(QColor color)
{
    m_color->setColor(color);
}

// --- fill ---------------------------------------------------------------------------------------

BrushToolSet::BrushToolSet(const AppServices &services, QWidget *parent)
    : QWidget(parent)
{
    m_color = new ColorDialogWidgetAction(services, this);
    m_style = new BrushStyleComboBox(this);
    QHBoxLayout *row = rowLayout(this);
    m_caption = new QLabel(caption(tr("Fill")), this);
    row->addWidget(m_caption);
    row->addWidget(m_color->thumb());
    row->addWidget(m_style);
    connect(m_color, &ColorDialogWidgetAction::colorSelected, this, &BrushToolSet::brushAccepted);
    connect(m_style, qOverload<int>(&QComboBox::activated), this, &BrushToolSet::brushAccepted);
}

// The constructor has already made these connections; UniqueConnection refuses duplicates, so
// brushAccepted() still runs once per choice.
void BrushToolSet::connectSignals()
{
    connect(m_color, &ColorDialogWidgetAction::colorSelected, this, &BrushToolSet::brushAccepted,
            Qt::UniqueConnection);
    connect(m_style, qOverload<int>(&QComboBox::activated), this, &BrushToolSet::brushAccepted,
            Qt::UniqueConnection);
}

void BrushToolSet::brushAccepted()
{
    if (m_quiet == 0)
        emit brushSelected(brush());
}

QBrush BrushToolSet::brush() const
{
    return QBrush(m_color->color(), m_style->currentBrushStyle());
}

// Muted in the same way as PenToolSet::setPen().
void BrushToolSet::setBrush(QBrush brush)
{
    ++m_quiet;
    m_color->setColor(brush.color());
    m_style->setCurrentBrushStyle(brush.style());
    --m_quiet;
}

void BrushToolSet::setColor(QColor color)
{
    m_color->setColor(color);
}

// --- symbol -------------------------------------------------------------------------------------

SymbolToolSet::SymbolToolSet(QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *row = rowLayout(this);
    m_caption = new QLabel(caption(tr("Symbol")), this);
    m_style = new QComboBox(this);
    m_style->setIconSize(QSize(24, 24));
    const qreal ratio = devicePixelRatioF();
    // Entries are added in style order from 0, so index and QwtSymbol style number agree, and
    // setCurrentIndex(7) below selects style 7. An inserted or reordered entry would break that
    // match, though symbolStyle() reads the stored number.
    for (int style = 0; style <= 14; ++style) {
        const QIcon icon = symbolIcon(style, ratio);
        m_style->addItem(icon, QString(), style);
        m_style->setItemData(m_style->count() - 1, icon, Qt::DecorationRole);
    }
    // One more than the 15 entries, so the list opens without scrolling.
    m_style->setMaxVisibleItems(m_style->count() + 1);
    m_style->setCurrentIndex(7);
    m_size = new QSpinBox(this);
    m_size->setValue(16);
    m_size->setToolTip(tr("Symbol Size"));
    row->addWidget(m_caption);
    row->addWidget(m_style);
    row->addWidget(m_size);
}

int SymbolToolSet::symbolStyle() const
{
    return m_style->currentData().toInt();
}

int SymbolToolSet::symbolSize() const
{
    return m_size->value();
}
