#include "trading_gui/margincalldialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

MarginCallDialog::MarginCallDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MarginCallDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The user goes on working (or reads the tables) while it stands.
    setModal(false);

    auto *icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    // The broker's ids and names are shown as they are, never read as markup.
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    m_headline->setMinimumWidth(420);
    m_trades = new QLabel(this);
    m_trades->setObjectName(QStringLiteral("closedTrades"));
    m_trades->setTextFormat(Qt::PlainText);
    // Selectable for a copy; the keyboard stays with OK, so Return closes it.
    m_trades->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(m_headline);
    text->addWidget(m_trades);
    text->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void MarginCallDialog::setMarginCall(const MarginCall &call)
{
    m_call = call;
    setWindowTitle(tr("Margin Call on %1").arg(QString::fromUtf8(call.accountId)));
    m_headline->setText(marginCallHeadline(call));
    const QStringList lines = marginCallTradeLines(call);
    m_trades->setText(lines.join(QLatin1Char('\n')));
    m_trades->setVisible(!lines.isEmpty());
    adjustSize();
}

QString MarginCallDialog::headline() const
{
    return m_headline->text();
}

QStringList MarginCallDialog::tradeLines() const
{
    return m_trades->text().isEmpty() ? QStringList() : m_trades->text().split(QLatin1Char('\n'));
}
