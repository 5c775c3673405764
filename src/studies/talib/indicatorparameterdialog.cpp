/*
 * Binds the shared study form to one TA-Lib function, whose description supplies the rows of the
 * parameter table and the output titles. Parameters travel between the attributes object and
 * column 1 of the model, keyed by the input's index as text ("0", "1"). The function must be set
 * before values are written, because setFunctionInfo creates the rows that setDefaultProperties
 * and setAttributes fill.
 */
#include "studies/talib/indicatorparameterdialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTableView>

#include "studies/talib/tacustominfo.h"
#include "studies/talib/talib.h"
#include "studies/talib/taoptinputmodel.h"

IndicatorParameterDialog::IndicatorParameterDialog(const QString &function, QWidget *parent)
    : StudyAttributesDialog(parent)
{
    setObjectName(QStringLiteral("IndicatorParameterDialog"));
    setupForm();
    setWindowTitle(tr("Form"));
    m_model = new TAOptInputModel(this);
    m_form.optInputTableView->setModel(m_model);
    m_form.optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);

    if (!function.isEmpty()) {
        TALib library;
        // The library object ends with this block, but the info it returns is kept and deleted by
        // the dialog.
        setFunctionInfo(library.functionInfo(function));
    }
    // Called from the constructor, so this class's version runs even if a subclass overrides it.
    setDefaultProperties();
}

IndicatorParameterDialog::~IndicatorParameterDialog()
{
    delete m_info;
}

void IndicatorParameterDialog::setFunctionInfo(TAFuncInfo *info)
{
    // Passing the info already held must not delete it, as it is used again below.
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
        // A parameter that is missing or not numeric falls back to the function's default.
        if (!ok)
            value = m_info->optInputParamInfo(i).defaultValue();
        m_model->setData(m_model->index(i, 1), value, Qt::EditRole);
    }
    m_form.showAttributes(*attributes, outputTitles());
}

QString IndicatorParameterDialog::studyKey() const
{
    return m_info ? m_info->name() : QString();
}

cxta::IndicatorParameters IndicatorParameterDialog::editedParameters() const
{
    cxta::IndicatorParameters parameters;
    const int inputs = m_info ? m_info->optInputCount() : 0;
    for (int i = 0; i < inputs; ++i) {
        const QVariant value = m_model->data(m_model->index(i, 1), Qt::EditRole);
        // An input without a value is left out, so setAttributes will show its default next time.
        if (!value.isNull())
            parameters.append(QString::number(i), value);
    }
    return parameters;
}

void IndicatorParameterDialog::setButtonMode(int mode)
{
    setButtons(mode);
}
