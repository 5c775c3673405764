/*
 * Builds a form of statement choices, keeps it in step with the trading session and turns a click
 * on the download button into a report address for the desktop's browser. The constructor creates
 * the widgets first, then fills the lists and connects to the session, because the session
 * handlers work on widgets that must already exist. Later state changes and loaded tables arrive
 * as signals that enable controls or pick an account. A click reads the current choices straight
 * from the widgets, so no copy of them has to be kept up to date.
 */
#include "reports/reportdownloaderdialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/clock.h"
#include "marketdata/iaccountreports.h"
#include "marketdata/itradingsession.h"
#include "reports/statementsession.h"

namespace {

// The label is created without a parent; it becomes a child of the form's widget once its layout
// is installed there.
QLabel *formLabel(const QString &text, const char *name, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QDateEdit *dateEdit(const char *name)
{
    auto *edit = named(new QDateEdit, name);
    edit->setCalendarPopup(true);
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return edit;
}

} // namespace

ReportDownloaderDialog::ReportDownloaderDialog(ITradingSession *session, QWidget *parent)
    : QDialog(parent), m_session(session), m_accountReports(accountReportsOf(session))
{
    // These strings are both the entries shown in the list and the report names passed to the
    // session, so they must stay untranslated.
    m_reportNames = QStringList{QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT"),
                     QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT_PAMM")};
    setupForm();
    // The date comes from the application's clock, not straight from the system, and is the day in
    // local time.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(cxdata::Clock::instance()->currentMSecsSinceEpoch()).date();
    m_dateFrom->setDate(today.addDays(-1));
    m_dateTo->setDate(today);
    populateChoices();

    m_downloadButton = new QPushButton(tr("Download Now"));
    m_downloadButton->setObjectName(QStringLiteral("downloadNow"));
    connect(m_downloadButton, &QPushButton::clicked, this, &ReportDownloaderDialog::downloadsReport);
    m_buttonBox->addButton(m_downloadButton, QDialogButtonBox::ActionRole);

    if (m_accountReports)
        m_accountId->setModel(m_accountReports->accountModel());
    if (m_session) {
        connect(m_session, &ITradingSession::updateSessionStatusChanged, this,
                &ReportDownloaderDialog::sessionStatusChanged);
        connect(m_session, &ITradingSession::tablesLoaded, this, &ReportDownloaderDialog::tablesLoaded);
    }
    // The preset range and the custom dates exclude each other. The group box starts unchecked and
    // the list enabled, so the two agree before the first toggle.
    connect(m_customDate, &QGroupBox::toggled, m_dateRange, &QWidget::setDisabled);
    // The signals report only later changes, so the present state is applied once by hand; no
    // session counts as disconnected. The download button is passed along, which is why it is
    // created earlier.
    sessionStatusChanged(m_session ? m_session->sessionState() : cxdata::session::SessionState::Disconnected);
    if (m_session && m_session->isTablesLoaded())
        tablesLoaded();
}

ReportDownloaderDialog::~ReportDownloaderDialog() = default;

void ReportDownloaderDialog::setupForm()
{
    setObjectName(QStringLiteral("ReportDownloaderDialog"));
    setWindowTitle(tr("Report Downloader"));
    auto *vertical = named(new QVBoxLayout(this), "verticalLayout_4");

    m_accountId = named(new QComboBox, "accountId");
    m_report = named(new QComboBox, "report");
    m_language = named(new QComboBox, "language");
    m_fileFormat = named(new QComboBox, "fileFormat");
    m_dateRange = named(new QComboBox, "dateRange");
    auto *form = named(new QFormLayout, "formLayout");
    form->addRow(formLabel(tr("Account:"), "label", m_accountId), m_accountId);
    form->addRow(formLabel(tr("Report:"), "label_2", m_report), m_report);
    form->addRow(formLabel(tr("Language:"), "label_9", m_language), m_language);
    form->addRow(formLabel(tr("File Format:"), "label_6", m_fileFormat), m_fileFormat);
    form->addRow(formLabel(tr("Date Range:"), "label_4", m_dateRange), m_dateRange);
    vertical->addLayout(form);

    // While a checkable group box is unchecked Qt disables its contents, so the dates can be
    // edited only after the user ticks it.
    m_customDate = named(new QGroupBox(tr("Select Date Range")), "customDate");
    m_customDate->setCheckable(true);
    m_customDate->setChecked(false);
    m_dateFrom = dateEdit("dateFrom");
    m_dateTo = dateEdit("dateTo");
    auto *dates = named(new QFormLayout(m_customDate), "formLayout_2");
    dates->addRow(formLabel(tr("First Date:"), "label_3", m_dateFrom), m_dateFrom);
    dates->addRow(formLabel(tr("Last Date:"), "label_5", m_dateTo), m_dateTo);
    vertical->addWidget(m_customDate);

    vertical->addWidget(named(new QLabel(tr("Your report will be downloaded to your Web browser.")), "label_8"));
    m_buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal), "buttonBox");
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    vertical->addWidget(m_buttonBox);
}

