#pragma once

// The password field of the broker login: it can hold a remembered password without showing
// anything of it. The remembered password is kept in its stored (encrypted) form only; the
// field stays empty and says "Using saved password" until the user types another one.

#include <QLineEdit>

class PasswordLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);

    // Clears the text and keeps password (stored form); an empty one forgets the saved one.
    void setSavedPassword(const QString &password);
    // The saved password while one is held and nothing is typed; empty otherwise.
    QString savedPassword() const;
    bool hasSavedPassword() const { return m_hasSavedPassword; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_savedPassword;
    bool m_hasSavedPassword = false;
    QString m_previousPlaceholder;
    bool m_placeholderSwapped = false;
    QString m_usingSavedPassword;
};
