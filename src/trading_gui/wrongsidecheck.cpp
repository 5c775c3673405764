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

// Where a rate lies against a reference. A rate at it counts as past it: a stop or limit at
// the price it closes at triggers at once, and so does an entry rate at the price it fills at.
// "At" holds within a millionth of the last digit shown, so that float noise of a rate made
// from pips neither makes nor breaks the question.
enum class Place { Below, At, Above };

Place placeOf(double rate, double reference, int decimals)
{
    const double tolerance = std::pow(10.0, -decimals) * 1e-6;
    if (std::abs(rate - reference) <= tolerance)
        return Place::At;
    return rate > reference ? Place::Above : Place::Below;
}

// The words of a place in the question: "above", "below" or "at".
QString placeText(Place place)
{
    switch (place) {
    case Place::Above:
        return tr("above");
    case Place::Below:
        return tr("below");
    case Place::At:
        break;
    }
    return tr("at");
}

// A rate that must lie above its reference (or below it, mustBeAbove false) and does not.
bool onWrongSide(Place place, bool mustBeAbove)
{
    return place == Place::At || (place == Place::Above) != mustBeAbove;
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
        const Place place = placeOf(rate, reference.entryRate, decimals);
        if (!onWrongSide(place, stop != buy))
            return QString();
        return tr("The %1 %2 is %3 the entry rate %4: the trade would close as soon as it opens.")
            .arg(name, text(rate), placeText(place), text(reference.entryRate));
    }

    if (kind == Rate::Stop || kind == Rate::Limit) {
        // A buy closes at the bid, a sell at the ask: a buy's stop must lie below the bid (break
        // even on a buy whose open rate the bid has come back to is the common case at it).
        const double market = buy ? reference.bid : reference.ask;
        if (!price(market))
            return QString();
        const Place place = placeOf(rate, market, decimals);
        if (!onWrongSide(place, stop != buy))
            return QString();
        return tr("The %1 %2 is %3 the %4 %5: the trade would close at once.")
            .arg(name, text(rate), placeText(place), buy ? tr("bid") : tr("ask"), text(market));
    }

    // A buy entry fills at the ask, a sell at the bid: a limit entry waits on the better side
    // of it, a stop entry on the worse.
    const double market = buy ? reference.ask : reference.bid;
    if (!price(market))
        return QString();
    const bool limitEntry = kind == Rate::LimitEntry;
    const Place place = placeOf(rate, market, decimals);
    if (!onWrongSide(place, limitEntry != buy))
        return QString();
    return tr("The %1 entry rate %2 is %3 the %4 %5: the order would fill at once.")
        .arg(limitEntry ? tr("limit") : tr("stop"), text(rate), placeText(place), buy ? tr("ask") : tr("bid"),
             text(market));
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
