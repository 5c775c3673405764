#include "studies/talib/indicatorparameterdialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "widgets/styleeditors/curvestylelisteditwidget.h"
#include "plot/defaultcolorswatches.h"
#include "studies/talib/tacustominfo.h"
#include "studies/talib/talib.h"
#include "studies/talib/taoptinputmodel.h"

namespace {

QGridLayout *labelledRow(QLabel *label, QLineEdit *edit)
{
    auto *grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1);
    return grid;
}

} // namespace

IndicatorParameterDialog::IndicatorParameterDialog(const QString &function, QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    m_optInputTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_model = new TAOptInputModel(this);
    m_optInputTableView->setModel(m_model);
    m_optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &IndicatorParameterDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &IndicatorParameterDialog::slotClicked);

    if (!function.isEmpty()) {
        TALib library;
        setFunctionInfo(library.functionInfo(function));
    }

    QPushButton *ok = m_buttonBox->button(QDialogButtonBox::Ok);
    ok->setFocus();
    ok->setDefault(true);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));

    m_curveStyles = new CurveStyleListEditWidget;
    m_curveStyleScrollArea->setWidget(m_curveStyles);

    m_priceSource->addItem(tr("Open"), 1);
    m_priceSource->addItem(tr("High"), 2);
    m_priceSource->addItem(tr("Low"), 3);
    m_priceSource->addItem(tr("Close"), 0);
    m_priceSource->addItem(tr("Median"), 4);
    m_priceSource->addItem(tr("Typical"), 5);
    m_priceSource->addItem(tr("Weighted"), 6);

    setDefaultProperties();
}

IndicatorParameterDialog::~IndicatorParameterDialog()
{
    delete m_info;
}

