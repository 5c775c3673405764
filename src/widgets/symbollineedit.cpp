/*
 * Joins a completer over the session's offer model to the line edit. setSession() swaps the
 * session and runs tablesLoaded() at once when the tables are already there. Otherwise the
 * session's own signal runs it, each time it comes.
 */
#include "widgets/symbollineedit.h"

#include <QCompleter>

#include "marketdata/itradingsession.h"

namespace {
constexpr int kInstrumentColumn = 1;
}

SymbolLineEdit::SymbolLineEdit(QWidget *parent)
    : LineEdit(parent)
{
}

void SymbolLineEdit::setSession(ITradingSession *session)
{
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (!session)
        return;
    delete m_completer;
    m_completer = new QCompleter(session->offerModel(), this);
    if (session->isTablesLoaded())
        tablesLoaded();
    connect(session, &ITradingSession::tablesLoaded, this, &SymbolLineEdit::tablesLoaded);
}

void SymbolLineEdit::tablesLoaded()
{
    if (!m_session)
        return;
    // Null when the line edit has dropped the completer since; a new one is built over the current
    // offers.
    if (!m_completer)
        m_completer = new QCompleter(m_session->offerModel(), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCompletionColumn(kInstrumentColumn);
    m_completer->setCompletionRole(Qt::DisplayRole);
    setCompleter(m_completer);
}
