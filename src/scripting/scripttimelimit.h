#pragma once

// Scripts run on the GUI thread, and a script that never returns would freeze the program with
// no way out; when that happens while the program starts (reading the names of installed
// studies), it would freeze on every start. A time limit interrupts such a script: while a
// ScriptTimeLimit lives, the engine is interrupted once the limit has passed, and the script
// ends with an error value instead of hanging.

#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// The limit of every run of user code (console, sheet, formula editor), in milliseconds:
// "scripting/timeLimitSeconds" of "config.ini", 5 s when missing or not a positive number.
int scriptRunTimeLimitMs();

class ScriptTimeLimit
{
public:
    ScriptTimeLimit(QJSEngine *engine, int milliseconds);
    ~ScriptTimeLimit();

    ScriptTimeLimit(const ScriptTimeLimit &) = delete;
    ScriptTimeLimit &operator=(const ScriptTimeLimit &) = delete;

    // True once the limit has passed and the script was interrupted.
    bool expired() const;

private:
    QJSEngine *m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_watch;
};
