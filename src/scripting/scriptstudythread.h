#pragma once

// The thread the engines of all script studies run on. One thread for all of them: a study's
// exec is short next to the time between ticks, one thread keeps the studies from competing
// with the GUI thread for the cores and with each other for memory (every engine has its own
// heap and collector), and it is one thing to stop at exit. A study that runs long delays the
// others on it, never the GUI thread, and no longer than the script time limit.
//
// The thread starts with the first study. When the application ends, every engine still
// running is interrupted and the thread is stopped; an interrupted script returns at once.
// Besides that, the GUI thread waits for it only while a study is made, for the file's top
// level (ScriptStudyEngine::loadAndWait); nothing on this thread ever waits for the GUI thread.

#include <atomic>
#include <memory>
#include <mutex>

class QJSEngine;
class QThread;

QThread *scriptStudyThread();

// What the pane and its engine share across the two threads: whether the pane is gone, and
// the engine to interrupt (setInterrupted is the engine's one call meant for other threads).
class ScriptStudyLink
{
public:
    ScriptStudyLink();
    ~ScriptStudyLink();

    ScriptStudyLink(const ScriptStudyLink &) = delete;
    ScriptStudyLink &operator=(const ScriptStudyLink &) = delete;

    // Study thread: the engine is made / about to be deleted.
    void setEngine(QJSEngine *engine);
    // Any thread: the pane no longer wants results; a run under way is interrupted.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    // Interrupts every engine of every live link (the application's end).
    static void interruptAll();

private:
    std::mutex m_mutex;
    QJSEngine *m_engine = nullptr;
    std::atomic<bool> m_cancelled{false};
};
