#pragma once

// One request as the server received it: method, target and headers. The body is never
// kept; the web API reads only the target and a few headers.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QHttpRequest : public QObject
{
    Q_OBJECT

public:
    QHttpRequest(QByteArray method, QByteArray target, QHash<QByteArray, QByteArray> headers,
                 QObject *parent = nullptr);
    ~QHttpRequest() override;

    QByteArray method() const { return m_method; }
    // The request target as sent, path and query.
    QByteArray target() const { return m_target; }
    // The path of the target, without the query, as sent (not percent-decoded).
    QString path() const { return m_path; }
    // The target with its query.
    QUrl url() const { return m_url; }
    // A header's value; names compare without regard to letter case. Empty when absent.
    QByteArray header(const QByteArray &name) const;
    QHash<QByteArray, QByteArray> headers() const { return m_headers; }

private:
    QByteArray m_method;
    QByteArray m_target;
    QString m_path;
    QUrl m_url;
    QHash<QByteArray, QByteArray> m_headers; // names lower-cased
};
