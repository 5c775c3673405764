/*
 * Decides from the Host header whether a request is meant for this server. The header is split
 * into name and port; the port must match first, then the name is tried as "localhost", as an
 * address and as the machine's own name. Names are compared as text and never looked up, so one
 * that merely resolves to this machine is refused.
 */
#include "platform/httpserver/hostcheck.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QString>

#include <algorithm>

#include "platform/httpserver/qhttprequest.h"

namespace httpserver {

bool isAcceptedHost(const QByteArray &host, quint16 port)
{
    QByteArray name = host.trimmed().toLower();
    QByteArray portText;
    bool hasPort = false;
    // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8080" gives "::1"
    // and "8080".
    if (name.startsWith('[')) {
        const int close = name.indexOf(']');
        if (close < 0)
            return false;
        const QByteArray rest = name.mid(close + 1);
        name = name.mid(1, close - 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            hasPort = true;
            portText = rest.mid(1);
        }
    } else if (name.count(':') > 1) {
        return false; // an IPv6 address must come in brackets
    } else if (name.contains(':')) {
        const int colon = name.indexOf(':');
        hasPort = true;
        portText = name.mid(colon + 1);
        name = name.left(colon);
    }
    if (hasPort) {
        bool ok = false;
        const uint given = portText.toUInt(&ok, 10);
        // The digit test is needed because toUInt alone also takes forms such as "+8080".
        if (!ok || portText.isEmpty() || !std::all_of(portText.cbegin(), portText.cend(), [](char c) { return c >= '0' && c <= '9'; }) || given != port)
            return false;
    } else if (port != 80) {
        return false;
    }
    // A closing dot marks a fully qualified name, so "localhost." equals "localhost".
    if (name.endsWith('.'))
        name.chop(1);
    if (name.isEmpty())
        return false;
    if (name == "localhost")
        return true;
    const QString text = QString::fromLatin1(name);
    QHostAddress address;
    if (address.setAddress(text))
        return address.isLoopback() || QNetworkInterface::allAddresses().contains(address);
    const QString machine = QHostInfo::localHostName().toLower();
    if (machine.isEmpty())
        return false;
    const QString domain = QHostInfo::localDomainName().toLower();
    return text == machine || (!domain.isEmpty() && text == machine + QLatin1Char('.') + domain);
}

bool isForThisServer(const QHttpRequest &request, quint16 port)
{
    return !request.headers().contains("host") || isAcceptedHost(request.header("host"), port);
}

} // namespace httpserver
