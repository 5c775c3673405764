#include "marketdata/abstractcandledownloader.h"

#include <QMetaObject>

namespace cxdata {

AbstractCandleDownloader::AbstractCandleDownloader(QObject *parent) : QObject(parent)
{
}

AbstractCandleDownloader::~AbstractCandleDownloader() = default;

bool AbstractCandleDownloader::reachesPresent(const QDateTime &lastDate, const QDateTime &now)
{
    if (lastDate.isNull() || !lastDate.isValid())
        return true;
    // A last date in the future gives a negative distance, which is "shorter" as well.
    return isShorterThanMinutes(lastDate.secsTo(now), 15);
}

QString AbstractCandleDownloader::sideErrorText(const QString &sourceName)
{
    return sourceName + QStringLiteral(" has support for Last history only");
}

void AbstractCandleDownloader::setError(int kind, const QString &text)
{
    m_errorKind = kind;
    m_errorText = text;
}

void AbstractCandleDownloader::emitFinishedOnce()
{
    if (m_finishedEmitted)
        return;
    m_finishedEmitted = true;
    emit finished();
}

void AbstractCandleDownloader::emitFinishedLater()
{
    // The guard is applied when the call runs, so an abort in between cannot make it twice.
    QMetaObject::invokeMethod(this, [this] { emitFinishedOnce(); }, Qt::QueuedConnection);
}

} // namespace cxdata