void IndicatorParameterDialog::setupUi()
{
    setObjectName(QStringLiteral("IndicatorParameterDialog"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 4);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));

    m_parametersTab = new QWidget;
    m_parametersTab->setObjectName(QStringLiteral("parametersTab"));
    auto *parametersLayout = new QVBoxLayout(m_parametersTab);
    parametersLayout->setContentsMargins(2, 2, 2, 2);
    m_optInputTableView = new QTableView(m_parametersTab);
    m_optInputTableView->setObjectName(QStringLiteral("optInputTableView"));
    m_optInputTableView->setAlternatingRowColors(true);
    m_optInputTableView->verticalHeader()->setVisible(false);
    parametersLayout->addWidget(m_optInputTableView);
    m_tabWidget->addTab(m_parametersTab, QString());

    m_styleTab = new QWidget;
    m_styleTab->setObjectName(QStringLiteral("tab"));
    auto *styleLayout = new QVBoxLayout(m_styleTab);
    styleLayout->setContentsMargins(2, 2, 2, 2);
    m_curveStyleScrollArea = new QScrollArea(m_styleTab);
    m_curveStyleScrollArea->setObjectName(QStringLiteral("curveStyleScrollArea"));
    m_curveStyleScrollArea->setWidgetResizable(true);
    styleLayout->addWidget(m_curveStyleScrollArea);
    m_tabWidget->addTab(m_styleTab, QString());

    m_axisTab = new QWidget;
    m_axisTab->setObjectName(QStringLiteral("tab_3"));
    auto *axisLayout = new QVBoxLayout(m_axisTab);
    m_yAxisBox = new QGroupBox(m_axisTab);
    m_yAxisBox->setObjectName(QStringLiteral("yAxis"));
    auto *boxLayout = new QVBoxLayout(m_yAxisBox);
    auto *rangeGrid = new QGridLayout;
    m_maxLabel = new QLabel(m_yAxisBox);
    m_yMax = new QLineEdit(m_yAxisBox);
    m_yMax->setObjectName(QStringLiteral("yMax"));
    m_minLabel = new QLabel(m_yAxisBox);
    m_yMin = new QLineEdit(m_yAxisBox);
    m_yMin->setObjectName(QStringLiteral("yMin"));
    rangeGrid->addWidget(m_maxLabel, 0, 0);
    rangeGrid->addWidget(m_yMax, 0, 1);
    rangeGrid->addWidget(m_minLabel, 1, 0);
    rangeGrid->addWidget(m_yMin, 1, 1);
    boxLayout->addLayout(rangeGrid);
    m_levelsLabel = new QLabel(m_yAxisBox);
    m_levels = new QLineEdit(m_yAxisBox);
    m_levels->setObjectName(QStringLiteral("levels"));
    boxLayout->addLayout(labelledRow(m_levelsLabel, m_levels));
    m_digitsLabel = new QLabel(m_yAxisBox);
    m_digits = new QLineEdit(m_yAxisBox);
    m_digits->setObjectName(QStringLiteral("digits"));
    boxLayout->addLayout(labelledRow(m_digitsLabel, m_digits));
    axisLayout->addWidget(m_yAxisBox);
    axisLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_tabWidget->addTab(m_axisTab, QString());

    m_seriesTab = new QWidget;
    m_seriesTab->setObjectName(QStringLiteral("tab_2"));
    auto *form = new QFormLayout(m_seriesTab);
    m_priceSourceLabel = new QLabel(m_seriesTab);
    m_priceSource = new QComboBox(m_seriesTab);
    m_priceSource->setObjectName(QStringLiteral("priceSource"));
    m_barsOffsetLabel = new QLabel(m_seriesTab);
    m_barsOffset = new QSpinBox(m_seriesTab);
    m_barsOffset->setObjectName(QStringLiteral("barsOffset"));
    m_barsOffset->setRange(-200, 200);
    m_priceSourceLabel->setBuddy(m_priceSource);
    m_barsOffsetLabel->setBuddy(m_barsOffset);
    form->addRow(m_priceSourceLabel, m_priceSource);
    form->addRow(m_barsOffsetLabel, m_barsOffset);
    m_tabWidget->addTab(m_seriesTab, QString());

    layout->addWidget(m_tabWidget);
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                    | QDialogButtonBox::RestoreDefaults);
    layout->addWidget(m_buttonBox);
    m_tabWidget->setCurrentIndex(0);
    retranslateUi();
}

void IndicatorParameterDialog::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_parametersTab), tr("Parameters"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_styleTab), tr("View Style"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_axisTab), tr("Axis"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_seriesTab), tr("Series"));
    m_yAxisBox->setTitle(tr("Value Axis (Y)"));
    m_maxLabel->setText(tr("Max"));
    m_minLabel->setText(tr("Min"));
    m_yMax->setPlaceholderText(tr("Auto"));
    m_yMin->setPlaceholderText(tr("Auto"));
    m_levelsLabel->setText(tr("Levels"));
    m_digitsLabel->setText(tr("Digits"));
    m_priceSourceLabel->setText(tr("Price Source:"));
    m_barsOffsetLabel->setText(tr("Bars Offset:"));
}

void IndicatorParameterDialog::setFunctionInfo(TAFuncInfo *info)
{
    if (info != m_info)
        delete m_info;
    m_info = info;
    if (!info)
        return;
    setWindowTitle(QStringLiteral("%1 (%2)").arg(info->name(), info->hint()));
    m_model->appendOptInputs(info->optInputInfos());
}

QString IndicatorParameterDialog::outputTitle(int i) const
{
    return m_info ? m_info->outputParamInfo(i).name() : QString();
}

void IndicatorParameterDialog::selectPriceSource(int source)
{
    const int index = m_priceSource->findData(source);
    if (index >= 0)
        m_priceSource->setCurrentIndex(index);
}

