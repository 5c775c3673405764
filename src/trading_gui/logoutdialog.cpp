/*
 * Stacks a goodbye with the application's icon, a status line and a busy bar in one column. The
 * constructor creates the widgets and then lets retranslateUi() fill in the title and the goodbye;
 * changeEvent() calls it again when the language changes. The status text is stored in its label
 * alone, so a language change leaves it as it was last set.
 */
#include "trading_gui/logoutdialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "app/facade/applicationtitle.h"
#include "widgets/scaledfont.h"

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    resize(400, 480);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The goodbye is the one widget with a stretch, so it takes the spare height of the column.
    policy.setVerticalStretch(1);
    m_label->setSizePolicy(policy);
    m_label->setTextFormat(Qt::RichText);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusMessage"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setOpenExternalLinks(true);
    // A status line is secondary to the goodbye: small, but three lines high so a long
    // message does not make the window jump.
    const QFont font = scaledFont(0.8, 8);
    m_status->setFont(font);
    m_status->setMinimumHeight(3 * QFontMetrics(font).lineSpacing());

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("progressBar"));
    m_busy->setMaximum(0); // no end is known: a busy indicator
    m_busy->setValue(-1);

    m_layout->addWidget(m_label);
    m_layout->addWidget(m_status);
    m_layout->addWidget(m_busy);
    retranslateUi();
}

LogoutDialog::~LogoutDialog() = default;

QString LogoutDialog::statusMessage() const
{
    return m_status->text();
}

void LogoutDialog::setStatusMessage(const QString &statusMessage)
{
    m_status->setText(statusMessage);
}

void LogoutDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void LogoutDialog::retranslateUi()
{
    setWindowTitle(applicationtitle::title());
    // The translated word is escaped because the label reads rich text: a "<" or "&" in a
    // translation would otherwise be taken as markup.
    m_label->setText(QStringLiteral("<div align=\"center\"><img src=\":/icons/orvane.png\"/><h1>%1</h1></div>")
                         .arg(tr("Goodbye").toHtmlEscaped()));
}
