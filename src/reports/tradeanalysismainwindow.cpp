/*
 * Runs the trade analysis window: it gets a statement by download or from an XML file and shows it
 * as tables and charts. Both ways in end at one QFCReport, whose models feed the table views and
 * whose tablesLoaded signal makes the current chart recalculate. The session decides whether the
 * account choice and the download button are usable, while importing works without one. Only one
 * chart exists at a time; changeChart replaces it, and the other chart slots act on it through
 * m_plot, which may be null. setupForm has to run first, since the rest of the constructor fills
 * and connects its widgets.
 */
#include "reports/tradeanalysismainwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <qwt_plot_renderer.h>

#include "app/accelerator/autoaltkeyaccelerator.h"
#include "app/facade/appservices.h"
#include "app/network/networkaccessmanager.h"
#include "marketdata/iaccountreports.h"
#include "marketdata/itradingsession.h"
#include "reports/accountactivityplot.h"
#include "reports/balancechangeplot.h"
#include "reports/cumulativeprofitplot.h"
#include "reports/durationprofitplot.h"
#include "reports/qfcreport.h"
#include "reports/reportanalyticdownloader.h"
#include "reports/reporttablemodel.h"
#include "reports/statementsession.h"
#include "reports/symbolpopularityplot.h"
#include "reports/tradesclosedplot.h"
#include "reports/winnerslosersplot.h"

namespace {

QComboBox *comboBox(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}

// The returned layout has no parent yet; the caller must add it to another layout, which then owns
// it.
QHBoxLayout *labelled(QLabel *label, QWidget *control, const char *name)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(2);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
    return layout;
}

QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QLatin1String(name));
    return result;
}

// A window-modal file dialog, child of the window, that deletes itself when done.
QFileDialog *fileDialog(QWidget *window, const QString &title, const QString &directory,
                        QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(window, title, directory);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(mode);
    // Opening needs a file that is there, while saving must accept a name that does not exist yet.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

} // namespace

// The form is built before the report, because the report's status is wired to a label of the
// form. The combo boxes are filled before their slots are connected, so setting them up does not
// start chart work, and the session comes last, when the widgets it switches are ready.
TradeAnalysisMainWindow::TradeAnalysisMainWindow(const AppServices &services, QWidget *parent)
    : QMainWindow(parent), m_session(services.session), m_accountReports(accountReportsOf(services.session))
{
    setupForm();

    m_report = new QFCReport(this);
    m_report->downloader()->setNetworkAccessManager(services.network);
    connect(m_report, &QFCReport::statusUpdate, m_status, &QLabel::setText);

    const QList<QPair<QTableView *, ReportTableModel *>> views = {
        {m_openTrades, m_report->openPositionModel()},     {m_openOrders, m_report->outstandingOrderModel()},
        {m_closedTrades, m_report->closedTradeModel()},    {m_accountActivity, m_report->accountActivityModel()},
        {m_summary, m_report->accountSummaryModel()}};
    for (const auto &view : views) {
        view.first->setModel(view.second);
        // The model emits tablesLoaded after its reset is over, so the widths are measured on the
        // new rows.
        connect(view.second, &ReportTableModel::tablesLoaded, view.first, &QTableView::resizeColumnsToContents);
    }

    fillStatementDateRanges(m_dateRange);
    // Index 4 is "Last 90 Days" in the list that fillStatementDateRanges has just added.
    m_dateRange->setCurrentIndex(4);
    m_reportCombo->addItem(tr("Trading Activity"));
    m_reportCombo->addItem(tr("Charts"));
    m_reportCombo->setCurrentIndex(0);
    // setupForm leaves the stack on the charts page, so page and title are set here to match the
    // first report entry.
    m_stack->setCurrentIndex(0);
    m_title->setText(m_reportCombo->currentText());
    // The item data is the grouping value given to the plot; changeChart also searches these
    // values to show a plot's own grouping, so they must match what the plots use.
    m_dataInterval->addItem(tr("Trade"), 0);
    m_dataInterval->addItem(tr("Day"), 4);
    m_dataInterval->addItem(tr("Week"), 5);
    m_dataInterval->addItem(tr("Month"), 6);
    m_dataInterval->setCurrentIndex(2);
    m_valueType->addItem(tr("Balance"), 0);
    m_valueType->addItem(tr("Percent"), 1);
    m_valueType->addItem(tr("Pips"), 2);

    connect(m_download, &QPushButton::clicked, this, &TradeAnalysisMainWindow::downloadsReport);
    connect(m_importButton, &QPushButton::clicked, this, &TradeAnalysisMainWindow::importReport);

    m_chartCombo->addItems({tr("Account Activity"), tr("Cumulative Profit"), tr("Balance Change"),
                            tr("Symbol Popularity"), tr("Duration to Profit"), tr("Trades Closed"),
                            tr("Winners and Losers")});
    m_chartCombo->setCurrentIndex(0);
    // The first chart is made by hand, as the combo box is connected only below. For the same
    // reason a change of the interval box inside this call does not reach setPlotDataInterval.
    changeChart(0);
    connect(m_chartCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::changeChart);
    connect(m_dataInterval, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::setPlotDataInterval);
    connect(m_valueType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::setPlotValueType);

    if (m_accountReports)
        m_accountId->setModel(m_accountReports->accountModel());
    // The session may have loaded its tables before this window was opened, and that signal will
    // not be repeated for it, so the slot is called directly.
    if (m_session && m_session->isTablesLoaded())
        tablesLoaded();
    // Signals report only later changes, so the present state is applied once here. Without a
    // session it counts as Disconnected, which disables the account choice and the download.
    sessionStatusChanged(m_session ? m_session->sessionState() : cxdata::session::SessionState::Disconnected);
    if (m_session) {
        connect(m_session, &ITradingSession::updateSessionStatusChanged, this,
                &TradeAnalysisMainWindow::sessionStatusChanged);
        connect(m_session, &ITradingSession::tablesLoaded, this, &TradeAnalysisMainWindow::tablesLoaded);
    }
    resize(800, 600);
}

