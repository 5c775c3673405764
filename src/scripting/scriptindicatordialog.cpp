/*
 * Shows a study's settings in two stages. The constructor builds the pages with no inputs or
 * curves, blocks OK and Apply and asks the host for a reading; applyReading then fills in the
 * inputs, curve names and help and unblocks the buttons. Attributes may be handed over before the
 * answer: they are remembered and applied again once the inputs are known. Inputs are matched by
 * position throughout, so parameter i, model row i and the attribute key with the text of i mean
 * the same input.
 */
#include "scripting/scriptindicatordialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/facade/appservices.h"
#include "scripting/scriptoptinputmodel.h"
#include "scripting/scripttimelimit.h"
#include "scripting/studyhost/studyfilereading.h"
#include "scripting/studyhost/studyhost.h"

namespace {

// What the dialog says when the study's file could not be read.
QString readProblemText(const StudyFileReading &reading, int timeLimitMs)
{
    return ScriptIndicatorDialog::tr("The study file could not be read: %1.").arg(reading.unreadReason(timeLimitMs));
}

} // namespace

ScriptIndicatorDialog::ScriptIndicatorDialog(const AppServices &services, StudyHost *reader, QString program,
                                             QString fileName, QWidget *parent)
    : StudyAttributesDialog(parent)
    , m_program(program)
    , m_fileName(fileName)
{
    setObjectName(QStringLiteral("ScriptIndicatorDialog"));
    setupForm();
    // The script study's own pages: Axis and Series keep their places, Help comes last.
    m_form.axisTab->setObjectName(QStringLiteral("tab_4"));
    m_form.seriesTab->setObjectName(QStringLiteral("tab_3"));
    // Made without a parent, since addTab below hands the page to the tab widget, which then owns
    // it.
    m_helpTab = new QWidget;
    m_helpTab->setObjectName(QStringLiteral("tab_2"));
    auto *helpLayout = new QVBoxLayout(m_helpTab);
    helpLayout->setContentsMargins(2, 2, 2, 2);
    m_textBrowser = new QTextBrowser(m_helpTab);
    m_textBrowser->setObjectName(QStringLiteral("textBrowser"));
    helpLayout->addWidget(m_textBrowser);
    m_form.tabWidget->addTab(m_helpTab, tr("Help"));

    // A view does not own its model, so the dialog is made its parent.
    m_model = new ScriptOptInputModel(this);
    m_form.optInputTableView->setModel(m_model);
    m_form.optInputTableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_form.priceSource->setEnabled(false);

    const QString shownName = fileName.isEmpty() ? tr("Study") : QFileInfo(fileName).fileName();
    setWindowTitle(shownName);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("readStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setText(tr("Reading %1…").arg(shownName));
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, m_status);
    enableButtons(false);
    // No parameters are known yet, so this only shows the style defaults for an empty list of
    // curves; applyReading calls it again with the real ones.
    setDefaultProperties();

    // The study's code runs in the reader's host, never here: a file that crashes or never
    // ends costs that host, and the dialog says the file could not be read and why.
    if (!reader)
        reader = new StudyHost(this);
    // Kept for the callback too, so that a failure is explained with the same limit the reading
    // ran under.
    const int timeLimitMs = scriptRunTimeLimitMs(services.settingsFile());
    reader->read(program, fileName, timeLimitMs, this,
                 [this, timeLimitMs](const StudyFileReading &reading) { applyReading(reading, timeLimitMs); });
}

// Ends the waiting stage, whether the reading succeeded or failed. After a failure the counts stay
// 0 and the lists empty, so the steps below run unchanged and simply add no rows or curves.
void ScriptIndicatorDialog::applyReading(const StudyFileReading &reading, int timeLimitMs)
{
    QString name = QStringLiteral("undefined");
    QString help = name;
    if (reading.outcome == StudyFileReading::Read) {
        // Only a null name falls back to "undefined"; a name that is empty but not null is shown
        // as it is.
        name = reading.description.name.isNull() ? name : reading.description.name;
        help = reading.help;
        m_curveCount = reading.description.curves.size();
        m_parameterCount = reading.parameters.size();
        m_overPrices = reading.description.hasOverlay && reading.description.overlay;
        for (const StudyFileReading::Parameter &read : reading.parameters)
            m_parameters.append({read.name, read.defaultText, read.defaultValue, read.value, read.hasValue});
        // Names beyond the last curve are dropped: with 2 curves and 3 names, the third is left
        // out.
        m_outputNames = reading.outputNames.mid(0, m_curveCount);
    } else {
        // A study that could not be read defines nothing the dialog can trust.
        showReadProblem(readProblemText(reading, timeLimitMs));
    }
    delete m_status;
    m_status = nullptr;
    setWindowTitle(name);
    m_textBrowser->setHtml(help);
    // The rows must exist before setDefaultProperties and setAttributes, which write to them by
    // index.
    for (const Parameter &parameter : qAsConst(m_parameters))
        m_model->addParameter(parameter.name, parameter.defaultText);
    setDefaultProperties();
    // Attributes set while the reading was under way found no parameters to fill. Applying them
    // after the defaults lets the stored values win.
    if (m_attributes)
        setAttributes(m_attributes);
    m_reading = false;
    enableButtons(true);
    emit readingApplied();
}

// Touches only the accepting and applying buttons, so the dialog can still be cancelled or closed
// while the reading runs.
void ScriptIndicatorDialog::enableButtons(bool enabled)
{
    if (!m_form.buttonBox)
        return;
    for (QAbstractButton *button : m_form.buttonBox->buttons()) {
        const QDialogButtonBox::ButtonRole role = m_form.buttonBox->buttonRole(button);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole)
            button->setEnabled(enabled);
    }
}

void ScriptIndicatorDialog::accept()
{
    // OK before the reading answered would add a study with inputs and a placement unknown.
    if (m_reading)
        return;
    StudyAttributesDialog::accept();
}

ScriptIndicatorDialog::~ScriptIndicatorDialog() = default;

QString ScriptIndicatorDialog::outputName(int i) const
{
    return m_outputNames.value(i);
}

// Gives one title for each curve, empty where the study names none: 3 curves with the names "macd"
// and "signal" give "macd", "signal" and "".
QStringList ScriptIndicatorDialog::curveTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_curveCount; ++i)
        titles << outputName(i);
    return titles;
}

void ScriptIndicatorDialog::showReadProblem(const QString &text)
{
    m_readProblem = text;
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("readProblem"));
    // The reason is shown literally, even if it contains something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: #dd0000;"));
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, label);
}

void ScriptIndicatorDialog::setDefaultProperties()
{
    for (int i = 0; i < m_parameters.size(); ++i)
        m_model->setData(m_model->index(i, 1), m_parameters.at(i).defaultValue, Qt::EditRole);
    m_form.showDefaults(curveTitles());
}

// Fills each input from the stored parameters, else from the value the study file gave, else from
// its default. With only key "0" stored as 14 and two inputs, row 0 gets 14 and row 1 gets its own
// value or default. When nothing at all is stored, the rows keep what they show.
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
        // An empty input is left out without renumbering the others: 14, null and 3 are stored as
        // "0" and "2". setAttributes relies on this when it reads the keys back.
        if (!value.isNull())
            parameters.append(QString::number(i), value);
    }
    return parameters;
}

void ScriptIndicatorDialog::setEditMode(int mode)
{
    setButtons(mode);
    // The mode changes which buttons there are, so the block on OK and Apply has to be put on the
    // new set while the reading is still running.
    enableButtons(!m_reading);
}
