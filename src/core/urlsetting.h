#pragma once

#include <QString>
#include <QUrl>

class QSettings;

// An address read from the settings file: only an http(s) address with a host counts.
// Anything else, and an empty value, gives an empty URL - the service is not reached, the
// page is not opened (an arbitrary scheme could start any handler of the desktop).
QUrl httpUrlSetting(const QSettings &settings, const QString &key);

// The same for a websocket address: only ws(s) with a host counts.
QUrl webSocketUrlSetting(const QSettings &settings, const QString &key);