TradeAnalysisMainWindow::~TradeAnalysisMainWindow() = default;

// Builds the widgets in code and gives them object names. The names are more than labels:
// connectSlotsByName at the end uses them to find the senders of the on_..._... slots, so renaming
// "actionImport" or "recalculate" would silently cut off its slot.
void TradeAnalysisMainWindow::setupForm()
{
    setObjectName(QStringLiteral("TradeAnalysisMainWindow"));
    setWindowTitle(tr("Trade Analysis"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *vertical = new QVBoxLayout(central);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(2);
    vertical->setContentsMargins(2, 2, 2, 2);

    m_accountId = comboBox("accountId", central);
    m_accountId->setEnabled(false);
    m_reportCombo = comboBox("report", central);
    m_dateRange = comboBox("dateRange", central);
    m_download = new QPushButton(tr("&Download"), central);
    m_download->setObjectName(QStringLiteral("download"));
    // Disabled until sessionStatusChanged finds a connected session with account reports. The
    // import button has no such condition, as it reads a local file.
    m_download->setEnabled(false);
    m_importButton = new QPushButton(tr("&Import"), central);
    m_importButton->setObjectName(QStringLiteral("importBtn"));
    m_importButton->setToolTip(tr("Import XML Document"));

    auto *firstRow = new QHBoxLayout;
    firstRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    firstRow->setSpacing(6);
    firstRow->addLayout(labelled(label(tr("Account:"), "label", central), m_accountId, "horizontalLayout_2"));
    firstRow->addLayout(labelled(label(tr("Report:"), "label_2", central), m_reportCombo, "horizontalLayout_4"));
    firstRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QHBoxLayout *downloadGroup = labelled(label(tr("Download Date Range:"), "label_4", central), m_dateRange,
                                          "horizontalLayout");
    downloadGroup->addWidget(m_download);
    firstRow->addLayout(downloadGroup);
    firstRow->addWidget(m_importButton);
    vertical->addLayout(firstRow);

    auto *secondRow = new QHBoxLayout;
    secondRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_title = label(QString(), "label_3", central);
    m_title->setStyleSheet(QStringLiteral("QLabel {\n\tfont: bold 14pt;\n\tmargin: 0 20px;\n}"));
    QSizePolicy titlePolicy = m_title->sizePolicy();
    // The title takes the spare width of the row, which pushes the status text to the right edge.
    titlePolicy.setHorizontalStretch(1);
    m_title->setSizePolicy(titlePolicy);
    m_status = label(QString(), "statusUpdate", central);
    // Status texts are read as HTML and their links open in the browser, so plain text put in
    // here, such as a file name, must be escaped first.
    m_status->setTextFormat(Qt::RichText);
    m_status->setOpenExternalLinks(true);
    secondRow->addWidget(m_title);
    secondRow->addWidget(m_status);
    vertical->addLayout(secondRow);

    m_stack = new QStackedWidget(central);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    // The page order is fixed by the report choice, whose index is passed straight to the stack: 0
    // shows the tables, 1 the charts.
    m_stack->addWidget(tablesPage());
    m_stack->addWidget(chartsPage());
    vertical->addWidget(m_stack, 1);
    setCentralWidget(central);

    connect(m_reportCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), m_stack,
            &QStackedWidget::setCurrentIndex);
    connect(m_reportCombo, &QComboBox::currentTextChanged, m_title, &QLabel::setText);

    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu *file = bar->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    QAction *importAction = file->addAction(tr("Import..."));
    importAction->setObjectName(QStringLiteral("actionImport"));
    file->addSeparator();
    QAction *closeAction = file->addAction(tr("Close"));
    closeAction->setObjectName(QStringLiteral("actionClose"));
    closeAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    setMenuBar(bar);

    m_stack->setCurrentIndex(1);
    // Tab 4 is "Account Summary", counted from 0 in the order tablesPage adds them.
    m_tabs->setCurrentIndex(4);
    // Must come after the menu and both pages exist as descendants of the window, because only
    // children found at this moment are connected.
    QMetaObject::connectSlotsByName(this);
}

// The page is created without a parent; adding it to the stack makes the stack its owner. The same
// holds for chartsPage.
QWidget *TradeAnalysisMainWindow::tablesPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(page);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);
    const auto addTab = [this](const char *tabName, const QString &text, const char *viewName) {
        auto *tab = new QWidget;
        tab->setObjectName(QLatin1String(tabName));
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(1, 1, 1, 1);
        auto *view = new QTableView(tab);
        view->setObjectName(QLatin1String(viewName));
        view->setAlternatingRowColors(true);
        view->verticalHeader()->setVisible(false);
        // The report models do not implement sort(), so rows stay in the order in which the
        // statement delivered them.
        view->setSortingEnabled(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabLayout->addWidget(view);
        m_tabs->addTab(tab, text);
        return view;
    };
    m_openTrades = addTab("tab", tr("Open Trades"), "openTrades");
    m_openOrders = addTab("tab_2", tr("Open Orders"), "openOrders");
    m_closedTrades = addTab("tab_5", tr("History"), "closedTrades");
    m_accountActivity = addTab("tab_8", tr("Account Activity"), "accountActivity");
    m_summary = addTab("tab_7", tr("Account Summary"), "summary");
    return page;
}

