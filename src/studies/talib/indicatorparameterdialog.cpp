#include "studies/talib/indicatorparameterdialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTableView>

#include "studies/talib/tacustominfo.h"
#include "studies/talib/talib.h"
#include "studies/talib/taoptinputmodel.h"

IndicatorParameterDialog::IndicatorParameterDialog(const QString &function, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IndicatorParameterDialog"));
    m_form.setupUi(this);
    setWindowTitle(tr("Form"));
    m_model = new TAOptInputModel(this);
    m_form.optInputTableView->setModel(m_model);
    m_form.optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);

    connect(m_form.buttonBox, &QDialogButtonBox::accepted, this, &IndicatorParameterDialog::accept);
    connect(m_form.buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(m_form.buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_form.buttonBox, &QDialogButtonBox::clicked, this, &IndicatorParameterDialog::slotClicked);

    if (!function.isEmpty()) {
        TALib library;
        setFunctionInfo(library.functionInfo(function));
    }
    setDefaultProperties();
}

IndicatorParameterDialog::~IndicatorParameterDialog()
{
    delete m_info;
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

QStringList IndicatorParameterDialog::outputTitles() const
{
    QStringList titles;
    const int outputs = m_info ? m_info->outputCount() : 0;
    for (int i = 0; i < outputs; ++i)
        titles << m_info->outputParamInfo(i).name();
    return titles;
}

void IndicatorParameterDialog::setDefaultProperties()
{
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i)
        m_model->setData(m_model->index(i, 1), m_info->optInputParamInfo(i).defaultValue(), Qt::EditRole);
    m_form.showDefaults(outputTitles());
}

void IndicatorParameterDialog::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    m_attributes = attributes;
    const cxta::IndicatorParameters parameters = attributes->parameters();
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i) {
        bool ok = false;
        double value = parameters.value(QString::number(i)).toDouble(&ok);
        if (!ok)
            value = m_info->optInputParamInfo(i).defaultValue();
        m_model->setData(m_model->index(i, 1), value, Qt::EditRole);
    }
    m_form.showAttributes(*attributes, outputTitles());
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
    m_form.writeAttributes(m_attributes, parameters);
    return m_attributes;
}

void IndicatorParameterDialog::slotClicked(QAbstractButton *button)
{
    switch (m_form.buttonBox->buttonRole(button)) {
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
    m_form.setEditButtons(mode);
}
