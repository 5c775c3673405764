/*
 * Switches a password field between typed text and a remembered password by swapping its
 * placeholder, with the typed text taking precedence.
 */
#include "trading_gui/passwordlineedit.h"

#include <QEvent>

PasswordLineEdit::PasswordLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    m_usingSavedPassword = tr("Using saved password");
}

void PasswordLineEdit::setSavedPassword(const QString &password)
{
    clear();
    m_savedPassword = password;
    m_hasSavedPassword = !password.isEmpty();
    if (password.isEmpty()) {
        if (m_placeholderSwapped)
            setPlaceholderText(m_previousPlaceholder);
        m_placeholderSwapped = false;
    } else if (!m_placeholderSwapped) {
        // Taken only on the first swap: a second saved password in a row would otherwise store the
        // notice itself as the placeholder to restore.
        m_previousPlaceholder = placeholderText();
        m_placeholderSwapped = true;
        setPlaceholderText(m_usingSavedPassword);
    }
}

QString PasswordLineEdit::savedPassword() const
{
    if (m_hasSavedPassword && text().isEmpty())
        return m_savedPassword;
    return QString();
}

void PasswordLineEdit::changeEvent(QEvent *event)
{
    // The notice is cached at construction, so it is translated again here, and shown only while
    // it stands in the placeholder.
    if (event->type() == QEvent::LanguageChange) {
        m_usingSavedPassword = tr("Using saved password");
        if (m_placeholderSwapped)
            setPlaceholderText(m_usingSavedPassword);
    }
    QLineEdit::changeEvent(event);
}