QWidget *TradeAnalysisMainWindow::chartsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_2"));
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_7"));
    m_chartCombo = comboBox("chartComboBox", page);
    QSizePolicy stretch = m_chartCombo->sizePolicy();
    stretch.setHorizontalStretch(1);
    m_chartCombo->setSizePolicy(stretch);
    m_dataInterval = comboBox("dataInterval", page);
    m_valueType = comboBox("valueType", page);
    auto *recalculate = new QPushButton(tr("Recalculate"), page);
    recalculate->setObjectName(QStringLiteral("recalculate"));
    row->addWidget(m_chartCombo);
    row->addWidget(m_dataInterval);
    row->addWidget(m_valueType);
    row->addWidget(recalculate);
    layout->addLayout(row);
    // An empty holder for the chart: changeChart creates the plot as its child and puts it in this
    // layout, which gives it the space left below the controls.
    m_plotParent = new QWidget(page);
    m_plotParent->setObjectName(QStringLiteral("plotParent"));
    m_plotLayout = new QHBoxLayout(m_plotParent);
    layout->addWidget(m_plotParent, 1);
    return page;
}

void TradeAnalysisMainWindow::sessionStatusChanged(cxdata::session::SessionState status)
{
    // Without a statement side there is no account to pick and nothing to download.
    enableForSession(m_accountReports, status, m_accountId, m_download);
}

