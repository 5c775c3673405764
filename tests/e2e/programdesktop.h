#pragma once

// What every run of a program of ours on a display of its own shares, whatever the program
// talks to: the desktop tools, a scratch folder for the pictures, the display (Xvfb) and the
// program's process, pictures of the screen and xdotool on it. SimulatedDesktop (the crypto
// program against the exchange simulator) and BrokerDesktop (the broker program against its
// demo broker) build on it.

#include <QImage>
#include <QPoint>
#include <QRect>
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

    // The program's windows that are on the screen now: its main window, its other windows
    // and every menu it shows (a menu is a window of its own while it is open).
    QStringList programWindows() const
    {
        QString ids;
        if (!m_orvane.isRunning()
            || !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         QString::number(m_orvane.process->processId())},
                        &ids))
            return {};
        return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits until the program shows a window that is not among before (a menu that opened);
    // false when none came.
    bool waitForNewWindow(const QStringList &before, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] {
            for (const QString &window : programWindows()) {
                if (!before.contains(window))
                    return true;
            }
            return false;
        }, testsupport::scaledMs(timeoutMs));
    }

    // Waits until none of windows is on the screen any more (the menus that were open); false
    // when one stayed.
    bool waitForWindowsGone(const QStringList &windows, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] {
            for (const QString &window : programWindows()) {
                if (windows.contains(window))
                    return false;
            }
            return true;
        }, testsupport::scaledMs(timeoutMs));
    }

    // Keys that open a menu (a menu bar's accelerator, "alt+d"), move in it and pick an entry
    // with the last one: the first waits until the menu is open, the last until the menus are
    // closed again, so that what follows (a click, a picture) meets the program as the entry
    // left it. A last key that only moves (an arrow) leaves the menu open for a later pick.
    // False when the menu did not open or did not close.
    bool menu(const QStringList &sequence) const
    {
        if (sequence.isEmpty())
            return false;
        const QStringList before = programWindows();
        if (!xdotool({QStringLiteral("key"), sequence.first()}) || !waitForNewWindow(before))
            return false;
        return pickInOpenMenu(before, sequence.mid(1));
    }

    // The context menu of the point (a right click there), then its entry picked with keys as
    // menu() does; false when no menu opened or it did not close.
    bool contextMenu(const QPoint &at, const QStringList &sequence) const
    {
        return clickAndPick(at, 3, sequence);
    }

    // The same for a left click that opens a list (a combo box's).
    bool listAt(const QPoint &at, const QStringList &sequence) const
    {
        return clickAndPick(at, 1, sequence);
    }

    // Waits until the screen stands still in area: two pictures in a row alike there (the
    // program drew what the last step changed). The last of them; null when the screen kept
    // changing.
    QImage steadyPicture(const QRect &area, int timeoutMs = 10000)
    {
        QImage last = grab();
        QImage steady;
        (void)QTest::qWaitFor([&] {
            const QImage shot = grab();
            if (!shot.isNull() && !last.isNull() && changedPixels(last, shot, area) == 0)
                steady = shot;
            last = shot;
            return !steady.isNull();
        }, testsupport::scaledMs(timeoutMs));
        return steady;
    }

protected:
    // A key that moves in a menu (to an entry, into a submenu or out of it) and picks nothing.
    static bool movesInMenu(const QString &key)
    {
        static const QStringList moves{QStringLiteral("Up"),   QStringLiteral("Down"),    QStringLiteral("Left"),
                                       QStringLiteral("Right"), QStringLiteral("Home"),   QStringLiteral("End"),
                                       QStringLiteral("Prior"), QStringLiteral("Next"),   QStringLiteral("Page_Up"),
                                       QStringLiteral("Page_Down")};
        return moves.contains(key);
    }

    // The keys after a menu opened (keys go to the open menu in order). When the last picks an
    // entry, the menus open then (the windows beyond before) must close; when it only moves
    // (the caller picks later), the menu stays open.
    bool pickInOpenMenu(const QStringList &before, const QStringList &sequence) const
    {
        for (const QString &key : sequence) {
            QStringList menus;
            if (&key == &sequence.constLast() && !movesInMenu(key)) {
                for (const QString &window : programWindows()) {
                    if (!before.contains(window))
                        menus << window;
                }
            }
            if (!xdotool({QStringLiteral("key"), key}))
                return false;
            if (!menus.isEmpty() && !waitForWindowsGone(menus))
                return false;
        }
        return true;
    }

    bool clickAndPick(const QPoint &at, int button, const QStringList &sequence) const
    {
        const QStringList before = programWindows();
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                      QString::number(at.y())})
            || !xdotool({QStringLiteral("click"), QString::number(button)}) || !waitForNewWindow(before))
            return false;
        return pickInOpenMenu(before, sequence);
    }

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
