#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;
class CrashReportSender;

namespace Ui {
class CrashReporterDialog;
}

// The whole user interface of the crash-report mode: tells the user that the program
// crashed and, on Close, sends the dump when the check box is ticked. Closing the dialog in
// any way ends the application.
class CrashReporterDialog : public QDialog
{
    Q_OBJECT
public:
    CrashReporterDialog(const QString &productName, const QString &version, const QString &buildId,
                        const QString &dumpPath, QWidget *parent = nullptr);
    ~CrashReporterDialog() override;

    CrashReportSender *reportSender() const;

public slots:
    void accept() override;
    void reject() override;
    void onButtonClicked(QAbstractButton *button);
    void uploadProgressed(qlonglong bytesSent, qlonglong bytesTotal);

private:
    void closeWith(void (CrashReporterDialog::*close)());
    void finishWithoutUpload();

    std::unique_ptr<Ui::CrashReporterDialog> m_ui;
    CrashReportSender *m_sender = nullptr;
};
