/*
 * Downloads a range of price history and writes it to a text file, newest bars first. The download
 * starts by copying the form into members, then asks the mediator for a batch; each answer is
 * appended to the file and moves the end of the range back to its oldest bar, until the start is
 * reached. m_requestId ties this together: it names the one answer still awaited, and answers are
 * ignored when it is empty or differs. A run ends by finishing, failing or being stopped, and each
 * way makes the buttons idle again. The status text is rebuilt from the written range and the gaps
 * gathered on the way.
 */
#include "trading_gui/historicalquotesdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTextStream>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/facade/appservices.h"
#include "broker/session/historicaloffer.h"
#include "broker/session/qforexconnect.h"
#include "widgets/symbollineedit.h"
#include "marketdata/ipricehistorymediator.h"
#include "marketdata/pricehistorymediator.h"
#include "marketdata/timeframes.h"
#include "trading_gui/historicalquotesexport.h"

namespace {

QLabel *formLabel(const char *objectName, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Only the price history mediator is taken from the services; the other constructor does the work.
HistoricalQuotesDialog::HistoricalQuotesDialog(const AppServices &services, QForexConnect *forexConnect,
                                               QWidget *parent)
    : HistoricalQuotesDialog(forexConnect, services.priceHistory, parent)
{
}

HistoricalQuotesDialog::HistoricalQuotesDialog(QForexConnect *forexConnect, cxdata::IPriceHistoryMediator *mediator,
                                               QWidget *parent)
    : QDialog(parent),
      m_forexConnect(forexConnect),
      m_mediator(mediator),
      m_exportFolder(AppServices::downloadsLocation())
{
    // Has to come first: the lines below use the button box, the date fields and the symbol field
    // it creates.
    setupForm();

    m_downloadButton = m_buttonBox->addButton(tr("Download Now"), QDialogButtonBox::ActionRole);
    m_stopButton = m_buttonBox->addButton(tr("Stop Download"), QDialogButtonBox::ActionRole);
    // Download stays disabled until tablesLoaded() has filled the intervals.
    m_downloadButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    connect(m_downloadButton, &QPushButton::clicked, this, &HistoricalQuotesDialog::download);
    connect(m_stopButton, &QPushButton::clicked, this, &HistoricalQuotesDialog::stopDownload);

    const QDate today = QDate::currentDate();
    // The preset is one whole day: opened on 15 May, it runs from 14 May 00:00 to 15 May 00:00.
    m_startDate->setDate(today.addDays(-1));
    m_endDate->setDate(today);
    m_startDate->setMaximumDate(today);
    m_endDate->setMaximumDate(today);
    m_startTime->setTime(QTime(0, 0));
    m_endTime->setTime(QTime(0, 0));

    if (m_forexConnect) {
        m_symbolEdit->setSession(m_forexConnect);
        connect(m_forexConnect, &QForexConnect::tablesLoaded, this, &HistoricalQuotesDialog::tablesLoaded);
    }
    // Without a facade no tablesLoaded signal will come, and with tables already loaded it may
    // have passed, so the form is made ready here. Otherwise the signal does it.
    if (!m_forexConnect || m_forexConnect->isTablesLoaded())
        tablesLoaded();

    connect(this, &HistoricalQuotesDialog::downloadFinished, this, &HistoricalQuotesDialog::slotDownloadFinished);
    if (m_mediator) {
        connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFinished, this,
                &HistoricalQuotesDialog::onRequestFinished);
        connect(m_mediator, &cxdata::IPriceHistoryMediator::requestFailed, this,
                &HistoricalQuotesDialog::requestFailed);
    }
}

HistoricalQuotesDialog::~HistoricalQuotesDialog()
{
    // The enabled stop button marks a running download. After stopDownload() the id may still be
    // set, but that request was cancelled already and the button is disabled, so it is not
    // cancelled twice. The button is a child widget and still exists at this point.
    if (m_mediator && !m_requestId.isEmpty() && m_stopButton->isEnabled())
        m_mediator->cancelRequest(m_requestId);
}

void HistoricalQuotesDialog::setupForm()
{
    setObjectName(QStringLiteral("HistoricalQuotesDialog"));
    setWindowTitle(tr("Historical Data Downloader"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_3"));

    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_accountId = new QComboBox(this);
    m_accountId->setObjectName(QStringLiteral("accountId"));
    form->addRow(formLabel("label", tr("Account:"), m_accountId, this), m_accountId);

    m_symbolEdit = new SymbolLineEdit(this);
    m_symbolEdit->setObjectName(QStringLiteral("symbol"));
    form->addRow(formLabel("label_2", tr("Symbol:"), m_symbolEdit, this), m_symbolEdit);

    m_intervalBox = new QComboBox(this);
    m_intervalBox->setObjectName(QStringLiteral("interval"));
    form->addRow(formLabel("label_9", tr("Interval:"), m_intervalBox, this), m_intervalBox);

    auto *sideRow = new QHBoxLayout;
    sideRow->setObjectName(QStringLiteral("horizontalLayout"));
    sideRow->setSpacing(0);
    auto *bid = new QRadioButton(tr("Bid"), this);
    bid->setObjectName(QStringLiteral("bid"));
    bid->setChecked(true);
    auto *ask = new QRadioButton(tr("Ask"), this);
    ask->setObjectName(QStringLiteral("ask"));
    sideRow->addWidget(bid);
    sideRow->addWidget(ask);
    sideRow->addStretch();
    m_offerSideGroup = new QButtonGroup(this);
    m_offerSideGroup->setObjectName(QStringLiteral("offerSide"));
    // The button ids are the values kept in m_offerSide: 0 asks for bid prices, 1 for ask prices.
    m_offerSideGroup->addButton(bid, 0);
    m_offerSideGroup->addButton(ask, 1);
    // The second field of this row is a layout, which cannot be a label's buddy, so the label
    // points to the Bid button.
    form->addRow(formLabel("label_8", tr("Offer side:"), bid, this), sideRow);

    auto *startRow = new QHBoxLayout;
    startRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_startDate = new QDateEdit(this);
    m_startDate->setObjectName(QStringLiteral("startDate"));
    m_startDate->setCalendarPopup(true);
    m_startTime = new QTimeEdit(this);
    m_startTime->setObjectName(QStringLiteral("startTime"));
    m_timeSpecBox = new QComboBox(this);
    m_timeSpecBox->setObjectName(QStringLiteral("timeSpec"));
    QSizePolicy stretch = m_timeSpecBox->sizePolicy();
    stretch.setHorizontalStretch(1);
    m_timeSpecBox->setSizePolicy(stretch);
    // The item data, not the translated text, is what download() reads: 1 means UTC, anything else
    // local time.
    m_timeSpecBox->addItem(tr("Local Time"), 0);
    m_timeSpecBox->addItem(tr("UTC"), 1);
    startRow->addWidget(m_startDate);
    startRow->addWidget(m_startTime);
    startRow->addWidget(m_timeSpecBox);
    form->addRow(formLabel("label_4", tr("First Date:"), m_startDate, this), startRow);

    auto *endRow = new QHBoxLayout;
    endRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_endDate = new QDateEdit(this);
    m_endDate->setObjectName(QStringLiteral("endDate"));
    m_endDate->setCalendarPopup(true);
    m_endTime = new QTimeEdit(this);
    m_endTime->setObjectName(QStringLiteral("endTime"));
    m_includeWeekendsBox = new QCheckBox(tr("Include Weekends"), this);
    m_includeWeekendsBox->setObjectName(QStringLiteral("includeWeekends"));
    endRow->addWidget(m_endDate);
    endRow->addWidget(m_endTime);
    endRow->addStretch();
    endRow->addWidget(m_includeWeekendsBox);
    form->addRow(formLabel("label_7", tr("Last Date:"), m_endDate, this), endRow);
    layout->addLayout(form);

    auto *form2 = new QFormLayout;
    form2->setObjectName(QStringLiteral("formLayout_2"));
    m_fileFormatBox = new QComboBox(this);
    m_fileFormatBox->setObjectName(QStringLiteral("fileFormat"));
    // The format constant travels as item data, so the labels can change without affecting the
    // export.
    m_fileFormatBox->addItem(QStringLiteral("CSV Document (Orvane)"), historicalquotes::OwnCsv);
    m_fileFormatBox->addItem(QStringLiteral("CSV Document (MetaTrader 4)"), historicalquotes::MetaTrader4Csv);
    m_fileFormatBox->addItem(QStringLiteral("Plain Text Document (NinjaTrader 7)"),
                             historicalquotes::NinjaTrader7Text);
    form2->addRow(formLabel("label_6", tr("File Format:"), m_fileFormatBox, this), m_fileFormatBox);
    m_exportMilliseconds = new QCheckBox(tr("Export milliseconds"), this);
    m_exportMilliseconds->setObjectName(QStringLiteral("exportMilliseconds"));
    form2->addRow(QString(), m_exportMilliseconds);
    layout->addLayout(form2);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    layout->addWidget(m_progressBar);

    m_progressMessage = new QLabel(tr("Data provided by FXCM."), this);
    m_progressMessage->setObjectName(QStringLiteral("progressMessage"));
    m_progressMessage->setStyleSheet(QStringLiteral("QLabel { font: 8pt; }"));
    m_progressMessage->setWordWrap(true);
    m_progressMessage->setOpenExternalLinks(true);
    // Error texts come from the network and the file system: never rich text.
    m_progressMessage->setTextFormat(Qt::PlainText);
    layout->addWidget(m_progressMessage);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttonBox);
}

bool HistoricalQuotesDialog::isSessionReady() const
{
    // With a facade its own connection state is the answer, and the mediator is not asked. With
    // neither facade nor mediator the session is not ready.
    if (m_forexConnect)
        return m_forexConnect->isConnected();
    // Without the broker facade the feed behind the mediator decides.
    return m_mediator
           && m_mediator->chartSessionState(m_mediator->defaultDataFeed())
                  == cxdata::session::ChartSessionState::Connected;
}

void HistoricalQuotesDialog::tablesLoaded()
{
    m_accountId->setModelColumn(0);
    if (m_accountId->currentText().isEmpty() && m_accountId->count() > 0)
        m_accountId->setCurrentIndex(0);
    // Filled once only. The method runs again whenever the tables are reloaded, and refilling
    // would duplicate the intervals and lose the chosen one.
    if (m_intervalBox->count() == 0) {
        // The broker's own timeframes once its session answers; the interval codes the broker
        // path offers otherwise (no broker, or no session yet).
        HistoricalOffer *history = m_forexConnect ? m_forexConnect->historicalOffer() : nullptr;
        const QStringList ids = history ? history->timeFrames() : QStringList();
        m_intervalBox->addItems(ids.isEmpty() ? corvexa::forexconnect::offeredTimeframes() : ids);
    }
    m_downloadButton->setEnabled(true);
}

void HistoricalQuotesDialog::download()
{
    if (!m_mediator || !isSessionReady() || m_symbolEdit->text().isEmpty())
        return;

    m_fileFormat = m_fileFormatBox->currentData().toInt();
    m_timeSpec = m_timeSpecBox->currentData().toInt();
    // checkedId() is -1 when no button is checked, which becomes 0, the bid side.
    m_offerSide = qMax(0, m_offerSideGroup->checkedId());
    const Qt::TimeSpec spec = m_timeSpec == 1 ? Qt::UTC : Qt::LocalTime;
    // The typed dates and times are read as local or UTC instants as chosen, so the same input can
    // mean two different ranges.
    const QDateTime first(m_startDate->date(), m_startTime->time(), spec);
    const QDateTime last(m_endDate->date(), m_endTime->time(), spec);

    const QString proposed = historicalquotes::proposedFileName(m_fileFormat, m_symbolEdit->text(),
                                                                m_intervalBox->currentText(), m_offerSide, first, last);
    const QString filter = historicalquotes::fileFilter(m_fileFormat);
    const QString path = QStringLiteral("%1/%2").arg(m_exportFolder, proposed);
    const QString chosen = m_fileChooser ? m_fileChooser(path, filter)
                                         : QFileDialog::getSaveFileName(this, tr("Export Feed"), path, filter);
    // An empty name means the file dialog was cancelled. The buttons, the earlier file and the
    // state of the last run's batches have not been touched yet.
    if (chosen.isEmpty())
        return;

    m_fileName = chosen;
    // The next download proposes the folder chosen now.
    m_exportFolder = QFileInfo(chosen).absolutePath();
    // Rows are appended batch by batch, so an earlier file of that name must go first.
    if (QFile::exists(m_fileName) && !QFile::remove(m_fileName)) {
        fail(tr("Cannot replace %1").arg(QDir::toNativeSeparators(m_fileName)));
        return;
    }

    m_downloadButton->setEnabled(false);
    m_stopButton->setEnabled(true);
    m_stopped = false;
    // Later batches and rows use these copies, since the form stays editable while the download
    // runs; reading the widgets again could mix two symbols or intervals in one file.
    m_symbol = m_symbolEdit->text();
    m_interval = m_intervalBox->currentText();
    m_dateTimeFormat = m_exportMilliseconds->isChecked() ? QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")
                                                         : QStringLiteral("yyyy.MM.dd hh:mm:ss");
    m_first = first;
    m_last = last;
    // An empty written range is oldest = +infinity and newest = -infinity. No bar then counts as
    // already written, the first batch replaces both through qMin and qMax, and progressText()
    // sees newest below oldest and names no range.
    m_oldestWritten = std::numeric_limits<double>::infinity();
    m_newestWritten = -std::numeric_limits<double>::infinity();
    m_brokerGaps.clear();
    m_skippedInstants.clear();
    m_rowsLeftOut = 0;
    m_includeWeekends = m_includeWeekendsBox->isChecked();
    // Each batch as large as one answer of the broker holds for the interval.
    const int rowLimit = m_forexConnect ? m_forexConnect->timeframeSize(m_interval) : -1;
    // A negative limit gives no usable size, so m_barCount keeps the value it had.
    if (rowLimit >= 0)
        m_barCount = rowLimit;

    requestBatch(m_first, m_last);

    m_progressBar->setValue(0);
    cxdata::marketdata::DataIntervalType unit = cxdata::marketdata::DataIntervalType::NotSet;
    int count = 0;
    qint64 maximum = 0;
    if (cxdata::marketdata::parseInterval(m_interval, &unit, &count))
        maximum = cxdata::marketdata::intervalsBetween(unit, count, m_first.toSecsSinceEpoch(),
                                                       m_last.toSecsSinceEpoch());
    // The maximum is the number of intervals in the range, cut to what an int holds. An interval
    // that cannot be parsed leaves it at 0, and a bar with minimum and maximum both 0 shows as
    // busy without a percentage.
    m_progressBar->setMaximum(int(qBound<qint64>(0, maximum, std::numeric_limits<int>::max())));
}

// Asks for one batch with the settings copied at the start and makes its id the awaited one. Needs
// a mediator, which download() has checked. An empty id means the request was not accepted, and
// the run ends through fail().
void HistoricalQuotesDialog::requestBatch(const QDateTime &first, const QDateTime &last)
{
    cxdata::PriceHistoryRequest request;
    request.symbol = m_symbol;
    request.interval = m_interval;
    request.firstDate = first;
    request.lastDate = last;
    request.count = m_barCount;
    request.includeWeekends = m_includeWeekends;
    request.openPriceCandlesMode = cxdata::marketdata::OpenPriceCandlesMode::PreviousClose;
    const fx::DataFeed feed = m_mediator->defaultDataFeed();
    // Exchange feeds keep the history of their trades only; the side is the broker's notion.
    if (m_mediator->isBrokerFeed(feed))
        request.side = m_offerSide == 1 ? QuotationSide::Ask : QuotationSide::Bid;
    else
        request.side = QuotationSide::Last;
    m_requestId = m_mediator->requestPriceHistory(feed, request);
    if (m_requestId.isEmpty())
        fail(tr("The history of %1 cannot be requested now.").arg(m_symbol));
}

void HistoricalQuotesDialog::onRequestFinished(const cxdata::PriceHistoryResponse &response)
{
    // The separate test for an empty id matters: without it an answer with an empty id would match
    // when nothing is awaited.
    if (m_requestId.isEmpty() || response.requestId != m_requestId)
        return;

    // Noted before the test for bars, because an answer without bars can still report a gap.
    noteGap(response);
    const TACandles &bars = response.samples;
    if (bars.isEmpty()) {
        m_progressMessage->setText(progressText());
        // No bars and no continuation ends the download. With a continuation the mediator is
        // already going on under the new id, so that id is awaited and nothing is requested here.
        if (response.continuationId.isEmpty()) {
            m_requestId.clear();
            emit downloadFinished();
        } else {
            m_requestId = response.continuationId;
        }
        return;
    }

    const double oldestTime = bars.timestamp.first();
    const QDateTime oldest = QDateTime::fromMSecsSinceEpoch(qint64(oldestTime), Qt::UTC);
    // The bars are in ascending time, so the first is the oldest. If even that one is not before
    // the end of the range, the batch brought nothing older, and asking again would repeat the
    // same request without end.
    if (oldest >= m_last) {
        finish(response.continuationId);
        return;
    }

    // Opened to append and closed again for each batch, so a later stop or failure leaves the rows
    // of the earlier batches in the file.
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Going on would fetch the whole range only to throw it away.
        if (!response.continuationId.isEmpty())
            m_mediator->cancelRequest(response.continuationId);
        fail(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
        return;
    }
    historicalquotes::RowOptions options;
    options.format = m_fileFormat;
    options.interval = m_interval;
    options.dateTimeFormat = m_dateTimeFormat;
    options.timeSpec = m_timeSpec == 1 ? Qt::UTC : Qt::LocalTime;
    // A batch asked up to the oldest bar written may repeat that bar; it is written once.
    int highest = bars.size() - 1;
    while (highest >= 0 && bars.timestamp.at(highest) >= m_oldestWritten)
        --highest;
    QTextStream stream(&file);
    m_rowsLeftOut += historicalquotes::writeRows(bars, highest, 0, options, stream);
    stream.flush();
    file.close();
    if (highest >= 0)
        m_newestWritten = qMax(m_newestWritten, bars.timestamp.at(highest));
    m_oldestWritten = qMin(m_oldestWritten, oldestTime);

    // The range the file holds, not the last batch's.
    m_progressMessage->setText(progressText());

    // The next batch ends where this one began. For 1 to 5 May with bars back to 3 May, the next
    // request covers 1 to 3 May.
    m_last = oldest;
    // A single bar also ends the download: it may be no more than the repeated one at the edge,
    // from which no further step back can be made.
    if (m_first < m_last && bars.size() > 1) {
        // A stopped download gets this far only with the answer that was on its way. Its rows are
        // written, then the id is cleared so that nothing more is accepted.
        if (!m_stopped) {
            if (response.continuationId.isEmpty())
                requestBatch(m_first, oldest);
            else
                m_requestId = response.continuationId;
            // Advances by the bars received, repeated ones included, hence the cap at the maximum.
            m_progressBar->setValue(qMin(m_progressBar->maximum(), m_progressBar->value() + bars.size()));
        } else {
            m_requestId.clear();
        }
    } else {
        finish(response.continuationId);
    }
}

// Ends a download that has reached its goal. A continuation the mediator has started is cancelled,
// since its answer would no longer be awaited. The id is cleared before the signal, so that a
// listener starting a new download from it does not lose the new id.
void HistoricalQuotesDialog::finish(const QString &continuationId)
{
    if (!continuationId.isEmpty())
        m_mediator->cancelRequest(continuationId);
    m_requestId.clear();
    emit downloadFinished();
}

// Ends the run without downloadFinished, so the progress bar stays where it was instead of jumping
// to full. The file is left as it is.
void HistoricalQuotesDialog::fail(const QString &message)
{
    m_requestId.clear();
    m_progressMessage->setText(message);
    setIdle();
}

void HistoricalQuotesDialog::requestFailed(const QString &requestId, const QString &error)
{
    // Failures of requests no longer awaited, or sent by others through the same mediator, are
    // ignored.
    if (m_requestId.isEmpty() || requestId != m_requestId)
        return;
    // The rows written so far stay in the file: the status still says which.
    const QString written = progressText();
    fail(written.isEmpty() ? error : written + QLatin1Char(' ') + error);
}

void HistoricalQuotesDialog::noteGap(const cxdata::PriceHistoryResponse &response)
{
    // A gapTo of zero or less means the answer reports no gap.
    if (response.gapTo <= 0.0)
        return;
    if (response.gapSkipped) {
        m_skippedInstants.append(response.gapTo);
        return;
    }
    // Paging steps back an hour at a time through a stretch without bars: one stretch.
    if (!m_brokerGaps.isEmpty() && m_brokerGaps.last().first <= response.gapTo) {
        m_brokerGaps.last().first = qMin(m_brokerGaps.last().first, response.gapFrom);
        return;
    }
    m_brokerGaps.append({response.gapFrom, response.gapTo});
}

QString HistoricalQuotesDialog::timeText(double msecs) const
{
    // Uses the time setting copied at the start, so the status agrees with the times in the file
    // even if the box is changed meanwhile.
    return locale().toString(QDateTime::fromMSecsSinceEpoch(qint64(msecs), m_timeSpec == 1 ? Qt::UTC : Qt::LocalTime),
                             QLocale::LongFormat);
}

// Builds the status from what the run has gathered and is empty when there is nothing to tell,
// which requestFailed() relies on. Long lists are cut: of five gaps the first three, the latest in
// time, are named and the other two only counted.
QString HistoricalQuotesDialog::progressText() const
{
    QStringList parts;
    if (m_newestWritten >= m_oldestWritten)
        parts << tr("Received %1 to %2.").arg(timeText(m_oldestWritten), timeText(m_newestWritten));
    constexpr int kGapsNamed = 3;
    for (int i = 0; i < m_brokerGaps.size() && i < kGapsNamed; ++i)
        parts << tr("No data from %1 to %2.").arg(timeText(m_brokerGaps.at(i).first), timeText(m_brokerGaps.at(i).second));
    if (m_brokerGaps.size() > kGapsNamed)
        parts << tr("No data in %n further stretch(es).", nullptr, m_brokerGaps.size() - kGapsNamed);
    for (int i = 0; i < m_skippedInstants.size() && i < kGapsNamed; ++i)
        parts << tr("Rows at %1 left out: more than one answer of the broker holds.").arg(timeText(m_skippedInstants.at(i)));
    if (m_skippedInstants.size() > kGapsNamed)
        parts << tr("Rows left out at %n further instant(s).", nullptr, m_skippedInstants.size() - kGapsNamed);
    if (m_rowsLeftOut > 0)
        parts << tr("%n row(s) without a valid price left out.", nullptr, m_rowsLeftOut);
    return parts.join(QLatin1Char(' '));
}

void HistoricalQuotesDialog::stopDownload()
{
    // The id is kept on purpose: onRequestFinished() needs it to recognise the last answer and
    // clears it then. A new download started meanwhile replaces the id, and the old answer is
    // ignored. m_stopped is set before the cancel, so an answer delivered during that call already
    // counts as the last.
    setIdle();
    m_stopped = true;
    // A reply already on its way for this id is still written; nothing follows it.
    if (!m_requestId.isEmpty())
        m_mediator->cancelRequest(m_requestId);
}

void HistoricalQuotesDialog::slotDownloadFinished()
{
    // The bars received can be fewer than the intervals counted for the range, for example where
    // there are gaps, so the bar is filled explicitly.
    m_progressBar->setValue(m_progressBar->maximum());
    setIdle();
}

// Shared by finishing, failing and stopping. The state of the stop button is more than looks: the
// destructor reads it to decide whether a request must be cancelled.
void HistoricalQuotesDialog::setIdle()
{
    m_downloadButton->setEnabled(true);
    m_stopButton->setEnabled(false);
}