void ReportDownloaderDialog::populateChoices()
{
    // The data of the entries has to read as an int, because downloadsReport passes it to
    // lastDaysPeriod.
    fillStatementDateRanges(m_dateRange);
    m_report->addItems(m_reportNames);
    // The translated name is only shown; the code beside it is stored as item data and goes into
    // the request. Choosing French sends "fr" whatever language the dialog is shown in.
    const QList<QPair<QString, QString>> languages = {
        {tr("English"), "en"},          {tr("Japanese"), "ja"},           {tr("French"), "fr"},
        {tr("Spanish"), "es"},          {tr("Chinese Traditional"), "ch_TW"}, {tr("Chinese Simplified"), "ch_CN"},
        {tr("Russian"), "ru"}};
    for (const auto &language : languages)
        m_language->addItem(language.first, language.second);
    const QList<QPair<QString, QString>> formats = {{tr("Web Page, HTML Document"), "HTML"},
                                                    {tr("XML Document"), "XML"},
                                                    {tr("PDF Document"), "PDF"},
                                                    {tr("Excel Spreadsheet "), "XLS"}};
    for (const auto &format : formats)
        m_fileFormat->addItem(format.first, format.second);
}

void ReportDownloaderDialog::sessionStatusChanged(cxdata::session::SessionState status)
{
    enableForSession(m_accountReports, status, m_accountId, m_downloadButton);
}

void ReportDownloaderDialog::tablesLoaded()
{
    selectFirstAccount(m_accountId);
}

void ReportDownloaderDialog::downloadsReport()
{
    if (!m_accountReports || !isStatementSessionConnected(m_session))
        return;
    QDateTime first;
    QDateTime last;
    if (m_customDate->isChecked()) {
        // Both dates are taken at local midnight, so 3 to 5 March becomes 3 March 00:00 to 5 March
        // 00:00.
        first = QDateTime(m_dateFrom->date(), QTime(0, 0), Qt::LocalTime);
        last = QDateTime(m_dateTo->date(), QTime(0, 0), Qt::LocalTime);
    } else {
        const QPair<QDateTime, QDateTime> period = lastDaysPeriod(m_dateRange->currentData().toInt());
        first = period.first;
        last = period.second;
    }
    // Account and report go by their visible text, language and format by the data stored with the
    // entry.
    const QString url = m_accountReports->reportUrl(m_accountId->currentText(), first, last,
                                                    m_language->currentData().toString(),
                                                    m_fileFormat->currentData().toString(), m_report->currentText());
    // The browser gets web addresses only: whatever else the session might hand back is not
    // for the desktop to run.
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    // An empty address, or one with another scheme such as "file", ends here without a message,
    // and the dialog stays open.
    if (!url.isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(address);
}
