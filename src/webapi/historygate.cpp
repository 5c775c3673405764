#include "webapi/historygate.h"

#include <QTimer>

#include <algorithm>

#include "webapi/baseresponder.h"

namespace cxapi {
namespace web {

HistoryGate::HistoryGate(QObject *parent) : QObject(parent) {}

HistoryGate::~HistoryGate() = default;

void HistoryGate::setMaxInHand(int count)
{
    m_maxInHand = std::max(count, 1);
}

void HistoryGate::setMaxAtFeed(int count)
{
    m_maxAtFeed = std::max(count, 1);
    schedulePump();
}

int HistoryGate::atFeedCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.atFeed; }));
}

bool HistoryGate::admit(PriceHistoryResponder *responder, const cxdata::PriceHistoryRequest &request)
{
    if (m_entries.size() >= m_maxInHand) {
        const int victim = largestUnstarted(request.count, false);
        if (victim < 0) {
            refuse(responder);
            return false;
        }
        const QPointer<PriceHistoryResponder> displaced = m_entries.at(victim).responder;
        m_entries.remove(victim);
        if (displaced)
            refuse(displaced);
    }
    Entry entry;
    entry.key = responder;
    entry.responder = responder;
    entry.request = request;
    entry.arrival = ++m_arrivals;
    m_entries.append(entry);
    const QObject *key = responder;
    connect(responder, &PriceHistoryResponder::released, this, [this, key] { release(key); });
    connect(responder, &QObject::destroyed, this, [this](QObject *gone) { release(gone); });
    pump();
    return indexOf(key) >= 0;
}

int HistoryGate::largestUnstarted(int than, bool atFeedOnly) const
{
    int best = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        if ((atFeedOnly && !e.atFeed) || weight(e) <= than || !e.responder || e.responder->hasAnswerBegun())
            continue;
        if (best < 0 || weight(e) > weight(m_entries.at(best))
            || (weight(e) == weight(m_entries.at(best)) && e.arrival > m_entries.at(best).arrival))
            best = i;
    }
    return best;
}

int HistoryGate::smallestWaiting() const
{
    int best = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        if (e.atFeed)
            continue;
        if (best < 0 || weight(e) < weight(m_entries.at(best))
            || (weight(e) == weight(m_entries.at(best)) && e.arrival < m_entries.at(best).arrival))
            best = i;
    }
    return best;
}

int HistoryGate::indexOf(const QObject *key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key == key)
            return i;
    }
    return -1;
}

void HistoryGate::release(const QObject *key)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    const bool atFeed = m_entries.at(index).atFeed;
    m_entries.remove(index);
    // The next one starts on a later turn, outside the feed's or the response's signal that
    // ended this one.
    if (atFeed)
        schedulePump();
}

void HistoryGate::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpScheduled = false;
        pump();
    });
}

void HistoryGate::pump()
{
    for (;;) {
        const int next = smallestWaiting();
        if (next < 0)
            return;
        const QObject *nextKey = m_entries.at(next).key;
        if (atFeedCount() < m_maxAtFeed) {
            startAhead(nextKey);
            continue;
        }
        // Each exchange makes the requests at the feed smaller in sum, so this ends.
        const int victim = largestUnstarted(weight(m_entries.at(next)), true);
        if (victim < 0)
            return;
        m_entries[victim].atFeed = false;
        if (PriceHistoryResponder *withdrawn = m_entries.at(victim).responder)
            withdrawn->withdraw();
        startAhead(nextKey);
    }
}

void HistoryGate::startAhead(const QObject *key)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    const int size = weight(m_entries.at(index));
    if (!start(key))
        return;
    // A feed serves its requests in the order they came (GDAX's queue sends about two a
    // second), so the larger ones already there would still stand ahead of this one: those
    // that have not begun to answer are taken back and sent again behind it, in their order.
    QVector<QPair<quint64, const QObject *>> behind;
    for (const Entry &e : qAsConst(m_entries)) {
        if (e.atFeed && e.key != key && weight(e) > size && e.responder && !e.responder->hasAnswerBegun())
            behind.append({e.sent, e.key});
    }
    std::sort(behind.begin(), behind.end());
    for (const auto &entry : qAsConst(behind)) {
        const int i = indexOf(entry.second);
        if (i < 0)
            continue;
        if (PriceHistoryResponder *again = m_entries.at(i).responder)
            again->withdraw();
        start(entry.second);
    }
}

bool HistoryGate::start(const QObject *key)
{
    const int index = indexOf(key);
    if (index < 0)
        return false;
    Entry &entry = m_entries[index];
    const QPointer<PriceHistoryResponder> responder = entry.responder;
    if (!responder) {
        m_entries.remove(index);
        return false;
    }
    entry.atFeed = true;
    entry.sent = ++m_sends;
    const cxdata::PriceHistoryRequest request = entry.request;
    // A feed that does not take the request gets its error reply written, which ends the
    // response and so releases the entry.
    if (responder->start(request))
        return true;
    release(key);
    return false;
}

void HistoryGate::refuse(PriceHistoryResponder *responder)
{
    responder->refuse(
        QStringLiteral("Service Unavailable: %1 history requests are open, the most this server keeps").arg(m_maxInHand));
}

} // namespace web
} // namespace cxapi
