/*
 * Builds the tabbed study form in code and carries values between its widgets and an attributes
 * object. setupUi creates the widgets and stores them in the struct's pointers, so it has to run
 * before any other method. A dialog then fills the form with showDefaults or showAttributes, and
 * writeAttributes reads the widgets back. The inputs table is the exception: its parameters are
 * passed in by the dialog. The price source travels as a code stored with the combo box item, not
 * as the row number.
 */
#include "studies/studyattributesform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "plot/defaultcolorswatches.h"
#include "studies/indicatorattributes.h"
#include "widgets/styleeditors/curvestylelisteditwidget.h"

namespace {

// The grid is made without a parent and belongs to whichever layout the caller adds it to.
QGridLayout *labelledRow(QLabel *label, QLineEdit *edit)
{
    auto *grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1);
    return grid;
}

// The dialogs' texts keep the translation context of the dialog that shows them.
QString translated(const QWidget *dialog, const char *text)
{
    return QCoreApplication::translate(dialog->metaObject()->className(), text);
}

} // namespace

void StudyAttributesForm::setupUi(QDialog *dialog)
{
    dialog->resize(400, 300);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(2, 2, 2, 4);

    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));

    // Pages start without a parent and addTab takes them over. Their tab titles stay empty until
    // retranslateUi sets them at the end.
    parametersTab = new QWidget;
    parametersTab->setObjectName(QStringLiteral("parametersTab"));
    auto *parametersLayout = new QVBoxLayout(parametersTab);
    parametersLayout->setContentsMargins(2, 2, 2, 2);
    optInputTableView = new QTableView(parametersTab);
    optInputTableView->setObjectName(QStringLiteral("optInputTableView"));
    optInputTableView->setAlternatingRowColors(true);
    optInputTableView->verticalHeader()->setVisible(false);
    optInputTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    parametersLayout->addWidget(optInputTableView);
    tabWidget->addTab(parametersTab, QString());

    styleTab = new QWidget;
    styleTab->setObjectName(QStringLiteral("tab"));
    auto *styleLayout = new QVBoxLayout(styleTab);
    styleLayout->setContentsMargins(2, 2, 2, 2);
    curveStyleScrollArea = new QScrollArea(styleTab);
    curveStyleScrollArea->setObjectName(QStringLiteral("curveStyleScrollArea"));
    curveStyleScrollArea->setWidgetResizable(true);
    styleLayout->addWidget(curveStyleScrollArea);
    tabWidget->addTab(styleTab, QString());

    axisTab = new QWidget;
    axisTab->setObjectName(QStringLiteral("tab_3"));
    auto *axisLayout = new QVBoxLayout(axisTab);
    yAxisBox = new QGroupBox(axisTab);
    yAxisBox->setObjectName(QStringLiteral("yAxis"));
    auto *boxLayout = new QVBoxLayout(yAxisBox);
    auto *rangeGrid = new QGridLayout;
    maxLabel = new QLabel(yAxisBox);
    yMax = new QLineEdit(yAxisBox);
    yMax->setObjectName(QStringLiteral("yMax"));
    minLabel = new QLabel(yAxisBox);
    yMin = new QLineEdit(yAxisBox);
    yMin->setObjectName(QStringLiteral("yMin"));
    rangeGrid->addWidget(maxLabel, 0, 0);
    rangeGrid->addWidget(yMax, 0, 1);
    rangeGrid->addWidget(minLabel, 1, 0);
    rangeGrid->addWidget(yMin, 1, 1);
    boxLayout->addLayout(rangeGrid);
    levelsLabel = new QLabel(yAxisBox);
    levels = new QLineEdit(yAxisBox);
    levels->setObjectName(QStringLiteral("levels"));
    boxLayout->addLayout(labelledRow(levelsLabel, levels));
    digitsLabel = new QLabel(yAxisBox);
    digits = new QLineEdit(yAxisBox);
    digits->setObjectName(QStringLiteral("digits"));
    boxLayout->addLayout(labelledRow(digitsLabel, digits));
    axisLayout->addWidget(yAxisBox);
    axisLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    tabWidget->addTab(axisTab, QString());

    seriesTab = new QWidget;
    seriesTab->setObjectName(QStringLiteral("tab_2"));
    auto *form = new QFormLayout(seriesTab);
    priceSourceLabel = new QLabel(seriesTab);
    priceSource = new QComboBox(seriesTab);
    priceSource->setObjectName(QStringLiteral("priceSource"));
    barsOffsetLabel = new QLabel(seriesTab);
    barsOffset = new QSpinBox(seriesTab);
    barsOffset->setObjectName(QStringLiteral("barsOffset"));
    // The spin box clamps, so an offset of -500 in the attributes shows as -200, and
    // writeAttributes then stores -200.
    barsOffset->setRange(-200, 200);
    priceSourceLabel->setBuddy(priceSource);
    barsOffsetLabel->setBuddy(barsOffset);
    form->addRow(priceSourceLabel, priceSource);
    form->addRow(barsOffsetLabel, barsOffset);
    tabWidget->addTab(seriesTab, QString());

    layout->addWidget(tabWidget);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    layout->addWidget(buttonBox);
    tabWidget->setCurrentIndex(0);

    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setFocus();
    ok->setDefault(true);
    // The shortcut makes Escape a click on Cancel, so it leaves through the button box's rejected
    // signal. setEditButtons has to hand the key on when it swaps Cancel for Close.
    buttonBox->button(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));

    curveStyles = new CurveStyleListEditWidget;
    curveStyleScrollArea->setWidget(curveStyles);
    // Comes last because it sets texts on the labels and tabs made above and fills the price
    // source list.
    retranslateUi();
}

