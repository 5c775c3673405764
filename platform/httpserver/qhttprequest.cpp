/*
 * Splits a request's target into path and URL at construction and looks headers up by lower-cased
 * name, so the given keys must already be lower-case.
 */
#include "platform/httpserver/qhttprequest.h"

QHttpRequest::QHttpRequest(QByteArray method, QByteArray target, QHash<QByteArray, QByteArray> headers,
                           QObject *parent)
    : QObject(parent), m_method(std::move(method)), m_target(std::move(target)),
      m_headers(std::move(headers))
{
    const int query = m_target.indexOf('?');
    const int fragment = m_target.indexOf('#');
    int end = m_target.size();
    // For "/a?b=1" query is 2, so the path is "/a".
    if (query >= 0)
        end = query;
    else if (fragment >= 0)
        end = fragment;
    m_path = QString::fromUtf8(m_target.left(end));
    m_url = QUrl::fromEncoded(m_target, QUrl::TolerantMode);
}

QHttpRequest::~QHttpRequest() = default;

QByteArray QHttpRequest::header(const QByteArray &name) const
{
    return m_headers.value(name.toLower());
}
