// The study host with the script engine's own faults at a script's call. The engine's real
// faults (C++ recursion with no depth check, allocations thrown out of it, built-in calls the
// limit cannot cut short) are closed one by one as they are found, so a test that needs a
// script to crash or hold its host cannot rely on any of them staying open. Here a study calls
// Fault.crash(), Fault.exhaust() or Fault.hold() and the host fails as those faults made it
// fail: a segmentation fault, an abort on an allocation, a native call that never returns and
// ignores the program's interrupt. Fault.abort() fails as a broken assertion does, and
// Fault.complain(text) writes a line on the host's error output, as a library's warning does.
// Everything else is the real host.

#include <QJSEngine>
#include <QObject>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "scripting/studyhost/studyhostserver.h"

namespace {

class Fault : public QObject
{
    Q_OBJECT

public:
    // The default action, whatever handler a sanitizer put there: the process ends as a crash
    // of the engine ends it, on signal 11.
    Q_INVOKABLE void crash()
    {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    Q_INVOKABLE void exhaust() { throw std::bad_alloc(); }
    Q_INVOKABLE void abort() { std::abort(); }
    Q_INVOKABLE void complain(const QString &text)
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
    }
    Q_INVOKABLE void hold()
    {
        for (;;)
            ::pause();
    }
};

} // namespace

int main(int argc, char **argv)
{
    return runStudyHost(argc, argv, [](QJSEngine *engine) {
        engine->globalObject().setProperty(QStringLiteral("Fault"), engine->newQObject(new Fault));
    });
}

#include "faultystudyhost_main.moc"
