/*
 * One dialog creates text drawings and a derived one edits an existing text item. The editor's own
 * font is the working copy: family, style and size are merged into it by updateEditorFont(), and
 * both accept() methods read it back with the text. Creating passes a map of options to the parent
 * chart, while editing writes to the plot item directly. The edit dialog also listens to the
 * item's plot, so that it drops its pointer and closes when the item is detached.
 */
#include "chart/dialogs/texttooldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_text.h>

#include "chart/qtachartchart.h"
#include "drawings/plottextlabel.h"
#include "plot/plotitemtypes.h"
#include "plot/plotmarker.h"

namespace {

// The style box's item data: bit 0 italic, bit 1 bold.
int styleOf(const QFont &font)
{
    // Bold italic gives 2 + 1 = 3. The constructor adds an item for each of the four results, so
    // findData() in loadFont() always finds one.
    return (font.bold() ? 2 : 0) | (font.italic() ? 1 : 0);
}

// The text object a text item shows; false for any other item.
bool textOf(QwtPlotItem *item, QwtText *text)
{
    if (!item)
        return false;
    if (item->rtti() == PlotItemType::Marker) {
        // The rtti number alone does not prove the class, so the cast is checked before the label
        // is read.
        if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
            *text = marker->label();
            return true;
        }
    } else if (item->rtti() == PlotItemType::TextLabel) {
        if (auto *label = dynamic_cast<PlotTextLabel *>(item)) {
            *text = label->styledText();
            return true;
        }
    }
    return false;
}

} // namespace

TextToolDialog::TextToolDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Text Tool"));
    m_text = new QPlainTextEdit(this);
    m_text->setMinimumWidth(280);
    m_family = new QFontComboBox(this);
    m_style = new QComboBox(this);
    m_style->addItem(tr("Regular"), 0);
    m_style->addItem(tr("Italic"), 1);
    m_style->addItem(tr("Bold"), 2);
    m_style->addItem(tr("Bold Italic"), 3);
    m_size = new QDoubleSpinBox(this);
    m_size->setValue(18);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_floatText = new QCheckBox(tr("Float Text"), this);
    m_noBackground = new QCheckBox(tr("No Background"), this);
    m_noBackground->setChecked(true);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Family:"), m_family);
    form->addRow(tr("Style:"), m_style);
    form->addRow(tr("Size:"), m_size);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(form);
    layout->addWidget(m_floatText);
    layout->addWidget(m_noBackground);
    layout->addWidget(m_buttons);

    // The boxes already hold their starting values, and setting those reached no slot, hence the
    // direct updateEditorFont() call at the end.
    connect(m_family, &QFontComboBox::currentFontChanged, this, &TextToolDialog::updateEditorFont);
    connect(m_style, qOverload<int>(&QComboBox::currentIndexChanged), this, &TextToolDialog::updateEditorFont);
    connect(m_size, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TextToolDialog::updateEditorFont);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TextToolDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TextToolDialog::reject);
    updateEditorFont();
}

void TextToolDialog::setText(QString text)
{
    m_text->setPlainText(text);
}

void TextToolDialog::updateEditorFont()
{
    QFont font = m_text->font();
    font.setFamily(m_family->currentFont().family());
    const int style = m_style->currentData().toInt();
    font.setItalic(style & 1);
    font.setBold(style & 2);
    font.setPointSizeF(m_size->value());
    m_text->setFont(font);
}

// Sets only the three controls; each one that changes calls updateEditorFont(), so the editor may
// pass through mixed fonts until the last is set.
void TextToolDialog::loadFont(const QFont &font)
{
    m_family->setCurrentFont(font);
    m_style->setCurrentIndex(m_style->findData(styleOf(font)));
    m_size->setValue(font.pointSizeF());
}

// The new text goes where the chart's last pick was; the chart adds the points.
void TextToolDialog::accept()
{
    QVariantMap options = m_options;
    options.insert(QStringLiteral("font"), m_text->font());
    options.insert(QStringLiteral("text"), m_text->toPlainText());
    // An empty brush means no fill. With the box unticked, any "brush" entry is left as m_options
    // has it.
    if (m_noBackground->isChecked())
        options.insert(QStringLiteral("brush"), QBrush());
    options.insert(QStringLiteral("drawingTool"), m_floatText->isChecked() ? 7 : 6);
    m_options = options;
    if (auto *chart = qobject_cast<QTAChartChart *>(parentWidget()))
        chart->createDrawing(options);
    close();
}

TextToolEditDialog::TextToolEditDialog(QWidget *parent)
    : TextToolDialog(parent)
{
}

void TextToolEditDialog::setPlotItem(QwtPlotItem *item)
{
    // The old plot is let go first; otherwise switching between two items of one plot would leave
    // two connections to it.
    if (m_item && m_item->plot())
        disconnect(m_item->plot(), &QwtPlot::itemAttached, this, &TextToolEditDialog::onItemAttached);
    m_item = item;
    if (!item)
        return;
    if (item->plot())
        connect(item->plot(), &QwtPlot::itemAttached, this, &TextToolEditDialog::onItemAttached);
    QwtText text;
    if (!textOf(item, &text))
        return;
    setText(text.text());
    loadFont(text.font());
    // The kind and the background are shown for information and locked, since accept() changes
    // neither.
    floatTextBox()->setChecked(item->rtti() == PlotItemType::TextLabel);
    floatTextBox()->setEnabled(false);
    noBackgroundBox()->setChecked(text.backgroundBrush() == QBrush(Qt::NoBrush));
    noBackgroundBox()->setEnabled(false);
}

// Text and font change in place; the background, the anchor and the kind stay.
void TextToolEditDialog::accept()
{
    QwtText text;
    // Fails when the item has been detached and m_item is null; the dialog then just closes. The
    // text is a copy of the item's own, so attributes not set below carry over for a marker.
    if (textOf(m_item, &text)) {
        text.setText(textEditor()->toPlainText(), QwtText::AutoText);
        text.setFont(textEditor()->font());
        if (m_item->rtti() == PlotItemType::Marker) {
            // The cast needs no check, because textOf() has just succeeded with the same cast for
            // this rtti.
            dynamic_cast<PlotMarker *>(m_item)->setLabel(text);
        } else {
            auto *label = dynamic_cast<PlotTextLabel *>(m_item);
            label->setText(text.text());
            label->setFont(text.font());
        }
    }
    QDialog::accept();
}

void TextToolEditDialog::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    // Only compares the pointer: Qwt also reports a detach from the item's destructor, when the
    // item must no longer be used.
    if (plotItem != m_item || on)
        return;
    // Cleared before closing, so that neither accept() nor setPlotItem() can reach an item that
    // may be gone.
    m_item = nullptr;
    close();
}
