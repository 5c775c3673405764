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
// the script time limit.

#include <QDialog>
#include <QJSValue>
#include <QPointer>
#include <QString>

#include "studies/indicatorattributes.h"
#include "studies/studyattributesform.h"

class QAbstractButton;
class QJSEngine;
class QTextBrowser;
class ScriptOptInputModel;

class ScriptIndicatorDialog : public QDialog
{
    Q_OBJECT

public:
    ScriptIndicatorDialog(QString program, QString fileName, QWidget *parent = nullptr);
    ~ScriptIndicatorDialog() override;

    // Bit 0 set: edit mode (Apply and Close in place of Cancel).
    void setEditMode(int mode);
    int editMode() const { return m_editMode; }
    // The widgets written into the held attributes; null when none are held.
    cxta::IndicatorAttributes *updatedAttributes();

    // The form's parts, by the names the form gives them.
    const StudyAttributesForm &form() const { return m_form; }
    ScriptOptInputModel *optInputModel() const { return m_model; }
    QTextBrowser *textBrowser() const { return m_textBrowser; }
    int curveCount() const { return m_curveCount; }
    int parameterCount() const { return m_parameterCount; }

Q_SIGNALS:
    void accepted(QString fileName, cxta::IndicatorAttributes *attributes);
    void accepted(cxta::IndicatorAttributes *attributes);

public Q_SLOTS:
    void setAttributes(cxta::IndicatorAttributes *attributes);

private Q_SLOTS:
    void slotClicked(QAbstractButton *button);
    void accept() override;
    void setDefaultProperties();

private:
    // Element i of the study's "outputNames", or an empty text.
    QString outputName(int i) const;
    QStringList curveTitles() const;
    QJSValue parameterEntry(int i) const;

    StudyAttributesForm m_form;
    QWidget *m_helpTab = nullptr;
    QTextBrowser *m_textBrowser = nullptr;
    QPointer<cxta::IndicatorAttributes> m_attributes;
    int m_editMode = 0;
    QJSEngine *m_engine = nullptr;
    QJSValue m_obj;
    QString m_program;
    QString m_fileName;
    int m_curveCount = 0;
    int m_parameterCount = 0;
    ScriptOptInputModel *m_model = nullptr;
};
