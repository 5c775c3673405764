#pragma once

// The settings of a script study: its inputs, the style of each curve, the value axis,
// levels and digits, the bars offset, and the study's own help page. Adding a study hands new
// attributes and listens to accepted(QString, attributes), whose path the attach slot builds
// the study from; editing an attached study hands the study's own attributes, switches to
// edit mode (Apply and Close) and listens to accepted(attributes). The dialog never owns the
// attributes: it keeps a guarded pointer.
//
// The study text is read once more here, in a study host (a process; studyfilereading.h) the
// dialog is handed, only for its name, placement, inputs, curves and help, with the script
// time limit of the services' "config.ini". The dialog shows at once and waits for nothing:
// until the reading answers it says above its pages that the file is being read, and OK and
// Apply wait for the answer (a study added before its inputs and placement are known would be
// added with the wrong ones). The host gives a reading twice the limit and a second from when
// it begins it. A text whose code crashes the host or runs past the limit gives a dialog that
// says, above its pages, that the file could not be read and why, named "undefined" and with
// no inputs or curves, as a text that defines no study.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "scripting/studyhost/studyfilereading.h"
#include "studies/studyattributesdialog.h"

struct AppServices;
class QLabel;
class StudyHost;
class QTextBrowser;
class ScriptOptInputModel;

class ScriptIndicatorDialog : public StudyAttributesDialog
{
    Q_OBJECT

public:
    // reader: the host that reads the text (a dialog given none makes one of its own).
    ScriptIndicatorDialog(const AppServices &services, StudyHost *reader, QString program, QString fileName,
                          QWidget *parent = nullptr);
    ~ScriptIndicatorDialog() override;

    // Bit 0 set: edit mode (Apply and Close in place of Cancel).
    void setEditMode(int mode);
    int editMode() const { return buttons(); }

    ScriptOptInputModel *optInputModel() const { return m_model; }
    QTextBrowser *textBrowser() const { return m_textBrowser; }
    int curveCount() const { return m_curveCount; }
    int parameterCount() const { return m_parameterCount; }
    // Why the study's file could not be read; empty when it was read.
    QString readProblem() const { return m_readProblem; }
    // Whether the reading has not answered yet.
    bool isReading() const { return m_reading; }
    // Whether the file says the study is drawn over the prices ("overlay").
    bool overPrices() const { return m_overPrices; }

Q_SIGNALS:
    // The reading answered and the dialog shows what it told.
    void readingApplied();

public Q_SLOTS:
    void setAttributes(cxta::IndicatorAttributes *attributes);

    // OK: nothing before the reading has answered.
    void accept() override;

protected Q_SLOTS:
    void setDefaultProperties() override;

protected:
    QString studyKey() const override { return m_fileName; }
    cxta::IndicatorParameters editedParameters() const override;

private:
    // Element i of the study's "outputNames", or an empty text.
    QString outputName(int i) const;
    QStringList curveTitles() const;
    void showReadProblem(const QString &text);
    void applyReading(const StudyFileReading &reading, int timeLimitMs);
    void enableButtons(bool enabled);

    // An entry of the study's "parameters" as the reading at construction gave it.
    using Parameter = StudyFileReading::Parameter;

    QWidget *m_helpTab = nullptr;
    QTextBrowser *m_textBrowser = nullptr;
    QVector<Parameter> m_parameters;
    QStringList m_outputNames; // "outputNames", at most one per curve
    QString m_program;
    QString m_fileName;
    QString m_readProblem;
    QLabel *m_status = nullptr;
    bool m_reading = true;
    bool m_overPrices = false;
    int m_curveCount = 0;
    int m_parameterCount = 0;
    ScriptOptInputModel *m_model = nullptr;
};
