/*
 * Lets the user tick offers for subscription and sends the ticks to the broker. Offers pass
 * through a text filter, then a table model that holds the pending ticks, then an adapter that
 * picks the displayed columns. applyChanges() turns the pending ticks into one request object,
 * which reports refusals and completion back through signals and then deletes itself.
 */
#include "broker/session/symbolsubscription.h"

#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "broker/session/offertablefilterproxymodel.h"
#include "broker/session/qforexconnect.h"
#include "broker/session/symbolsubscriptionrequest.h"
#include "broker/session/symbolsubscriptiontablemodel.h"
#include "broker/session/updatemarginrequirements.h"

namespace corvexa {
namespace forexconnect {

namespace {
constexpr int kInstrumentColumn = 1;
}

SymbolSubscription::AdapterProxyModel::AdapterProxyModel(QObject *parent)
    : InstrumentTypeAdapterModel({kInstrumentColumn, SymbolSubscriptionTableModel::SubscriptionStatusColumn,
                                  InstrumentTypeColumn},
                                 parent)
{
}

SymbolSubscription::SymbolSubscription(QForexConnect *session, QObject *parent)
    : cxgui::ISymbolSubscription(parent), m_session(session), m_tableModel(new SymbolSubscriptionTableModel(this)),
      m_filter(new OfferTableFilterProxyModel(this)), m_adapter(new AdapterProxyModel(this))
{
    m_filter->setSourceModel(session->sortedOfferModel());
    m_filter->setFilterKeyColumn(kInstrumentColumn);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The tick model sits above the filter and keys its ticks by offer id, not by row, so a tick
    // outlives a filter text that hides its row.
    m_tableModel->setSourceModel(m_filter);
    m_adapter->setSourceModel(m_tableModel);
}

SymbolSubscription::~SymbolSubscription() = default;

QAbstractItemModel *SymbolSubscription::model() const
{
    return m_adapter;
}

bool SymbolSubscription::hasChanges() const
{
    return m_tableModel->hasChanges();
}

void SymbolSubscription::setFilterString(const QString &text)
{
    m_filter->setFilterRegExp(text);
}

void SymbolSubscription::applyChanges()
{
    // Nothing to send still ends the wait of the caller, from the event loop as an answer would.
    if (!hasChanges() || !m_session->isTablesLoaded() || !m_session->isConnected()) {
        QTimer::singleShot(0, this, &SymbolSubscription::finished);
        return;
    }
    // The request has no parent; the deleteLater connected to its finished() is what frees it, so
    // every way through sendAll() has to end in that signal.
    auto *request = new SymbolSubscriptionRequest(m_session->client());
    QVariantList subscriptions;
    bool subscribes = false;
    const QHash<QByteArray, int> &pending = m_tableModel->pendingChanges();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // Anything but Checked is sent as "D". With offer 1 ticked and offer 7 unticked, the list
        // holds 1 with "T" and 7 with "D", and subscribes is true because of offer 1.
        const bool checked = it.value() == Qt::Checked;
        subscribes = subscribes || checked;
        subscriptions.append(QVariantMap{{QStringLiteral("offerId"), it.key()},
                                         {QStringLiteral("subscriptionStatus"), QByteArray(checked ? "T" : "D")}});
    }
    connect(request, &SymbolSubscriptionRequest::refused, this, &SymbolSubscription::applyFailed);
    connect(request, &SymbolSubscriptionRequest::finished, this, &SymbolSubscription::finished);
    connect(request, &SymbolSubscriptionRequest::finished, request, &QObject::deleteLater);
    request->sendAll(subscriptions);
    // Margins depend on the subscribed instruments: refresh them once all answers are in.
    if (subscribes)
        connect(request, &SymbolSubscriptionRequest::finished, this, &SymbolSubscription::updateMarginRequirements);
    // The pending changes stay: they agree with the broker once its offers table reports them.
}

void SymbolSubscription::updateMarginRequirements()
{
    UpdateMarginRequirements::start(m_session->client());
}

} // namespace forexconnect
} // namespace corvexa
