#pragma once

// Stand-in: the broker's price-history service. Nothing binds to it yet beyond its identity and
// the time frames it offers.

#include <QObject>
#include <QStringList>

#include "broker/session/brokertimeframes.h"

class HistoricalOffer : public QObject
{
    Q_OBJECT

public:
    explicit HistoricalOffer(QObject *parent = nullptr);
    ~HistoricalOffer() override;

    // The interval codes the history service answers, shortest first.
    static QStringList timeFrames();

    // How codes the broker does not serve are asked, per path (filled by the constructor), and
    // the interval codes the broker path offers.
    const corvexa::forexconnect::TimeframeTable &snapshotTimeframes() const { return m_snapshotTimeframes; }
    const corvexa::forexconnect::TimeframeTable &communicatorTimeframes() const { return m_communicatorTimeframes; }
    QStringList offeredTimeframes() const { return m_offeredTimeframes; }
    void rebuildOfferedTimeframes();

public slots:
    // Asks for the current daily bar of an instrument; the open comes back through
    // dailyOpenUpdated. The daily request itself arrives with the broker's history path.
    void requestDailyOpen(const QString &instrument);

signals:
    // The daily open of an instrument; 0 when its daily request failed.
    void dailyOpenUpdated(QString instrument, double value);

private:
    corvexa::forexconnect::TimeframeTable m_snapshotTimeframes;
    corvexa::forexconnect::TimeframeTable m_communicatorTimeframes;
    QStringList m_offeredTimeframes;
};
