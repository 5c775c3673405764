#pragma once

// The test's own stop for script code that the code under test fails to stop: once the
// deadline has passed, the engine is interrupted, so such a fault fails the test (the code
// under test said nothing) instead of hanging the suite. Give it well more than the time
// limit under test; destroying it ends the watch and leaves the engine usable.

#include <QJSEngine>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class EngineDeadline
{
public:
    EngineDeadline(QJSEngine *engine, int milliseconds) : m_engine(engine)
    {
        m_watch = std::thread([this, milliseconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_finished; }))
                return;
            m_fired = true;
            m_engine->setInterrupted(true);
        });
    }
    ~EngineDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_watch.join();
        if (m_fired)
            m_engine->setInterrupted(false);
    }
    EngineDeadline(const EngineDeadline &) = delete;
    EngineDeadline &operator=(const EngineDeadline &) = delete;

    bool fired() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fired;
    }

private:
    QJSEngine *m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_watch;
};
