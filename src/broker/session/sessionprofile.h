/*
 * Holds the login fields of a session as observable string properties. Each setter hands its
 * field, the new value and the matching change signal to one private template-free helper, which
 * compares, stores and then notifies. Text is kept exactly as given: nothing here validates,
 * trims, encrypts or decrypts it.
 */
#pragma once

// The login profile of the broker session. The password is the stored (encrypted) form; it is
// decrypted only for the moment of the library login.

#include <QObject>
#include <QString>

class SessionProfile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY connectionChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString subSessionId READ subSessionId WRITE setSubSessionId NOTIFY subSessionIdChanged)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY pinChanged)

public:
    explicit SessionProfile(QObject *parent = nullptr) : QObject(parent) {}

    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString connection() const { return m_connection; }
    QString host() const { return m_host; }
    QString subSessionId() const { return m_subSessionId; }
    QString pin() const { return m_pin; }

signals:
    // These signals share the signature void(QString) because assign() takes a pointer to a member
    // of that type; a signal with another parameter list would not compile there.
    void usernameChanged(QString username);
    void passwordChanged(QString password);
    void connectionChanged(QString connection);
    void hostChanged(QString host);
    void subSessionIdChanged(QString subSessionId);
    void pinChanged(QString pin);

public slots:
    void setUsername(const QString &value) { assign(m_username, value, &SessionProfile::usernameChanged); }
    void setPassword(const QString &value) { assign(m_password, value, &SessionProfile::passwordChanged); }
    void setConnection(const QString &value) { assign(m_connection, value, &SessionProfile::connectionChanged); }
    void setHost(const QString &value) { assign(m_host, value, &SessionProfile::hostChanged); }
    void setSubSessionId(const QString &value) { assign(m_subSessionId, value, &SessionProfile::subSessionIdChanged); }
    void setPin(const QString &value) { assign(m_pin, value, &SessionProfile::pinChanged); }

private:
    // Only a real change is announced, so a dialog that writes back what it read stays quiet.
    void assign(QString &member, const QString &value, void (SessionProfile::*changed)(QString))
    {
        // The comparison is exact and case-sensitive, so "Demo" to "demo" is a change. A null and
        // an empty QString compare equal, so setting "" on a fresh profile emits nothing.
        if (member == value)
            return;
        // Stored before the signal, so a directly connected slot that calls the getter sees the
        // new value, and one that sets the same value again stops at the comparison above instead
        // of recursing.
        member = value;
        emit(this->*changed)(value);
    }

    QString m_username;
    QString m_password;
    QString m_connection;
    QString m_host;
    QString m_subSessionId;
    QString m_pin;
};
