#include "broker/session/historicaloffer.h"

HistoricalOffer::HistoricalOffer(QObject *parent)
    : QObject(parent),
      m_snapshotTimeframes(corvexa::forexconnect::snapshotTimeframeTable()),
      m_communicatorTimeframes(corvexa::forexconnect::communicatorTimeframeTable())
{
    rebuildOfferedTimeframes();
}

void HistoricalOffer::rebuildOfferedTimeframes()
{
    m_offeredTimeframes = corvexa::forexconnect::offeredTimeframes();
}

HistoricalOffer::~HistoricalOffer() = default;

QStringList HistoricalOffer::timeFrames()
{
    return {QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("m5"),  QStringLiteral("m15"),
            QStringLiteral("m30"), QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"),
            QStringLiteral("H4"), QStringLiteral("H6"), QStringLiteral("H8"),  QStringLiteral("D1"),
            QStringLiteral("W1"), QStringLiteral("M1")};
}

void HistoricalOffer::requestDailyOpen(const QString &instrument)
{
    Q_UNUSED(instrument)
}
