#pragma once

// The settings of a script study: its inputs, the style of each curve, the value axis,
// levels and digits, the bars offset, and the study's own help page. Adding a study hands new
// attributes and listens to accepted(QString, attributes), whose path the attach slot builds
// the study from; editing an attached study hands the study's own attributes, switches to
// edit mode (Apply and Close) and listens to accepted(attributes). The dialog never owns the
// attributes: it keeps a guarded pointer.
//
// The study text runs once more here, in an engine of the dialog's own without the study
// globals, only to read its name, inputs, curves and help; like every run of user code it has
// the script time limit (of the services' "config.ini"). All of that is read at once, within
// the limit; the engine goes with the constructor.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "studies/studyattributesdialog.h"

struct AppServices;
class QTextBrowser;
class ScriptOptInputModel;

class ScriptIndicatorDialog : public StudyAttributesDialog
{
    Q_OBJECT

public:
    ScriptIndicatorDialog(const AppServices &services, QString program, QString fileName, QWidget *parent = nullptr);
    ~ScriptIndicatorDialog() override;

    // Bit 0 set: edit mode (Apply and Close in place of Cancel).
    void setEditMode(int mode);
    int editMode() const { return buttons(); }

    ScriptOptInputModel *optInputModel() const { return m_model; }
    QTextBrowser *textBrowser() const { return m_textBrowser; }
    int curveCount() const { return m_curveCount; }
    int parameterCount() const { return m_parameterCount; }

public Q_SLOTS:
    void setAttributes(cxta::IndicatorAttributes *attributes);

protected Q_SLOTS:
    void setDefaultProperties() override;

protected:
    QString studyKey() const override { return m_fileName; }
    cxta::IndicatorParameters editedParameters() const override;

private:
    // Element i of the study's "outputNames", or an empty text.
    QString outputName(int i) const;
    QStringList curveTitles() const;

    // An entry of the study's "parameters" as read at construction.
    struct Parameter
    {
        QString name;
        QString defaultText;
        QVariant defaultValue;
        QVariant value;
        bool hasValue = false; // "value" was neither undefined nor null
    };

    QWidget *m_helpTab = nullptr;
    QTextBrowser *m_textBrowser = nullptr;
    QVector<Parameter> m_parameters;
    QStringList m_outputNames; // "outputNames", at most one per curve
    QString m_program;
    QString m_fileName;
    int m_curveCount = 0;
    int m_parameterCount = 0;
    ScriptOptInputModel *m_model = nullptr;
};
