#pragma once

// "Trade Analysis": downloads an account's statement for a period, or imports a statement
// file, shows its five tables and one of seven charts over it, and exports the chart as
// PDF, SVG or an image. A top-level window of its own, deleted when closed; it keeps no
// settings. The broker session gives the accounts and the statement address; without a
// connected broker session only the import works.

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include "marketdata/marketdatatypes.h"

struct AppServices;
class IAccountReports;
class ITradingSession;
class QComboBox;
class QFCReport;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class ReportPlot;

class TradeAnalysisMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // With the services' session, which may be null (its statement side is asked for with
    // dynamic_cast); statements are downloaded through the services' network manager.
    explicit TradeAnalysisMainWindow(const AppServices &services, QWidget *parent = nullptr);
    ~TradeAnalysisMainWindow() override;

    QSize sizeHint() const override { return QSize(600, 600); }

    QFCReport *report() const { return m_report; }
    ReportPlot *plot() const { return m_plot; }

private slots:
    void downloadsReport();
    void importReport();
    void sessionStatusChanged(cxdata::session::SessionState status);
    void tablesLoaded();
    void changeChart(int index);
    void setPlotDataInterval();
    void setPlotValueType();
    void exportPlot();
    void renderPlotToFile(QString filePath);
    void on_recalculate_clicked();
    void on_actionImport_triggered();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setupForm();
    QWidget *tablesPage();
    QWidget *chartsPage();

    QPointer<ITradingSession> m_session;
    IAccountReports *m_accountReports = nullptr;
    QFCReport *m_report = nullptr;
    ReportPlot *m_plot = nullptr;

    QComboBox *m_accountId = nullptr;
    QComboBox *m_reportCombo = nullptr;
    QComboBox *m_dateRange = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_importButton = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableView *m_openTrades = nullptr;
    QTableView *m_openOrders = nullptr;
    QTableView *m_closedTrades = nullptr;
    QTableView *m_accountActivity = nullptr;
    QTableView *m_summary = nullptr;
    QComboBox *m_chartCombo = nullptr;
    QComboBox *m_dataInterval = nullptr;
    QComboBox *m_valueType = nullptr;
    QWidget *m_plotParent = nullptr;
    QHBoxLayout *m_plotLayout = nullptr;
};
