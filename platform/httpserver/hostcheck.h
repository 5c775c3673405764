#pragma once

// Which name a request to one of our loopback servers may carry in its Host header. Every
// server here listens for programs on this machine (the web API, the demo broker's control),
// and a web page whose name was made to resolve to this machine would otherwise reach them
// from the user's browser; the browser always sends the page's own name, so the name is what
// tells them apart.

#include <QByteArray>

class QHttpRequest;

namespace httpserver {

// Whether a Host header names this server: a loopback address, "localhost", this machine's
// name or one of its addresses, with the server's port (no port means 80).
bool isAcceptedHost(const QByteArray &host, quint16 port);

// Whether a request may be served on its Host header: one without the header comes from a
// plain tool (a browser always names the host) and is served; one with it only when the
// header is accepted.
bool isForThisServer(const QHttpRequest &request, quint16 port);

} // namespace httpserver
