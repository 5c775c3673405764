/*
 * Shows the crash-report window and decides what happens to the dump before the program ends. A
 * button press runs through onButtonClicked() to closeWith(), which either closes at once or
 * starts the sender and closes on its finished() signal. Both ways out, accept() and reject(),
 * first let finishWithoutUpload() delete a dump that was not handed to an upload, then quit the
 * application. Progress from the sender only moves the bar.
 */
#include "app/crash/crashreporterdialog.h"

#include "app/crash/crashreportsender.h"
#include "resources/resources.h"
#include "ui_crashreporterdialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

#include <limits>

CrashReporterDialog::CrashReporterDialog(const QString &productName, const QString &version,
                                         const QString &buildId, const QString &dumpPath, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CrashReporterDialog)
{
    orvane::initResources();
    m_sender = new CrashReportSender(productName, version, buildId, dumpPath, this);
    m_ui->setupUi(this);
    m_ui->progressBar->hide();
    m_ui->progressBar->setValue(0);
    m_ui->logo->setPixmap(QPixmap(QStringLiteral(":/icons/orvane.png")).scaledToWidth(64, Qt::SmoothTransformation));

    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &CrashReporterDialog::onButtonClicked);
    connect(m_sender, &CrashReportSender::uploadProgress, this, &CrashReporterDialog::uploadProgressed);
}

CrashReporterDialog::~CrashReporterDialog() = default;

CrashReportSender *CrashReporterDialog::reportSender() const
{
    return m_sender;
}

void CrashReporterDialog::onButtonClicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = m_ui->buttonBox->standardButton(button);
    // The Close button leads to reject(). QDialogButtonBox reports NoButton for a button that is
    // not one of its standard ones, and that leads to accept(). Another standard button would do
    // nothing.
    if (which == QDialogButtonBox::Close)
        closeWith(&CrashReporterDialog::reject);
    else if (which == QDialogButtonBox::NoButton)
        closeWith(&CrashReporterDialog::accept);
}

void CrashReporterDialog::closeWith(void (CrashReporterDialog::*close)())
{
    const bool send = m_ui->reportBug->isChecked() && m_sender->isValid();
    if (!send) {
        (this->*close)();
        return;
    }
    m_ui->progressBar->show();
    // The tick is read again on a later press, so the box is frozen to keep that press on the
    // sending path.
    m_ui->reportBug->setEnabled(false);
    // A second press queues a second upload() too; the sender ignores it.
    connect(m_sender, &CrashReportSender::finished, this, close, Qt::UniqueConnection);
    QTimer::singleShot(0, m_sender, &CrashReportSender::upload);
}

void CrashReporterDialog::finishWithoutUpload()
{
    // The user declined (or there is nowhere to send it): the dump is of no further use.
    if (!m_sender->isBusy())
        m_sender->discardDump();
}

void CrashReporterDialog::accept()
{
    finishWithoutUpload();
    QDialog::accept();
    QCoreApplication::quit();
}

void CrashReporterDialog::reject()
{
    finishWithoutUpload();
    QDialog::reject();
    QCoreApplication::quit();
}

void CrashReporterDialog::uploadProgressed(qlonglong bytesSent, qlonglong bytesTotal)
{
    // The bar counts in int; scale down a total beyond its range.
    constexpr qlonglong limit = std::numeric_limits<int>::max();
    // With a total of 5000000000 bytes the divisor becomes 1024 and the maximum 4882812;
    // 2500000000 bytes sent then show as 2441406, still half the bar.
    qlonglong divisor = 1;
    while (bytesTotal / divisor > limit)
        divisor *= 1024;
    // An unknown total arrives as -1 and gives maximum 0.
    m_ui->progressBar->setMaximum(static_cast<int>(qMax<qlonglong>(bytesTotal, 0) / divisor));
    m_ui->progressBar->setValue(static_cast<int>(qBound<qlonglong>(0, bytesSent / divisor, limit)));
}
