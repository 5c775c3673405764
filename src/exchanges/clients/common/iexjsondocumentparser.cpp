#include "exchanges/clients/common/iexjsondocumentparser.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

IexJsonDocumentParser::IexJsonDocumentParser(QObject *parent) : QObject(parent)
{
    // A child, so that it follows the parser to another thread when an owner moves it.
    m_watcher.setParent(this);
    connect(&m_watcher, &QFutureWatcher<ParseResult>::finished, this,
            &IexJsonDocumentParser::finishedParsing);
}

// A decode still running works on its own copy of the body; nothing waits for it here.
IexJsonDocumentParser::~IexJsonDocumentParser() = default;

IexJsonDocumentParser::ParseResult IexJsonDocumentParser::parse(const QByteArray &bytes)
{
    ParseResult result;
    result.document = QJsonDocument::fromJson(bytes, &result.error);
    return result;
}

void IexJsonDocumentParser::startParsing()
{
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &IexJsonDocumentParser::parse,
                                          QByteArray(body)));
}

IexJsonDocumentParser::ParseResult IexJsonDocumentParser::result() const
{
    QFuture<ParseResult> future = m_watcher.future();
    future.waitForFinished();
    // Before the first startParsing() the watcher holds an empty future without a result.
    if (future.resultCount() < 1)
        return ParseResult();
    return future.result();
}

QJsonDocument IexJsonDocumentParser::document() const
{
    return result().document;
}

QJsonParseError IexJsonDocumentParser::parseError() const
{
    return result().error;
}

bool IexJsonDocumentParser::hasParseError() const
{
    return result().error.error != QJsonParseError::NoError;
}

QString IexJsonDocumentParser::parseErrorString() const
{
    const QJsonParseError error = result().error;
    if (error.error == QJsonParseError::NoError)
        return QString();
    return QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
}

void IexJsonDocumentParser::setFinished()
{
    if (finishedEmitted)
        return;
    finishedEmitted = true;
    emit finished();
}
