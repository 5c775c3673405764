#include "trading_gui/wrongsidecheck.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>

#include <cmath>

namespace wrongside {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WrongSideCheck", text);
}

bool price(double value)
{
    return value > 0 && std::isfinite(value);
}

class MessageBoxAnswerer : public Answerer
{
public:
    bool ask(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
};

std::shared_ptr<Answerer> &installed()
{
    static std::shared_ptr<Answerer> answerer;
    return answerer;
}

} // namespace

void setAnswerer(std::shared_ptr<Answerer> answerer)
{
    installed() = std::move(answerer);
}

namespace {

// A peg lies on the wrong side when it puts a buy's stop (a sell's limit) above the fill, or a
// buy's limit (a sell's stop) below it: the trade would close as soon as it opens.
QString pegProblem(Rate kind, bool buy, double pips, const QLocale &locale)
{
    if (!std::isfinite(pips) || pips == 0)
        return QString();
    const bool stop = kind == Rate::StopPips;
    const bool above = pips > 0;
    if (above != (stop == buy))
        return QString();
    return tr("The %1 of %2 pips is %3 the %4's fill: the trade would close as soon as it opens.")
        .arg(stop ? tr("stop") : tr("limit"), locale.toString(std::abs(pips), 'g', 10),
             above ? tr("above") : tr("below"), buy ? tr("buy") : tr("sell"));
}

} // namespace

QString problem(Rate kind, bool buy, double rate, const Reference &reference, int digits, const QLocale &locale)
{
    if (kind == Rate::StopPips || kind == Rate::LimitPips)
        return pegProblem(kind, buy, rate, locale);
    if (!price(rate))
        return QString();
    const int decimals = digits > 0 && digits <= 10 ? digits : 5;
    const auto text = [&](double value) { return locale.toString(value, 'f', decimals); };
    const bool stop = kind == Rate::Stop;
    const QString name = stop ? tr("stop") : tr("limit");

    if ((kind == Rate::Stop || kind == Rate::Limit) && price(reference.entryRate)) {
        // The trade opens at the entry rate: a buy's stop must lie below it, its limit above.
        const bool above = rate > reference.entryRate;
        const bool below = rate < reference.entryRate;
        if (!(stop == buy ? above : below))
            return QString();
        return tr("The %1 %2 is %3 the entry rate %4: the trade would close as soon as it opens.")
            .arg(name, text(rate), above ? tr("above") : tr("below"), text(reference.entryRate));
    }

    if (kind == Rate::Stop || kind == Rate::Limit) {
        // A buy closes at the bid, a sell at the ask.
        const double market = buy ? reference.bid : reference.ask;
        if (!price(market))
            return QString();
        const bool above = rate > market;
        const bool below = rate < market;
        if (!(stop == buy ? above : below))
            return QString();
        return tr("The %1 %2 is %3 the %4 %5: the trade would close at once.")
            .arg(name, text(rate), above ? tr("above") : tr("below"), buy ? tr("bid") : tr("ask"), text(market));
    }

    // A buy entry fills at the ask, a sell at the bid: a limit entry waits on the better side
    // of it, a stop entry on the worse.
    const double market = buy ? reference.ask : reference.bid;
    if (!price(market))
        return QString();
    const bool limitEntry = kind == Rate::LimitEntry;
    const bool above = rate > market;
    const bool below = rate < market;
    if (!(limitEntry == buy ? above : below))
        return QString();
    return tr("The %1 entry rate %2 is %3 the %4 %5: the order would fill at once.")
        .arg(limitEntry ? tr("limit") : tr("stop"), text(rate), above ? tr("above") : tr("below"),
             buy ? tr("ask") : tr("bid"), text(market));
}

bool confirmed(QWidget *parent, const QStringList &problems)
{
    if (problems.isEmpty())
        return true;
    const QString text = problems.join(QLatin1Char('\n')) + QLatin1Char(' ') + tr("Send anyway?");
    const QString title = tr("Wrong Side of the Market");
    if (const std::shared_ptr<Answerer> answerer = installed())
        return answerer->ask(parent, title, text);
    MessageBoxAnswerer box;
    return box.ask(parent, title, text);
}

bool confirmed(QWidget *parent, const QVector<Outgoing> &rates, const QLocale &locale)
{
    QStringList problems;
    for (const Outgoing &outgoing : rates) {
        const QString why = problem(outgoing.kind, outgoing.buy, outgoing.rate, outgoing.reference, outgoing.digits,
                                    locale);
        if (!why.isEmpty())
            problems << (outgoing.subject.isEmpty() ? why : QStringLiteral("%1: %2").arg(outgoing.subject, why));
    }
    return confirmed(parent, problems);
}

} // namespace wrongside
