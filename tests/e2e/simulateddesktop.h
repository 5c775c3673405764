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

#include "e2e/programdesktop.h"
#include "e2e/simulator/exchangesimulator.h"

namespace e2e {

class SimulatedDesktop : public ProgramDesktop
{
public:
    ~SimulatedDesktop() { killAll(); }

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
        const Readiness tools = findTools(withXdotool, why);
        if (tools != Readiness::Ready)
            return tools;

        m_exchange = std::make_unique<simulator::ExchangeSimulator>(options);
        if (!m_exchange->isListening()) {
            *why = QStringLiteral("the simulator does not listen");
            return Readiness::Failed;
        }
        if (!makeSimulatedHome(*m_exchange, &m_home, &m_scratch)) {
            *why = QStringLiteral("no home or scratch folder");
            return Readiness::Failed;
        }
        return startOwnDisplay(why);
    }

    // The program on the display (again, after it ended); false with why when it did not start.
    bool startProgram(QString *why)
    {
        m_orvane.process = std::make_unique<DiesWithTest>();
        m_errors.clear();
        if (startOnDisplay(m_orvane, m_program, m_home->path(), m_displayName, &m_errors))
            return true;
        *why = m_orvane.process->errorString();
        return false;
    }

    simulator::ExchangeSimulator &exchange() const { return *m_exchange; }
    // What the program wrote to its error output (its log's warnings) since it last started.
    QByteArray errorOutput() const { return m_errors; }
    QString homePath() const { return m_home->path(); }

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
        }, testsupport::scaledMs(timeoutMs));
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
    std::unique_ptr<simulator::ExchangeSimulator> m_exchange;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_errors;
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
