#pragma once

// What every run of a program of ours on a display of its own shares, whatever the program
// talks to: the desktop tools, a scratch folder for the pictures, the display (Xvfb) and the
// program's process, pictures of the screen and xdotool on it. SimulatedDesktop (the crypto
// program against the exchange simulator) and BrokerDesktop (the broker program against its
// demo broker) build on it.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "e2e/programprocess.h"
#include "e2e/screenreading.h"

namespace e2e {

class ProgramDesktop
{
public:
    enum class Readiness { Ready, ToolMissing, Failed };

    // Ends the program and the display, as a test's clean-up does whatever happened.
    void stop()
    {
        if (m_orvane.isRunning())
            m_orvane.terminate(10000);
        if (m_display.isRunning())
            m_display.terminate(5000);
    }

    Child &program() { return m_orvane; }

    // The whole screen, kept as the last picture; null when it could not be taken.
    QImage grab()
    {
        m_last = grabScreen(m_import, m_displayName, m_scratch->filePath(QStringLiteral("screen.png")));
        return m_last;
    }
    QImage lastPicture() const { return m_last; }

    bool xdotool(const QStringList &arguments, QString *output = nullptr) const
    {
        return runXdotool(m_xdotool, m_displayName, arguments, output);
    }

    // Presses the keys one after another, giving the program 300 ms after each (menus open
    // and settle); false at the first one the tool could not send.
    bool keys(const QStringList &sequence) const
    {
        for (const QString &key : sequence) {
            if (!xdotool({QStringLiteral("key"), key}))
                return false;
            QTest::qWait(300);
        }
        return true;
    }

    // The pointer to the bottom right of the display, away from every chart, and 300 ms for
    // the program to hear it.
    bool moveMouseAway() const
    {
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("1590"), QStringLiteral("890")}))
            return false;
        QTest::qWait(300);
        return true;
    }

    QString findWindow(const QString &name, int timeoutMs) const
    {
        return e2e::findWindow(m_xdotool, m_displayName, name, timeoutMs);
    }

protected:
    ProgramDesktop() = default;
    ~ProgramDesktop() = default;
    ProgramDesktop(const ProgramDesktop &) = delete;
    ProgramDesktop &operator=(const ProgramDesktop &) = delete;

    // For the destructor of a derived run: the program and the display end at once, before
    // what the run made for them (its home folder, its servers) goes.
    void killAll()
    {
        for (Child *child : {&m_orvane, &m_display}) {
            if (child->process->state() != QProcess::NotRunning) {
                child->process->kill();
                child->process->waitForFinished(5000);
            }
        }
    }

    // The desktop tools (xdotool when asked for); ToolMissing with the missing one in why.
    Readiness findTools(bool withXdotool, QString *why)
    {
        const DesktopTools tools = findDesktopTools(withXdotool);
        if (!tools.missing.isEmpty()) {
            *why = tools.missing;
            return Readiness::ToolMissing;
        }
        m_import = tools.import;
        m_xdotool = tools.xdotool;
        return Readiness::Ready;
    }

    // The display of the run, once the folders are made.
    Readiness startOwnDisplay(QString *why)
    {
        if (startDisplay(m_display, &m_displayName))
            return Readiness::Ready;
        *why = QStringLiteral("Xvfb did not start");
        return Readiness::Failed;
    }

    QString m_import;
    QString m_xdotool;
    std::unique_ptr<QTemporaryDir> m_scratch;
    Child m_display;
    Child m_orvane;
    QString m_displayName;
    QImage m_last;
};

} // namespace e2e
