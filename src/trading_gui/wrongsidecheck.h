#pragma once

// The one check of the rates a ticket or dialog sends against where the market (or the entry
// order's own rate) already stands: a stop or limit that the price has passed closes its
// trade at once, an entry rate that the price has passed fills at once. Such an order may
// still be sent, but only after the user answers a question that names the side and the
// price ("The stop 1.46000 is below the bid 1.47020: the trade would close at once. Send
// anyway?"), No being the default.
//
// The question goes through a seam: by default a message box over the asking window; tests
// install an answerer of their own.

#include <QString>
#include <QStringList>

#include <memory>

class QLocale;
class QWidget;

namespace wrongside {

enum class Rate { Stop, Limit, LimitEntry, StopEntry };

// Where a rate is compared: the market's bid and ask, or, for the stop and limit of an
// entry order, the rate the trade will open at (entryRate above 0).
struct Reference
{
    double bid = 0.0;
    double ask = 0.0;
    double entryRate = 0.0;
};

// Why the rate is on the wrong side, as one sentence; empty when it is not, or when the
// reference holds no price to compare with. buy is the side of the trade the stop or limit
// protects, or of the entry order.
QString problem(Rate kind, bool buy, double rate, const Reference &reference, int digits, const QLocale &locale);

// Asks whether to send all the same when there are problems; true without asking when there
// are none.
bool confirmed(QWidget *parent, const QStringList &problems);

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
