/*
 * Holds one colour, paints it as a swatch and opens a colour dialog on a click. Colour changes go
 * through setColor(), whether they come from code or from the dialog, and its signal also triggers
 * the repaint. The dialog is built on demand and dropped when it finishes, so the next one starts
 * from the current colour and alpha setting.
 */
#include "widgets/styleeditors/colortoolbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ColorToolButton::ColorToolButton(QWidget *parent)
    : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, &ColorToolButton::showColorDialog);
    connect(this, &ColorToolButton::colorChanged, this, qOverload<>(&QWidget::update));
    // Through the setter on purpose: owners that read the first change see red as a change.
    setColor(Qt::red);
}

void ColorToolButton::setColor(QColor arg)
{
    // Setting an equal colour stays silent, so an owner that writes back the colour it was just
    // told about starts no loop. Alpha counts: the same red with another alpha is a change.
    if (arg == m_color)
        return;
    m_color = arg;
    emit colorChanged(m_color);
}

void ColorToolButton::showColorDialog()
{
    if (!m_dialog) {
        // The button's parent owns the dialog; the QPointer turns null if that parent destroys it
        // first.
        m_dialog = new QColorDialog(parentWidget());
        QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
        if (m_showAlphaChannel)
            options |= QColorDialog::ShowAlphaChannel;
        m_dialog->setOptions(options);
        m_dialog->setCurrentColor(m_color);
        // colorSelected comes only when the user confirms, so cancelling leaves the colour as it
        // was.
        connect(m_dialog, &QColorDialog::colorSelected, this, &ColorToolButton::setColor);
        connect(m_dialog, &QDialog::finished, this, &ColorToolButton::deleteDialogOnClose);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ColorToolButton::deleteDialogOnClose()
{
    // The dialog is still emitting finished() here, so it must not be deleted on the spot.
    // Clearing the pointer at once lets a click before the real deletion build a new dialog.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = nullptr;
}

void ColorToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRect r = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    const QRect inner = r.adjusted(2, 2, -2, -2);

    // A checker under a translucent colour shows how much of the background comes through.
    if (m_color.alpha() < 255) {
        // The right part takes the remainder: a width of 15 splits into 7 and 8 without a gap.
        const int half = inner.width() / 2;
        painter.fillRect(QRect(inner.left(), inner.top(), half, inner.height()), QColor(192, 192, 192));
        painter.fillRect(QRect(inner.left() + half, inner.top(), inner.width() - half, inner.height()),
                         QColor(128, 128, 128));
    }
    if (m_color.isValid()) {
        painter.fillRect(inner, m_color);
    } else {
        // A red diagonal on white tells an unset colour apart from plain white.
        painter.fillRect(inner, Qt::white);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.restore();
    }

    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(Qt::black));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(1, 1, -2, -2));
    painter.setPen(Qt::white);
    // This white frame covers the outermost pixels of the swatch and separates it from the focus
    // or black frame around it.
    painter.drawRect(r.adjusted(2, 2, -3, -3));

    if (menu()) {
        QStyleOptionToolButton arrow = option;
        arrow.rect = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        if ((option.activeSubControls & QStyle::SC_ToolButtonMenu) && (option.state & QStyle::State_MouseOver))
            painter.drawPrimitive(QStyle::PE_IndicatorButtonDropDown, arrow);
        painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    }

    // Painted last so that the half-transparent wash fades the frames and the arrow too.
    if (!isEnabled()) {
        QColor wash = palette().color(QPalette::Window);
        wash.setAlpha(128);
        painter.fillRect(rect(), wash);
    }
}
