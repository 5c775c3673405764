#include "trading_gui/logoutdialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Goodbye"));
    const QIcon icon = QApplication::windowIcon();
    setWindowIcon(icon);

    auto *iconLabel = new QLabel(this);
    if (!icon.isNull())
        iconLabel->setPixmap(icon.pixmap(48, 48));
    QString name = QApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QApplication::applicationName();
    auto *nameLabel = new QLabel(name, this);
    QFont nameFont = nameLabel->font();
    nameFont.setBold(true);
    nameLabel->setFont(nameFont);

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
