/*
 * Ties one downloader to the five table models of a statement and forwards its status and
 * completion signals, so users of the report need not connect to the downloader.
 */
#include "reports/qfcreport.h"

#include "reports/reportanalyticdownloader.h"
#include "reports/reporttablemodel.h"

// The models receive m_downloader while being built, so it must stay declared before them in the
// class. All are children of the report and are deleted with it.
QFCReport::QFCReport(QObject *parent)
    : QObject(parent),
      m_downloader(new ReportAnalyticDownloader(this)),
      m_accountActivityModel(new AccountActivityModel(m_downloader, this)),
      m_accountSummaryModel(new AccountSummaryModel(m_downloader, this)),
      m_closedTradeModel(new ClosedTradeModel(m_downloader, this)),
      m_openPositionModel(new OpenPositionModel(m_downloader, this)),
      m_outstandingOrderModel(new OutstandingOrderModel(m_downloader, this))
{
    connect(m_downloader, &ReportAnalyticDownloader::statusUpdate, this, &QFCReport::statusUpdate);
    connect(m_downloader, &ReportAnalyticDownloader::tablesLoaded, this, &QFCReport::tablesLoaded);
}

QFCReport::~QFCReport() = default;

void QFCReport::loadUrl(QString url)
{
    m_downloader->load(url);
}

void QFCReport::loadFile(QString filename)
{
    // The downloader would announce loading before failing to open an empty name.
    if (filename.isEmpty())
        return;
    m_downloader->loadFile(filename);
}
