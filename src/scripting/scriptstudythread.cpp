#include "scripting/scriptstudythread.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QThread>

#include <set>

namespace {

// Both live as long as the process: a program that never destroys its application object
// leaves the study thread running into the exit, where it may still delete engines (and
// their links) after the static objects of this file would have been destroyed.
std::mutex &linksMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::set<ScriptStudyLink *> &links()
{
    static auto *all = new std::set<ScriptStudyLink *>;
    return *all;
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
