#include "scripting/scriptstudythread.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QThread>

#include <set>

namespace {

std::mutex &linksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<ScriptStudyLink *> &links()
{
    static std::set<ScriptStudyLink *> all;
    return all;
}

QThread *g_thread = nullptr;

void stopStudyThread()
{
    if (!g_thread)
        return;
    ScriptStudyLink::interruptAll();
    g_thread->quit();
    g_thread->wait();
    delete g_thread;
    g_thread = nullptr;
}

} // namespace

QThread *scriptStudyThread()
{
    if (!g_thread) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("Script studies"));
        g_thread->start();
        // Runs in the application object's destructor, after the windows and their studies.
        qAddPostRoutine(stopStudyThread);
    }
    return g_thread;
}

ScriptStudyLink::ScriptStudyLink()
{
    std::lock_guard<std::mutex> lock(linksMutex());
    links().insert(this);
}

ScriptStudyLink::~ScriptStudyLink()
{
    std::lock_guard<std::mutex> lock(linksMutex());
    links().erase(this);
}

void ScriptStudyLink::setEngine(QJSEngine *engine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_engine = engine;
}

void ScriptStudyLink::cancel()
{
    m_cancelled = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_engine)
        m_engine->setInterrupted(true);
}

void ScriptStudyLink::interruptAll()
{
    std::lock_guard<std::mutex> lock(linksMutex());
    for (ScriptStudyLink *link : links())
        link->cancel();
}