void StudyAttributesForm::retranslateUi()
{
    const QWidget *dialog = tabWidget->parentWidget();
    tabWidget->setTabText(tabWidget->indexOf(parametersTab), translated(dialog, "Parameters"));
    tabWidget->setTabText(tabWidget->indexOf(styleTab), translated(dialog, "View Style"));
    tabWidget->setTabText(tabWidget->indexOf(axisTab), translated(dialog, "Axis"));
    tabWidget->setTabText(tabWidget->indexOf(seriesTab), translated(dialog, "Series"));
    yAxisBox->setTitle(translated(dialog, "Value Axis (Y)"));
    maxLabel->setText(translated(dialog, "Max"));
    minLabel->setText(translated(dialog, "Min"));
    yMax->setPlaceholderText(translated(dialog, "Auto"));
    yMin->setPlaceholderText(translated(dialog, "Auto"));
    levelsLabel->setText(translated(dialog, "Levels"));
    digitsLabel->setText(translated(dialog, "Digits"));
    priceSourceLabel->setText(translated(dialog, "Price Source:"));
    barsOffsetLabel->setText(translated(dialog, "Bars Offset:"));

    // clear() drops the selection, so the row is remembered and put back; this works because the
    // items return in the same order. On the first call the box is empty, current is -1 and
    // nothing is restored.
    const int current = priceSource->currentIndex();
    priceSource->clear();
    // The number is the code kept in the attributes and can differ from the row: High is row 1
    // with code 2, Close is row 3 with code 0.
    priceSource->addItem(translated(dialog, "Open"), 1);
    priceSource->addItem(translated(dialog, "High"), 2);
    priceSource->addItem(translated(dialog, "Low"), 3);
    priceSource->addItem(translated(dialog, "Close"), 0);
    priceSource->addItem(translated(dialog, "Median"), 4);
    priceSource->addItem(translated(dialog, "Typical"), 5);
    priceSource->addItem(translated(dialog, "Weighted"), 6);
    if (current >= 0)
        priceSource->setCurrentIndex(current);
}

// Looks the code up in the item data, so 0 finds row 3, Close. A code that no item carries, such
// as 9, gives -1 and leaves the selection alone.
void StudyAttributesForm::selectPriceSource(int source)
{
    const int index = priceSource->findData(source);
    if (index >= 0)
        priceSource->setCurrentIndex(index);
}