// Also called from the constructor when the tables are already there. An account the user has
// picked survives a reload, because the first one is chosen only if none is shown.
void TradeAnalysisMainWindow::tablesLoaded()
{
    selectFirstAccount(m_accountId);
}

void TradeAnalysisMainWindow::downloadsReport()
{
    // The state is asked again at the click and not taken from the button, so a call from
    // elsewhere cannot reach a null report interface or a closed session.
    if (!m_accountReports || !isStatementSessionConnected(m_session))
        return;
    // The item data is the number of days: 90 gives the period from 90 days ago to now, and 0
    // gives two invalid times, which stand for the whole history.
    const QPair<QDateTime, QDateTime> period = lastDaysPeriod(m_dateRange->currentData().toInt());
    const QString url = m_accountReports->reportUrl(m_accountId->currentText(), period.first, period.second,
                                                    QStringLiteral("en"), QString(), QString());
    // The click ends here; the result comes back later through the models of m_report and its
    // tablesLoaded signal.
    m_report->loadUrl(url);
}

void TradeAnalysisMainWindow::importReport()
{
    QFileDialog *dialog =
        fileDialog(this, tr("Open Report XML Document"), AppServices::downloadsLocation(), QFileDialog::AcceptOpen);
    dialog->setNameFilter(tr("XML Document (*.xml)"));
    // fileSelected is emitted only when the dialog is accepted, so cancelling leaves the current
    // report as it is. open() returns at once, which is why the work hangs on a signal.
    connect(dialog, &QFileDialog::fileSelected, m_report, &QFCReport::loadFile);
    dialog->open();
}

// Connected by its name in setupForm and not by a connect call; the import button calls
// importReport directly.
void TradeAnalysisMainWindow::on_actionImport_triggered()
{
    importReport();
}

// Replaces the chart by the one at this index of the chart choice. The cases must keep the order
// in which the constructor adds the chart names; a new chart needs an entry in both places.
void TradeAnalysisMainWindow::changeChart(int index)
{
    // Deleting the old plot also takes it out of the layout and ends its connection to the report
    // and any calculation still waiting for it. Clearing the pointer matters for the default case,
    // which returns without a new plot.
    delete m_plot;
    m_plot = nullptr;
    switch (index) {
    case 0:
        m_plot = new AccountActivityPlot(m_report, m_plotParent);
        break;
    case 1:
        m_plot = new CumulativeProfitPlot(m_report, m_plotParent);
        break;
    case 2:
        m_plot = new BalanceChangePlot(m_report, m_plotParent);
        break;
    case 3:
        m_plot = new SymbolPopularityPlot(m_report, m_plotParent);
        break;
    case 4:
        m_plot = new DurationProfitPlot(m_report, m_plotParent);
        break;
    case 5:
        m_plot = new TradesClosedPlot(m_report, m_plotParent);
        break;
    case 6:
        m_plot = new WinnersLosersPlot(m_report, m_plotParent);
        break;
    default:
        return;
    }
    // The first calculation waits for the event loop, when the plot is in its layout and this
    // method has finished. The plot is the context object, so the call is dropped if another chart
    // replaces it before then.
    QTimer::singleShot(0, m_plot, &ReportPlot::calculate);
    m_plotLayout->addWidget(m_plot);
    // From here on each newly loaded statement redraws the chart without a click on "Recalculate".
    connect(m_report, &QFCReport::tablesLoaded, m_plot, &ReportPlot::calculate);

    m_dataInterval->setEnabled(m_plot->isGroupingSupported());
    if (m_plot->isGroupingSupported()) {
        for (int i = 0; i < m_dataInterval->count(); ++i) {
            // The box follows the new plot, not the other way round. If it stood on "Month" (6)
            // and the plot groups by 5, it moves to "Week"; that change runs setPlotDataInterval,
            // which hands 5 back to the plot and calculates it. With no matching item the box
            // stays where it was.
            if (m_dataInterval->itemData(i).toInt() == m_plot->grouping())
                m_dataInterval->setCurrentIndex(i);
        }
    }
    m_valueType->setEnabled(m_plot->isValueTypeSupported());
}

