#include "trading_gui/logoutdialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/facade/applicationtitle.h"

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(applicationtitle::title());
    const QIcon icon = QApplication::windowIcon();
    setWindowIcon(icon);

    auto *iconLabel = new QLabel(this);
    if (!icon.isNull())
        iconLabel->setPixmap(icon.pixmap(48, 48));
    // The title names the application; the heading says goodbye.
    auto *nameLabel = new QLabel(QStringLiteral("<h1>%1</h1>").arg(tr("Goodbye").toHtmlEscaped()), this);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0); // no end is known: a busy indicator
    m_busy->setTextVisible(false);

    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel);
    header->addWidget(nameLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_status);
    layout->addWidget(m_busy);
    setMinimumWidth(320);
}

LogoutDialog::~LogoutDialog() = default;

QString LogoutDialog::statusMessage() const
{
    return m_status->text();
}

void LogoutDialog::setStatusMessage(const QString &message)
{
    m_status->setText(message);
}
