#include "trading_gui/margincalldialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The part of the screen a window of the program may take, where the dialog shows (its
// parent's screen before it is shown).
QRect availableArea(const QWidget *dialog)
{
    const QWidget *anchor = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
    QScreen *screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// At least this many trade lines stay in view when the lines scroll.
constexpr int kLinesKeptInView = 3;

// The trade lines' scroll area prefers the size the dialog fits it to (its minimum). The
// toolkit's own preferences are the lines it held when first asked and, at least, room for
// both scroll bars: four lines' height for one line.
class TradeLinesArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }
};

} // namespace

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
    m_trades = new QLabel;
    m_trades->setObjectName(QStringLiteral("closedTrades"));
    m_trades->setTextFormat(Qt::PlainText);
    m_trades->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable for a copy; the keyboard stays with OK, so Return closes it.
    m_trades->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The lines read as the window's own text, on its own background, until they scroll.
    m_tradesArea = new TradeLinesArea(this);
    m_tradesArea->setObjectName(QStringLiteral("closedTradesArea"));
    m_tradesArea->setFrameShape(QFrame::NoFrame);
    m_tradesArea->setWidgetResizable(true);
    m_tradesArea->viewport()->setBackgroundRole(QPalette::Window);
    m_tradesArea->setWidget(m_trades);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(m_headline);
    text->addWidget(m_tradesArea, 1);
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
    m_tradesArea->setVisible(!lines.isEmpty());
    fitToContents();
}

void MarginCallDialog::fitToContents()
{
    // Sized by hand: the toolkit's own fit takes a word-wrapped headline at one line and, on a
    // shown window, the size from before the new lines, so a second trade line came out cut.
    const QRect area = availableArea(this);
    const int decoration = isVisible() ? frameGeometry().height() - height()
                                       : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize lines = m_trades->text().isEmpty() ? QSize(0, 0) : m_trades->sizeHint();
    const int scrollBar = m_tradesArea->verticalScrollBar()->sizeHint().width();
    QLayout *layout = this->layout();

    // First every line in view; then, when that is taller than the screen, as many as the
    // screen leaves room for (never fewer than a few), the rest a scroll away.
    m_tradesArea->setMinimumSize(lines);
    layout->invalidate();
    layout->activate();
    int width = qMax(isVisible() ? this->width() : 0, layout->totalSizeHint().width());
    if (area.isValid())
        width = qMin(width, area.width());
    int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int room = area.isValid() ? area.height() - decoration : height;
    if (height > room && !lines.isEmpty()) {
        const int fewest = qMin(lines.height(), kLinesKeptInView * m_trades->fontMetrics().lineSpacing());
        const int shown = qMax(fewest, lines.height() - (height - room));
        m_tradesArea->setMinimumSize(lines.width() + scrollBar, shown);
        layout->invalidate();
        layout->activate();
        width = qMax(width, layout->totalSizeHint().width());
        if (area.isValid())
            width = qMin(width, area.width());
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }
    if (isVisible())
        height = qMax(height, this->height());
    resize(width, qMin(height, qMax(room, minimumHeight())));
}

QString MarginCallDialog::headline() const
{
    return m_headline->text();
}

QStringList MarginCallDialog::tradeLines() const
{
    return m_trades->text().isEmpty() ? QStringList() : m_trades->text().split(QLatin1Char('\n'));
}
