#pragma once

// Decodes one downloaded JSON body on the global thread pool, so that large candle and
// catalogue answers never stall the interface. The owner fills `body` (or, for a failed
// download, `hasError` and `errorText`), calls startParsing() and reads document() once
// finishedParsing() has arrived on the thread the parser lives on.
//
// A body that is not valid JSON gives a null document. The parse error is kept as well, so an
// owner can tell a truncated or garbled answer from an empty one instead of taking it for data.

#include <QByteArray>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QObject>
#include <QString>

class IexJsonDocumentParser : public QObject
{
    Q_OBJECT

public:
    struct ParseResult
    {
        QJsonDocument document;
        QJsonParseError error{};
    };

    explicit IexJsonDocumentParser(QObject *parent = nullptr);
    ~IexJsonDocumentParser() override;

    // Written by the owner before startParsing().
    QByteArray body;
    QString errorText;
    bool hasError = false;
    // Set once finished() went out; an owner may also set it and emit finished() itself.
    bool finishedEmitted = false;

    // The decoded document of the last startParsing(); waits for the decode when it is still
    // running. Null when the body was not valid JSON.
    QJsonDocument document() const;
    // The JSON parse error of the last decode (QJsonParseError::NoError for a valid body).
    // The download's own failure is `hasError`; this only tells about the body's syntax.
    QJsonParseError parseError() const;
    // True when the last decode rejected the body (an empty body included).
    bool hasParseError() const;
    // "<reason> at offset <n>" for a rejected body; empty otherwise.
    QString parseErrorString() const;

    // Runs on any thread; touches nothing but its argument.
    static ParseResult parse(const QByteArray &bytes);

public slots:
    // Decodes a copy of `body` on the global thread pool; finishedParsing() follows once, on
    // this object's thread. A later call replaces the decode that is still running.
    void startParsing();
    // Emits finished() the first time only.
    void setFinished();

signals:
    void finishedParsing();
    void finished();

private:
    ParseResult result() const;

    QFutureWatcher<ParseResult> m_watcher;
};
