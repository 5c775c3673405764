#pragma once

// One run of the real program against the exchange simulator on a display of its own: the
// program and the desktop tools, the simulator, a fresh home folder whose settings point at
// it, a scratch folder for the pictures, the display and the program's process. The screen
// tests hold one and watch the program through it.

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <memory>

#include "e2e/programprocess.h"
#include "e2e/screenreading.h"
#include "e2e/simulator/exchangesimulator.h"

namespace e2e {

class SimulatedDesktop
{
public:
    enum class Readiness { Ready, ToolMissing, Failed };

    // Everything before the program starts: the program from ORVANE_PROGRAM, the tools,
    // the simulator with options and the catalogue from ORVANE_SYMBOL_CATALOGUE, the
    // folders and the display. Anything but Ready leaves the reason in why: a missing
    // desktop tool is for the test to skip, the rest are faults.
    Readiness prepare(simulator::Options options, bool withXdotool, QString *why)
    {
        m_program = qEnvironmentVariable("ORVANE_PROGRAM");
        options.catalogueFile = qEnvironmentVariable("ORVANE_SYMBOL_CATALOGUE");
        if (!QFileInfo(m_program).isExecutable()) {
            *why = QStringLiteral("no program at \"%1\"").arg(m_program);
            return Readiness::Failed;
        }
        if (!QFileInfo::exists(options.catalogueFile)) {
            *why = QStringLiteral("no symbol catalogue at \"%1\"").arg(options.catalogueFile);
            return Readiness::Failed;
        }
        const DesktopTools tools = findDesktopTools(withXdotool);
        if (!tools.missing.isEmpty()) {
            *why = tools.missing;
            return Readiness::ToolMissing;
        }
        m_import = tools.import;
        m_xdotool = tools.xdotool;

        m_exchange = std::make_unique<simulator::ExchangeSimulator>(options);
        if (!m_exchange->isListening()) {
            *why = QStringLiteral("the simulator does not listen");
            return Readiness::Failed;
        }
        if (!makeSimulatedHome(*m_exchange, &m_home, &m_scratch)) {
            *why = QStringLiteral("no home or scratch folder");
            return Readiness::Failed;
        }
        if (!startDisplay(m_display, &m_displayName)) {
            *why = QStringLiteral("Xvfb did not start");
            return Readiness::Failed;
        }
        return Readiness::Ready;
    }

    // The program on the display (again, after it ended); false with why when it did not start.
    bool startProgram(QString *why)
    {
        m_orvane.process = std::make_unique<QProcess>();
        if (startOnDisplay(m_orvane, m_program, m_home->path(), m_displayName))
            return true;
        *why = m_orvane.process->errorString();
        return false;
    }

    // Ends the program and the display, as a test's clean-up does whatever happened.
    void stop()
    {
        if (m_orvane.isRunning())
            m_orvane.terminate(10000);
        if (m_display.isRunning())
            m_display.terminate(5000);
    }

    simulator::ExchangeSimulator &exchange() const { return *m_exchange; }
    Child &program() { return m_orvane; }
    QString homePath() const { return m_home->path(); }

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

    QString findWindow(const QString &name, int timeoutMs) const
    {
        return e2e::findWindow(m_xdotool, m_displayName, name, timeoutMs);
    }

    // Waits until the screen shows the three first-start charts, each with bars, or the
    // program ends. On failure the last picture goes to the screenshot folder under
    // failedPicture and why says which pane lacks bars.
    bool waitForChartsWithBars(int timeoutMs, const QString &failedPicture, QVector<QRect> *tiles, QString *why)
    {
        QStringList reasons;
        const bool loaded = QTest::qWaitFor([&] {
            if (!m_orvane.isRunning())
                return true;
            const QImage shot = grab();
            *tiles = chartTiles(shot);
            if (tiles->size() != 3)
                return false;
            reasons = QStringList{QString(), QString(), QString()};
            bool all = true;
            for (int i = 0; i < 3; ++i)
                all = barsShown(shot, plotArea(tiles->at(i)), &reasons[i]) && all;
            return all;
        }, timeoutMs);
        const bool shown = loaded && m_orvane.isRunning() && tiles->size() == 3;
        if (!shown) {
            keepPicture(m_last, failedPicture);
            if (!m_orvane.isRunning())
                *why = QStringLiteral("the program ended");
            else if (tiles->size() != 3)
                *why = QStringLiteral("the screen does not show the three first-start charts");
            else
                *why = reasons.join(QStringLiteral("; "));
        }
        return shown;
    }

private:
    QString m_program;
    QString m_import;
    QString m_xdotool;
    std::unique_ptr<simulator::ExchangeSimulator> m_exchange;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_scratch;
    Child m_display;
    Child m_orvane;
    QString m_displayName;
    QImage m_last;
};

// For a test's initTestCase: skips on a missing tool, fails on anything else.
#define E2E_PREPARE_DESKTOP(desktop, options, withXdotool)                                                   \
    do {                                                                                                     \
        QString why_;                                                                                        \
        const auto readiness_ = (desktop).prepare((options), (withXdotool), &why_);                           \
        if (readiness_ == e2e::SimulatedDesktop::Readiness::ToolMissing)                                     \
            QSKIP(qPrintable(why_));                                                                         \
        QVERIFY2(readiness_ == e2e::SimulatedDesktop::Readiness::Ready, qPrintable(why_));                   \
    } while (false)

} // namespace e2e
