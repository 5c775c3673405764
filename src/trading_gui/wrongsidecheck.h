#pragma once

// The one check of the rates a ticket or dialog sends against where the market (or the entry
// order's own rate) already stands: a stop or limit that the price has reached closes its
// trade at once, an entry rate that the price has reached fills at once (a rate exactly at
// the price counts as reached: the broker fills at equality). Such an order may still be
// sent, but only after the user answers a question that names the side and the price ("The
// stop 1.46000 is below the bid 1.47020: the trade would close at once. Send anyway?"), No
// being the default.
//
// Every command that sends such a rate asks here before it sends: the tickets and the entry,
// stop and limit dialogs (and so the chart drags, which go through them), the trade table's
// break even and pip moves, the basket and the mini ticket (their pegged pips, counted from the
// fill). The question goes through a seam: by default a message box over the asking window;
// tests install an answerer of their own.

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QLocale;
class QWidget;

namespace wrongside {

// StopPips and LimitPips are pegs: a signed distance in pips from the fill, up for a positive
// count whatever the side (a buy's stop sits at a negative one).
enum class Rate { Stop, Limit, LimitEntry, StopEntry, StopPips, LimitPips };

// Where a rate is compared: the market's bid and ask, or, for the stop and limit of an
// entry order, the rate the trade will open at (entryRate above 0).
struct Reference
{
    double bid = 0.0;
    double ask = 0.0;
    double entryRate = 0.0;
};

// Why the rate is on the wrong side (or at its reference), as one sentence; empty when it is
// not, or when the reference holds no price to compare with. buy is the side of the trade the
// stop or limit protects, or of the entry order.
QString problem(Rate kind, bool buy, double rate, const Reference &reference, int digits, const QLocale &locale);

// Asks whether to send all the same when there are problems; true without asking when there
// are none.
bool confirmed(QWidget *parent, const QStringList &problems);

// One rate a command is about to send, with what it is compared to; subject, when not empty,
// names the order among several (a basket's symbol).
struct Outgoing
{
    Rate kind = Rate::Stop;
    bool buy = true;
    double rate = 0.0;
    Reference reference;
    int digits = 0;
    QString subject;
};

// The gate of every command: one question about all the rates that lie on the wrong side,
// none when none does. true to send.
bool confirmed(QWidget *parent, const QVector<Outgoing> &rates, const QLocale &locale);

class Answerer
{
public:
    virtual ~Answerer() = default;
    // true to send; the text ends with the question.
    virtual bool ask(QWidget *parent, const QString &title, const QString &text) = 0;
};

// Installs the answerer the questions go to (null: the message box again).
void setAnswerer(std::shared_ptr<Answerer> answerer);

} // namespace wrongside
