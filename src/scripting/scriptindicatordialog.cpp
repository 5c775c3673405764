#include "scripting/scriptindicatordialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJSEngine>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "scripting/scriptoptinputmodel.h"
#include "scripting/scripttimelimit.h"

namespace {

int lengthOf(const QJSValue &array)
{
    return array.isArray() ? array.property(QStringLiteral("length")).toInt() : 0;
}

} // namespace

ScriptIndicatorDialog::ScriptIndicatorDialog(QString program, QString fileName, QWidget *parent)
    : StudyAttributesDialog(parent)
    , m_program(program)
    , m_fileName(fileName)
{
    setObjectName(QStringLiteral("ScriptIndicatorDialog"));
    setupForm();
    setWindowTitle(tr("Dialog"));
    // The script study's own pages: Axis and Series keep their places, Help comes last.
    m_form.axisTab->setObjectName(QStringLiteral("tab_4"));
    m_form.seriesTab->setObjectName(QStringLiteral("tab_3"));
    m_helpTab = new QWidget;
    m_helpTab->setObjectName(QStringLiteral("tab_2"));
    auto *helpLayout = new QVBoxLayout(m_helpTab);
    helpLayout->setContentsMargins(2, 2, 2, 2);
    m_textBrowser = new QTextBrowser(m_helpTab);
    m_textBrowser->setObjectName(QStringLiteral("textBrowser"));
    helpLayout->addWidget(m_textBrowser);
    m_form.tabWidget->addTab(m_helpTab, tr("Help"));

    m_engine = new QJSEngine;
    QString help;
    QString name;
    {
        ScriptTimeLimit limit(m_engine, scriptRunTimeLimitMs());
        m_engine->evaluate(program, fileName, 1);
        m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
        QJSValue info = m_obj.property(QStringLiteral("info"));
        QJSValue helpFunction = m_obj.property(QStringLiteral("help"));
        name = m_obj.property(QStringLiteral("name")).toString();
        help = helpFunction.call().toString();
        if (info.isCallable())
            info.call();
        m_curveCount = lengthOf(m_obj.property(QStringLiteral("curves")));
        m_parameterCount = lengthOf(m_obj.property(QStringLiteral("parameters")));
        if (limit.expired()) {
            // An endless script defines nothing the dialog can trust.
            help = name = QStringLiteral("undefined");
            m_curveCount = m_parameterCount = 0;
        }
    }
    setWindowTitle(name);
    m_textBrowser->setHtml(help);

    m_model = new ScriptOptInputModel(this);
    m_form.optInputTableView->setModel(m_model);
    m_form.optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int i = 0; i < m_parameterCount; ++i) {
        const QJSValue entry = parameterEntry(i);
        m_model->addParameter(entry.property(QStringLiteral("name")).toString(),
                              entry.property(QStringLiteral("defaultValue")).toString());
    }
    m_form.priceSource->setEnabled(false);
    setDefaultProperties();
}

ScriptIndicatorDialog::~ScriptIndicatorDialog()
{
    delete m_engine;
}

QJSValue ScriptIndicatorDialog::parameterEntry(int i) const
{
    return m_obj.property(QStringLiteral("parameters")).property(quint32(i));
}

QString ScriptIndicatorDialog::outputName(int i) const
{
    const QJSValue names = m_obj.property(QStringLiteral("outputNames"));
    return i < lengthOf(names) ? names.property(quint32(i)).toString() : QString();
}

QStringList ScriptIndicatorDialog::curveTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_curveCount; ++i)
        titles << outputName(i);
    return titles;
}

void ScriptIndicatorDialog::setDefaultProperties()
{
    for (int i = 0; i < m_parameterCount; ++i)
        m_model->setData(m_model->index(i, 1), parameterEntry(i).property(QStringLiteral("defaultValue")).toVariant(),
                         Qt::EditRole);
    m_form.showDefaults(curveTitles());
}

void ScriptIndicatorDialog::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    m_attributes = attributes;
    const cxta::IndicatorParameters parameters = attributes->parameters();
    if (!parameters.isEmpty()) {
        for (int i = 0; i < m_parameterCount; ++i) {
            const QString key = QString::number(i);
            QVariant value;
            if (parameters.contains(key)) {
                value = parameters.value(key);
            } else {
                const QJSValue entry = parameterEntry(i);
                const QJSValue current = entry.property(QStringLiteral("value"));
                value = current.isUndefined() || current.isNull()
                            ? entry.property(QStringLiteral("defaultValue")).toVariant()
                            : current.toVariant();
            }
            m_model->setData(m_model->index(i, 1), value, Qt::EditRole);
        }
    }
    m_form.showAttributes(*attributes, curveTitles());
}

cxta::IndicatorParameters ScriptIndicatorDialog::editedParameters() const
{
    cxta::IndicatorParameters parameters;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const QVariant value = m_model->value(i);
        if (!value.isNull())
            parameters.append(QString::number(i), value);
    }
    return parameters;
}

void ScriptIndicatorDialog::setEditMode(int mode)
{
    setButtons(mode);
}
