#include "scripting/scriptindicatordialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJSEngine>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/facade/appservices.h"
#include "scripting/scriptoptinputmodel.h"
#include "scripting/scriptcallbackguard.h"
#include "scripting/scripttimelimit.h"

namespace {

int lengthOf(const QJSValue &array)
{
    return array.isArray() ? array.property(QStringLiteral("length")).toInt() : 0;
}

} // namespace

ScriptIndicatorDialog::ScriptIndicatorDialog(const AppServices &services, QString program, QString fileName,
                                             QWidget *parent)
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

    QString help;
    QString name;
    {
        // Everything the dialog shows is read here, while the limit lasts: the entries and the
        // names are the script's objects, and any property of one may be a getter or a proxy
        // trap that never returns. Read later, outside a limit, such a study froze the program
        // the moment its dialog opened.
        QJSEngine engine;
        const int timeLimitMs = scriptRunTimeLimitMs(services.settingsFile());
        // The study's top level runs here as in its own engine: its weak collections and its
        // later code are the guard's.
        ScriptCallbackGuard::install(&engine, timeLimitMs);
        ScriptTimeLimit limit(&engine, timeLimitMs);
        engine.evaluate(program, fileName, 1);
        const QJSValue obj = engine.globalObject().property(QStringLiteral("obj"));
        QJSValue info = obj.property(QStringLiteral("info"));
        QJSValue helpFunction = obj.property(QStringLiteral("help"));
        name = limit.text(obj.property(QStringLiteral("name")));
        help = limit.text(helpFunction.call());
        if (info.isCallable())
            info.call();
        m_curveCount = lengthOf(obj.property(QStringLiteral("curves")));
        const QJSValue entries = obj.property(QStringLiteral("parameters"));
        m_parameterCount = lengthOf(entries);
        for (int i = 0; i < m_parameterCount && !limit.expired(); ++i) {
            const QJSValue entry = entries.property(quint32(i));
            Parameter parameter;
            parameter.name = limit.text(entry.property(QStringLiteral("name")));
            const QJSValue fallback = entry.property(QStringLiteral("defaultValue"));
            parameter.defaultText = limit.text(fallback);
            parameter.defaultValue = limit.variant(fallback);
            const QJSValue current = entry.property(QStringLiteral("value"));
            parameter.hasValue = !current.isUndefined() && !current.isNull();
            if (parameter.hasValue)
                parameter.value = limit.variant(current);
            m_parameters.append(parameter);
        }
        const QJSValue names = obj.property(QStringLiteral("outputNames"));
        const int nameCount = qMin(lengthOf(names), m_curveCount);
        for (int i = 0; i < nameCount && !limit.expired(); ++i)
            m_outputNames.append(limit.text(names.property(quint32(i))));
        if (limit.expired()) {
            // An endless script defines nothing the dialog can trust.
            help = name = QStringLiteral("undefined");
            m_curveCount = m_parameterCount = 0;
            m_parameters.clear();
            m_outputNames.clear();
        }
    }
    setWindowTitle(name);
    m_textBrowser->setHtml(help);

    m_model = new ScriptOptInputModel(this);
    m_form.optInputTableView->setModel(m_model);
    m_form.optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (const Parameter &parameter : qAsConst(m_parameters))
        m_model->addParameter(parameter.name, parameter.defaultText);
    m_form.priceSource->setEnabled(false);
    setDefaultProperties();
}

ScriptIndicatorDialog::~ScriptIndicatorDialog() = default;

QString ScriptIndicatorDialog::outputName(int i) const
{
    return m_outputNames.value(i);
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
    for (int i = 0; i < m_parameters.size(); ++i)
        m_model->setData(m_model->index(i, 1), m_parameters.at(i).defaultValue, Qt::EditRole);
    m_form.showDefaults(curveTitles());
}

void ScriptIndicatorDialog::setAttributes(cxta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    m_attributes = attributes;
    const cxta::IndicatorParameters parameters = attributes->parameters();
    if (!parameters.isEmpty()) {
        for (int i = 0; i < m_parameters.size(); ++i) {
            const QString key = QString::number(i);
            const Parameter &parameter = m_parameters.at(i);
            const QVariant value = parameters.contains(key) ? parameters.value(key)
                                   : parameter.hasValue    ? parameter.value
                                                           : parameter.defaultValue;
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
