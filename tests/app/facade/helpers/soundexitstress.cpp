// Runs the program's exit path with notification sounds in flight a few hundred times while
// every core is kept busy, and counts the runs that do not end. Not a CTest test: it takes
// minutes and its point is the count over many runs.
//
//   soundexit_stress [runs] [--busy threads] [--qt-sound-effect]
//
// The busy threads default to one per core; on a machine already loaded by other work fewer
// keep the load without starving it.
// Each run is a child process: it plays the sound through the application facade a few
// times, waits a random few milliseconds (so the exit meets the sounds at every stage:
// loading, playing, done) and returns from main, which destroys the application object and
// the players with it. A child that has not ended after ten seconds counts as a hang and is
// killed. With --qt-sound-effect the child plays through Qt's sound effect class, children of
// the application object, as the program once did, for comparison.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/facade/appcore.h"
#include "support/wavefile.h"

namespace {

constexpr int kChildTimeoutMs = 10000;
constexpr int kSoundsPerRun = 3;

int runChild(int argc, char **argv, const QString &share, bool qtSoundEffect, int lingerMs)
{
    QCoreApplication application(argc, argv);
    if (qtSoundEffect) {
        for (int i = 0; i < kSoundsPerRun; ++i) {
            auto *effect = new QSoundEffect(&application);
            effect->setSource(QUrl::fromLocalFile(share + QStringLiteral("/sounds/alert.wav")));
            effect->play();
        }
    } else {
        AppCore::setSharePath(share);
        AppCore::setNotificationsEnabled(true);
        for (int i = 0; i < kSoundsPerRun; ++i)
            AppCore::playSound(QStringLiteral("alert.wav"));
    }
    QTimer::singleShot(lingerMs, &application, &QCoreApplication::quit);
    return application.exec();
}

// Keeps one core busy until told to stop.
class Spinner : public QThread
{
public:
    explicit Spinner(std::atomic<bool> *stop) : m_stop(stop) {}

protected:
    void run() override
    {
        volatile quint64 sink = 0;
        while (!m_stop->load(std::memory_order_relaxed))
            sink = sink + 1;
    }

private:
    std::atomic<bool> *m_stop;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "qt") == 0, atoi(argv[4]));

    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool qtSoundEffect = arguments.contains(QStringLiteral("--qt-sound-effect"));
    int runs = 300;
    int busy = QThread::idealThreadCount();
    for (int i = 1; i < arguments.size(); ++i) {
        bool ok = false;
        if (arguments.at(i) == QLatin1String("--busy") && i + 1 < arguments.size()) {
            const int number = arguments.at(++i).toInt(&ok);
            if (ok && number >= 0)
                busy = number;
            continue;
        }
        const int number = arguments.at(i).toInt(&ok);
        if (ok && number > 0)
            runs = number;
    }

    QTemporaryDir share;
    if (!share.isValid() || !QDir(share.path()).mkpath(QStringLiteral("sounds")))
        return 2;
    QFile wave(share.path() + QStringLiteral("/sounds/alert.wav"));
    if (!wave.open(QIODevice::WriteOnly) || wave.write(testWave(1, 1, 16, 800)) < 0)
        return 2;
    wave.close();

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Spinner>> spinners;
    for (int i = 0; i < busy; ++i) {
        spinners.push_back(std::make_unique<Spinner>(&stop));
        spinners.back()->start(QThread::LowPriority);
    }

    int hangs = 0;
    int failures = 0;
    qint64 slowest = 0;
    for (int run = 0; run < runs; ++run) {
        const int lingerMs = QRandomGenerator::global()->bounded(0, 40);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(application.applicationFilePath(),
                    {QStringLiteral("--child"), share.path(), qtSoundEffect ? QStringLiteral("qt") : QStringLiteral("own"),
                     QString::number(lingerMs)});
        if (!child.waitForFinished(kChildTimeoutMs)) {
            ++hangs;
            child.kill();
            child.waitForFinished(1000);
            std::printf("run %d: no exit after %d ms\n", run + 1, kChildTimeoutMs);
        } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            ++failures;
            std::printf("run %d: ended with status %d, code %d\n", run + 1, int(child.exitStatus()), child.exitCode());
        }
        slowest = qMax(slowest, timer.elapsed() - lingerMs);
        std::fflush(stdout);
    }

    stop = true;
    for (auto &spinner : spinners)
        spinner->wait();
    std::printf("%s: %d runs under load on %d busy threads, %d hangs, %d failures, slowest exit %lld ms\n",
                qtSoundEffect ? "Qt sound effect" : "SoundEffects", runs, int(spinners.size()), hangs, failures,
                static_cast<long long>(slowest));
    return hangs == 0 && failures == 0 ? 0 : 1;
}
