#pragma once

// "Report Downloader": asks the broker session for the address of one of an account's
// statement reports (language, file format, period) and hands it to the web browser, which
// downloads or shows it. Modeless; the dialog downloads nothing itself.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "marketdata/marketdatatypes.h"

class IAccountReports;
class ITradingSession;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;

class ReportDownloaderDialog : public QDialog
{
    Q_OBJECT

public:
    ReportDownloaderDialog(ITradingSession *session, QWidget *parent = nullptr);
    ~ReportDownloaderDialog() override;

private slots:
    void downloadsReport();
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();

private:
    void setupForm();
    void populateChoices();

    QPointer<ITradingSession> m_session;
    IAccountReports *m_accountReports = nullptr;
    QStringList m_reportNames;
    QComboBox *m_accountId = nullptr;
    QComboBox *m_report = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_fileFormat = nullptr;
    QComboBox *m_dateRange = nullptr;
    QGroupBox *m_customDate = nullptr;
    QDateEdit *m_dateFrom = nullptr;
    QDateEdit *m_dateTo = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPushButton *m_downloadButton = nullptr;
};