void TradeAnalysisMainWindow::setPlotDataInterval()
{
    if (!m_plot)
        return;
    // The grouping is set before calculate(), so that the redraw already uses it.
    m_plot->setGrouping(m_dataInterval->currentData().toInt());
    m_plot->calculate();
}

void TradeAnalysisMainWindow::setPlotValueType()
{
    if (!m_plot)
        return;
    m_plot->setValueType(m_valueType->currentData().toInt());
    m_plot->calculate();
}

void TradeAnalysisMainWindow::on_recalculate_clicked()
{
    if (m_plot)
        m_plot->calculate();
}

void TradeAnalysisMainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget *under = QApplication::widgetAt(event->globalPos());
    // The menu opens only over a direct child widget of the plot, such as its canvas. widgetAt
    // gives null when no widget of the application is under the pointer.
    if (!m_plot || !under || under->parentWidget() != m_plot)
        return;
    QMenu menu(this);
    QAction *exportAction = menu.addAction(tr("Export To..."));
    // Runs after the last action is added and before the menu is shown, so the action gets its
    // accelerator in time.
    AutoAltKeyAccelerator::assign(&menu);
    // exec() waits for a choice and returns null when the menu is dismissed, which matches no
    // action.
    if (menu.exec(event->globalPos()) == exportAction)
        exportPlot();
}

void TradeAnalysisMainWindow::exportPlot()
{
    QStringList filters = {tr("PDF (*.pdf)"), tr("SVG (*.svg)")};
    // A supported format "png" becomes the filter "PNG (*.png)"; PDF and SVG are listed by hand
    // because QImageWriter does not cover the document formats.
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        filters << QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(format).toUpper(), QString::fromLatin1(format));
    // The path ends in the name of the chart without a suffix, so the dialog opens in the
    // downloads folder with that name proposed.
    QFileDialog *dialog = fileDialog(this, tr("Export Filename"),
                                     AppServices::downloadsLocation() + QLatin1Char('/') + m_chartCombo->currentText(),
                                     QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    connect(dialog, &QFileDialog::fileSelected, this, &TradeAnalysisMainWindow::renderPlotToFile);
    dialog->open();
}

void TradeAnalysisMainWindow::renderPlotToFile(QString filePath)
{
    if (!m_plot)
        return;
    // Lower case lets "Chart.PDF" pass as "pdf". The suffix decides the output, not the filter
    // picked in the dialog; a name without one is turned down with a message.
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    const bool known = suffix == QLatin1String("pdf") || suffix == QLatin1String("svg")
        || QImageWriter::supportedImageFormats().contains(suffix.toLatin1());
    if (!known) {
        // The label shows rich text, so the file name is escaped to keep characters such as < or &
        // from being read as markup.
        m_status->setText(tr("Nothing exported: \"%1\" is not a PDF, SVG or image file name")
                              .arg(QFileInfo(filePath).fileName().toHtmlEscaped()));
        return;
    }
    QwtPlotRenderer renderer;
    // The renderer picks the format from the file suffix. The size is in millimetres and 85 is the
    // resolution in dots per inch, so an image comes out at about 2677 by 2008 pixels (800 / 25.4
    // * 85 and 600 / 25.4 * 85).
    renderer.renderDocument(m_plot, filePath, QSizeF(800, 600), 85);
}
