#pragma once

// Decodes a Cryptowatch OHLC answer on the global thread pool into candles per period.
// Rows that are not candles (wrong types, a zero close, prices outside their own low-high
// range) are dropped and counted; a body that is not an OHLC answer gives no candles and an
// error text, so that a garbled answer is never taken for an empty market.

#include <QByteArray>
#include <QFutureWatcher>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

namespace cwch {

struct OhlcCandle
{
    qint64 closeTime = 0; // whole seconds since the epoch (UTC)
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    // The seventh entry, the volume in the quote currency, when the row has it as a number.
    bool hasQuoteVolume = false;
    double quoteVolume = 0.0;
};

// Period in seconds to that period's candles, in the order received.
using OhlcParsedResult = QMap<int, QVector<OhlcCandle>>;

// Everything one decode found out.
struct OhlcParseOutcome
{
    OhlcParsedResult candles;
    QString error;        // empty when the body was an OHLC answer
    int droppedRows = 0;  // rows of the answer that were not usable candles
};

class OhlcParserTask : public QObject
{
    Q_OBJECT

public:
    explicit OhlcParserTask(QObject *parent = nullptr);
    ~OhlcParserTask() override;

    // Keeps the body and decodes a copy of it on the global thread pool; finished() follows
    // once, on this object's thread.
    void startParsing(const QByteArray &body);

    QByteArray body() const { return m_body; }
    bool isFinished() const { return m_finished; }

    // The decode's results; each waits for a decode that is still running, and is empty
    // before the first startParsing().
    OhlcParsedResult result() const;
    QString errorString() const;
    int droppedRowCount() const;

    // The decode itself; runs on any thread and touches nothing but its argument.
    static OhlcParseOutcome parse(const QByteArray &body);

signals:
    void finished();

private slots:
    void setFinished();

private:
    OhlcParseOutcome outcome() const;

    QFutureWatcher<OhlcParseOutcome> m_watcher;
    QByteArray m_body;
    bool m_finished = false;
};

} // namespace cwch

Q_DECLARE_METATYPE(cwch::OhlcCandle)
