#pragma once

// "Historical Data Downloader": downloads the price history of one symbol through the
// price-history mediator, in batches from the last date backwards, and appends each batch to
// a text file as it arrives, so the file holds its rows newest first. Works on the default
// data feed of the mediator, whichever session provides it.

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

#include "marketdata/pricehistoryrequest.h"

struct AppServices;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QForexConnect;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class SymbolLineEdit;

namespace cxdata {
class IPriceHistoryMediator;
}

class HistoricalQuotesDialog : public QDialog
{
    Q_OBJECT

public:
    // forexConnect may be null (a session without the broker's tables): the dialog is then
    // ready at once and offers the common interval codes. The download goes through the
    // services' price history mediator.
    HistoricalQuotesDialog(const AppServices &services, QForexConnect *forexConnect, QWidget *parent);
    // The same over another mediator (tests).
    HistoricalQuotesDialog(QForexConnect *forexConnect, cxdata::IPriceHistoryMediator *mediator, QWidget *parent);
    // A request still under way is cancelled: nobody would write its answer.
    ~HistoricalQuotesDialog() override;

    // The folder the save dialog starts in.
    QString exportFolder() const { return m_exportFolder; }
    void setExportFolder(const QString &folder) { m_exportFolder = folder; }

    // Asks for the file with this function instead of a save-file dialog (tests); it gets
    // the proposed path and the filter and returns the chosen path, empty for cancel.
    using FileChooser = std::function<QString(const QString &proposedPath, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    QString requestId() const { return m_requestId; }

signals:
    void downloadFinished();

private slots:
    void tablesLoaded();
    void download();
    void stopDownload();
    void onRequestFinished(const cxdata::PriceHistoryResponse &response);
    void requestFailed(const QString &requestId, const QString &error);
    void slotDownloadFinished();

private:
    void setupForm();
    bool isSessionReady() const;
    void requestBatch(const QDateTime &first, const QDateTime &last);
    // Cancels id at the mediator (when not empty) and ends the download.
    void finish(const QString &continuationId);
    void fail(const QString &message);
    void setIdle();
    // A stretch of the range the answer stepped over without bars, kept for the status.
    void noteGap(const cxdata::PriceHistoryResponse &response);
    // The range the file holds, then every stretch without rows and every row left out.
    QString progressText() const;
    QString timeText(double msecs) const;

    QPointer<QForexConnect> m_forexConnect;
    cxdata::IPriceHistoryMediator *m_mediator = nullptr;
    FileChooser m_fileChooser;

    QComboBox *m_accountId = nullptr;
    SymbolLineEdit *m_symbolEdit = nullptr;
    QComboBox *m_intervalBox = nullptr;
    QButtonGroup *m_offerSideGroup = nullptr;
    QDateEdit *m_startDate = nullptr;
    QTimeEdit *m_startTime = nullptr;
    QComboBox *m_timeSpecBox = nullptr;
    QDateEdit *m_endDate = nullptr;
    QTimeEdit *m_endTime = nullptr;
    QCheckBox *m_includeWeekendsBox = nullptr;
    QComboBox *m_fileFormatBox = nullptr;
    QCheckBox *m_exportMilliseconds = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressMessage = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_stopButton = nullptr;

    QString m_requestId;
    QString m_fileName;
    QString m_exportFolder;
    QString m_dateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");
    int m_timeSpec = 0;
    bool m_stopped = false;
    QString m_symbol;
    QString m_interval;
    int m_offerSide = 0;
    QDateTime m_first;
    QDateTime m_last;
    // Time of the oldest row written: a batch that repeats its boundary bar skips it.
    double m_oldestWritten = 0.0;
    double m_newestWritten = 0.0;
    // Stretches the broker has no bars in (ms, newest first, neighbours joined) and instants
    // whose bars paging left out; rows left out for a NaN or infinite number.
    QVector<QPair<double, double>> m_brokerGaps;
    QVector<double> m_skippedInstants;
    int m_rowsLeftOut = 0;
    bool m_includeWeekends = false;
    int m_fileFormat = 0;
    int m_barCount = 300;
};
