#pragma once

// The filter of every symbol search (the markets panel, the broker symbol lookup and the
// subscription lists): a row passes when its key column matches the filter expression either
// as shown or with the separators "/", "|", "_" and "-" taken out, so "eurusd" finds "EUR/USD"
// and "EUR/USD" finds itself. A second filter on the subscription status (column 16) keeps
// only subscribed offers ("T") when asked.

#include <QRegExp>
#include <QSortFilterProxyModel>

class OfferTableFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QRegExp filterSubscriptionStatus READ filterSubscriptionStatus WRITE setFilterSubscriptionStatus)

public:
    static constexpr int SubscriptionStatusColumn = 16;

    explicit OfferTableFilterProxyModel(QObject *parent = nullptr);

    QRegExp filterSubscriptionStatus() const { return m_subscriptionStatus; }
    void setSubscribedOnly(bool subscribedOnly);
    bool isSubscribedOnly() const;

public slots:
    void setFilterSubscriptionStatus(QRegExp arg);

signals:
    // Declared for property users; the setters do not emit it.
    void filterSubscriptionStatusChanged(QRegExp arg);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QRegExp m_separators;
    QRegExp m_subscriptionStatus;
};
