#pragma once

// A channel feed whose one websocket client speaks the same subscription words for every
// exchange and whose own candle downloader reads from that client, with Cryptowatch as the
// other history source. The template only forwards; what an event means for a price or a
// quote stays with each exchange's handler. It carries no Q_OBJECT of its own (moc cannot
// read a template), so the exchange's class gives the meta-object.

#include "exchanges/adapters/common/channelpricehistoryhandler.h"
#include "exchanges/adapters/common/gemcandledownloader.h"
#include "exchanges/clients/cryptowatch/cryptowatchqt.h"

namespace cxdata {

template <class Socket, class Downloader>
class SocketChannelPriceHistoryHandler : public ChannelPriceHistoryHandler
{
public:
    // dataFeed names the exchange's own history source in the catalogue; requestIdPrefix keeps
    // the request ids of one feed apart from another's in the logs.
    SocketChannelPriceHistoryHandler(QSharedPointer<kestal::Log> log, const QString &feedName,
        QSharedPointer<ISymbolRecordProvider> symbolRecordProvider, QLatin1String dataFeed, QString requestIdPrefix,
        QObject *parent)
        : ChannelPriceHistoryHandler(std::move(log), feedName, std::move(symbolRecordProvider), parent),
          m_socket(new Socket(this)),
          m_cryptowatch(new cwch::CryptowatchQt(this)),
          m_dataFeed(dataFeed),
          m_requestIdPrefix(std::move(requestIdPrefix))
    {
    }

    // Owned by the handler; the start-up wiring sets their addresses from the settings.
    Socket *socket() const { return m_socket; }
    cwch::CryptowatchQt *cryptowatch() const { return m_cryptowatch; }

protected:
    void subscribeTradesChannel(const QString &symbol) override { m_socket->subscribeTrades(symbol); }
    void unsubscribeTradesChannel(const QString &symbol) override { m_socket->unsubscribeTrades(symbol); }
    void subscribeTickerChannel(const QString &symbol) override { m_socket->subscribeTicker(symbol); }
    void unsubscribeTickerChannel(const QString &symbol) override { m_socket->unsubscribeTicker(symbol); }
    int connectionState() const override { return int(m_socket->connectionState()); }

    AbstractCandleDownloader *createDownloader(const SymbolHistorySource &source,
                                               const PriceHistoryRequest &request) override
    {
        if (source.dataFeed == m_dataFeed)
            return new Downloader(log(), m_socket, request, this);
        if (source.dataFeed == QLatin1String("CRYPTOWATCH"))
            return new gemq::GemCandleDownloader(m_cryptowatch, source.exchange, source.symbol, request, this);
        return nullptr;
    }

    QString nextRequestId() override { return m_requestIdPrefix + QString::number(++m_requestCounter); }

private:
    Socket *m_socket;
    cwch::CryptowatchQt *m_cryptowatch;
    QLatin1String m_dataFeed;
    QString m_requestIdPrefix;
    quint64 m_requestCounter = 0;
};

} // namespace cxdata
