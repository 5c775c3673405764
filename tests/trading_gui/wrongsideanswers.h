#pragma once

// Answers the wrong-side question of the tickets and dialogs in place of the user: it keeps
// every question asked and gives the answer the test chose (No unless told), so no message
// box ever waits for a hand in a test. Installed for the life of the object.

#include <QString>
#include <QStringList>

#include <memory>

#include "trading_gui/wrongsidecheck.h"

class WrongSideAnswers
{
public:
    WrongSideAnswers() { wrongside::setAnswerer(m_answerer); }
    ~WrongSideAnswers() { wrongside::setAnswerer(nullptr); }
    WrongSideAnswers(const WrongSideAnswers &) = delete;
    WrongSideAnswers &operator=(const WrongSideAnswers &) = delete;

    void answer(bool send) { m_answerer->send = send; }
    // The questions asked since the last call.
    QStringList takeQuestions()
    {
        const QStringList asked = m_answerer->questions;
        m_answerer->questions.clear();
        return asked;
    }

private:
    struct Answerer : wrongside::Answerer
    {
        bool send = false;
        QStringList questions;
        bool ask(QWidget *, const QString &, const QString &text) override
        {
            questions << text;
            return send;
        }
    };
    std::shared_ptr<Answerer> m_answerer = std::make_shared<Answerer>();
};
