#pragma once

// One account statement as a window holds it: the downloader that fetches or opens it and
// the five table models it fills. The charts read the models and redraw on tablesLoaded().

#include <QObject>
#include <QString>

class AccountActivityModel;
class AccountSummaryModel;
class ClosedTradeModel;
class OpenPositionModel;
class OutstandingOrderModel;
class ReportAnalyticDownloader;

class QFCReport : public QObject
{
    Q_OBJECT

public:
    explicit QFCReport(QObject *parent = nullptr);
    ~QFCReport() override;

    ReportAnalyticDownloader *downloader() const { return m_downloader; }
    AccountActivityModel *accountActivityModel() const { return m_accountActivityModel; }
    AccountSummaryModel *accountSummaryModel() const { return m_accountSummaryModel; }
    ClosedTradeModel *closedTradeModel() const { return m_closedTradeModel; }
    OpenPositionModel *openPositionModel() const { return m_openPositionModel; }
    OutstandingOrderModel *outstandingOrderModel() const { return m_outstandingOrderModel; }

public slots:
    void loadUrl(QString url);
    void loadFile(QString filename);

signals:
    void statusUpdate(QString);
    void tablesLoaded();

private:
    ReportAnalyticDownloader *m_downloader;
    AccountActivityModel *m_accountActivityModel;
    AccountSummaryModel *m_accountSummaryModel;
    ClosedTradeModel *m_closedTradeModel;
    OpenPositionModel *m_openPositionModel;
    OutstandingOrderModel *m_outstandingOrderModel;
};
