#pragma once

// A LineEdit that completes the broker's instruments. The completer is attached only once the
// broker session has its tables, and again after each login, because the offers it completes
// from are rebuilt then.

#include <QCompleter>
#include <QPointer>

#include "widgets/lineedit.h"

class ITradingSession;

class SymbolLineEdit : public LineEdit
{
    Q_OBJECT

public:
    explicit SymbolLineEdit(QWidget *parent = nullptr);

    // The session is not owned.
    void setSession(ITradingSession *session);
    QCompleter *symbolCompleter() const { return m_completer; }

private slots:
    void tablesLoaded();

private:
    QPointer<ITradingSession> m_session;
    // Guarded: the line edit may drop a completer that is taken off it.
    QPointer<QCompleter> m_completer;
};