void StudyAttributesForm::showDefaults(const QStringList &curveTitles)
{
    selectPriceSource(0);
    barsOffset->setValue(0);
    // The price source and offset are already reset here, so a study without curve titles still
    // gets those two defaults.
    if (curveTitles.isEmpty())
        return;
    const QStringList &swatches = defaultColorSwatches();
    QList<CurveStyleInfo> styles;
    for (int i = 0; i < curveTitles.size(); ++i)
        styles.append({curveTitles.at(i), QColor(i < swatches.size() ? swatches.at(i) : QStringLiteral("red")), 2});
    curveStyles->setCurveStyles(styles);
}

void StudyAttributesForm::showAttributes(const cxta::IndicatorAttributes &attributes, const QStringList &curveTitles)
{
    if (isValidPriceSource(attributes.priceSource()))
        selectPriceSource(attributes.priceSource());
    levels->setText(attributes.levels());
    digits->setText(attributes.displayDigits());
    yMax->setText(attributes.yMax());
    yMin->setText(attributes.yMin());
    barsOffset->setValue(attributes.barsOffset());
    const QList<QVariant> pens = attributes.pens();
    for (int i = 0; i < pens.size(); ++i) {
        // Only the pen's colour and width reach the editor; a variant that holds no pen yields a
        // default QPen, black and 1 wide.
        const QPen pen = pens.at(i).value<QPen>();
        curveStyles->setCurveStyle(i, {curveTitles.value(i), pen.color(), pen.width()});
    }
}

void StudyAttributesForm::writeAttributes(cxta::IndicatorAttributes *attributes,
                                          const cxta::IndicatorParameters &parameters) const
{
    QList<QVariant> pens;
    for (const CurveStyleInfo &style : curveStyles->curveStyles()) {
        // Each pen is rebuilt with a fixed line style, cap and join, so a dashed pen shown by
        // showAttributes is written back solid.
        QPen pen(Qt::SolidLine);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        pen.setColor(style.color);
        pen.setWidth(style.lineWidth);
        pens.append(QVariant::fromValue(pen));
    }
    attributes->setPens(pens);
    attributes->setParameters(parameters);
    // Writes the code stored with the item, not the row: with Low selected this is 3, though its
    // row is 2.
    attributes->setPriceSource(priceSource->currentData().toInt());
    attributes->setLevels(levels->text());
    attributes->setDisplayDigits(digits->text());
    // The limits travel as text and are not parsed here; an empty field, shown as Auto, is stored
    // as an empty string.
    attributes->setYMax(yMax->text());
    attributes->setYMin(yMin->text());
    attributes->setBarsOffset(barsOffset->value());
}

// Can be called repeatedly and in both directions, because a button is added only when missing and
// dropped only when present. Other bits are ignored: mode 3 gives Apply and Close, mode 2 gives
// Cancel.
void StudyAttributesForm::setEditButtons(int mode)
{
    // removeButton takes the button out of the box without deleting it, so the delete is needed to
    // free it.
    const auto drop = [this](QDialogButtonBox::StandardButton which) {
        if (QPushButton *button = buttonBox->button(which)) {
            buttonBox->removeButton(button);
            delete button;
        }
    };
    if (mode & 1) {
        if (!buttonBox->button(QDialogButtonBox::Apply))
            buttonBox->addButton(QDialogButtonBox::Apply);
        // Close has the reject role, so the box's rejected signal covers it like Cancel; it takes
        // Escape because Cancel, which held that key, is dropped next.
        if (!buttonBox->button(QDialogButtonBox::Close))
            buttonBox->addButton(QDialogButtonBox::Close)->setShortcut(QKeySequence(Qt::Key_Escape));
        drop(QDialogButtonBox::Cancel);
    } else {
        drop(QDialogButtonBox::Apply);
        drop(QDialogButtonBox::Close);
        if (!buttonBox->button(QDialogButtonBox::Cancel))
            buttonBox->addButton(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));
    }
}
