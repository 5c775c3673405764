#pragma once

// The proxy tab of the options dialog: direct connection or a manual SOCKS v5 / HTTP proxy,
// with an optional user and password. It edits the group "proxy" of "config.ini" on the
// settings file object the dialog hands it, and only when the dialog says so. The password
// is kept in the credential cipher's stored form, never in clear.

#include <QString>
#include <QWidget>

#include <memory>

class QSettings;

namespace Ui {
class ConfigProxyWidget;
}

class ConfigProxyWidget : public QWidget
{
    Q_OBJECT

public:
    // "proxyProtocol" values of the protocol list.
    enum Protocol {
        Socks5 = 1,
        Http = 3,
    };

    explicit ConfigProxyWidget(QWidget *parent = nullptr, const QString &hostName = QString(), quint16 port = 0,
                               const QString &user = QString(), const QString &password = QString());
    ~ConfigProxyWidget() override;

public slots:
    void readSettings(QSettings &settings);
    // Writes all six keys. Returns false when the password could not be encrypted: its key is
    // then left as it was rather than written in clear or emptied.
    bool writeSettings(QSettings &settings);

private:
    std::unique_ptr<Ui::ConfigProxyWidget> m_ui;
};