void IndicatorParameterDialog::setDefaultProperties()
{
    selectPriceSource(0);
    m_barsOffset->setValue(0);
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i)
        m_model->setData(m_model->index(i, 1), m_info->optInputParamInfo(i).defaultValue(), Qt::EditRole);
    const int outputs = m_info ? m_info->outputCount() : 0;
    if (outputs > 0) {
        const QStringList &swatches = defaultColorSwatches();
        QList<CurveStyleInfo> styles;
        for (int i = 0; i < outputs; ++i)
            styles.append({outputTitle(i), QColor(i < swatches.size() ? swatches.at(i) : QStringLiteral("red")), 2});
        m_curveStyles->setCurveStyles(styles);
    }
}

void IndicatorParameterDialog::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    m_attributes = attributes;
    if (isValidPriceSource(attributes->priceSource()))
        selectPriceSource(attributes->priceSource());
    m_levels->setText(attributes->levels());
    m_digits->setText(attributes->displayDigits());
    m_yMax->setText(attributes->yMax());
    m_yMin->setText(attributes->yMin());
    m_barsOffset->setValue(attributes->barsOffset());

    const cxta::IndicatorParameters parameters = attributes->parameters();
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i) {
        bool ok = false;
        double value = parameters.value(QString::number(i)).toDouble(&ok);
        if (!ok)
            value = m_info->optInputParamInfo(i).defaultValue();
        m_model->setData(m_model->index(i, 1), value, Qt::EditRole);
    }
    const QList<QVariant> pens = attributes->pens();
    for (int i = 0; i < pens.size(); ++i) {
        const QPen pen = pens.at(i).value<QPen>();
        m_curveStyles->setCurveStyle(i, {outputTitle(i), pen.color(), pen.width()});
    }
}

cxta::IndicatorAttributes *IndicatorParameterDialog::updatedAttributes()
{
    if (!m_attributes)
        return nullptr;
    cxta::IndicatorParameters parameters;
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i) {
        const QVariant value = m_model->data(m_model->index(i, 1), Qt::EditRole);
        if (!value.isNull())
            parameters.append(QString::number(i), value);
    }
    QList<QVariant> pens;
    for (const CurveStyleInfo &style : m_curveStyles->curveStyles()) {
        QPen pen(Qt::SolidLine);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        pen.setColor(style.color);
        pen.setWidth(style.lineWidth);
        pens.append(QVariant::fromValue(pen));
    }
    m_attributes->setPens(pens);
    m_attributes->setParameters(parameters);
    m_attributes->setPriceSource(m_priceSource->currentData().toInt());
    m_attributes->setLevels(m_levels->text());
    m_attributes->setDisplayDigits(m_digits->text());
    m_attributes->setYMax(m_yMax->text());
    m_attributes->setYMin(m_yMin->text());
    m_attributes->setBarsOffset(m_barsOffset->value());
    return m_attributes;
}

void IndicatorParameterDialog::slotClicked(QAbstractButton *button)
{
    switch (m_buttonBox->buttonRole(button)) {
    case QDialogButtonBox::ResetRole:
        setDefaultProperties();
        break;
    case QDialogButtonBox::ApplyRole:
        emit accepted(updatedAttributes());
        break;
    default:
        break;
    }
}

void IndicatorParameterDialog::accept()
{
    emit accepted(m_info ? m_info->name() : QString(), updatedAttributes());
    emit accepted(updatedAttributes());
}

void IndicatorParameterDialog::setButtonMode(int mode)
{
    m_buttonMode = mode;
    const auto drop = [this](QDialogButtonBox::StandardButton which) {
        if (QPushButton *button = m_buttonBox->button(which)) {
            m_buttonBox->removeButton(button);
            delete button;
        }
    };
    if (mode & 1) {
        m_buttonBox->addButton(QDialogButtonBox::Apply);
        m_buttonBox->addButton(QDialogButtonBox::Close)->setShortcut(QKeySequence(Qt::Key_Escape));
        drop(QDialogButtonBox::Cancel);
    } else {
        drop(QDialogButtonBox::Apply);
        drop(QDialogButtonBox::Close);
        m_buttonBox->addButton(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));
    }
}
