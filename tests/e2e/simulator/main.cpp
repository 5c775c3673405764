// The exchange simulator as a program of its own, for runs of the real program by hand or
// from a test in another process. It prints where it listens (and the settings that point
// the program there) on standard output, one "key=value" a line, then "ready", and runs
// until SIGTERM/SIGINT.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "e2e/simulator/exchangesimulator.h"
#include "support/loopbackwebsocketserver.h"

namespace {

// Global because a signal handler is passed nothing but the signal number. The handler writes to
// end 1 and the notifier in main watches end 0; both stay -1 until socketpair fills them.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the byte.
    (void)!::write(g_signalPipe[1], &byte, 1);
}

} // namespace

// Returns 2 for arguments it can't use and 1 when listening, writing the settings or making the
// signal socket fails. Otherwise the status is the event loop's, 0 after a signal.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated exchange services on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the price walks."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption tick(QStringLiteral("tick-ms"), QStringLiteral("Milliseconds between live trades (0: none)."),
                                  QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption catalogue(QStringLiteral("catalogue"), QStringLiteral("Symbol catalogue file to serve."), QStringLiteral("file"));
    const QCommandLineOption writeConfig(QStringLiteral("write-config"),
                                         QStringLiteral("Write the endpoint settings into this config.ini."), QStringLiteral("file"));
    const QCommandLineOption slow(QStringLiteral("slow-ms"), QStringLiteral("Delay every REST answer."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption portBase(QStringLiteral("port-base"),
                                      QStringLiteral("Fixed ports: HTTP on this one, the websockets on the next ones "
                                                     "(one per feed, in the order printed). 0: any free ports."),
                                      QStringLiteral("port"), QStringLiteral("0"));
    parser.addOptions({seed, tick, catalogue, writeConfig, slow, portBase});
    parser.process(app);

    simulator::Options options;
    bool ok = true;
    // A text with a minus sign fails this unsigned conversion, so the seed needs no range check,
    // while the signed tick below does.
    options.seed = parser.value(seed).toULongLong(&ok);
    bool tickOk = true;
    options.tickMs = parser.value(tick).toInt(&tickOk);
    if (!ok || !tickOk || options.tickMs < 0) {
        QTextStream(stderr) << "orvane-simulator: --seed and --tick-ms take non-negative numbers\n";
        return 2;
    }
    options.catalogueFile = parser.value(catalogue);
    bool portOk = true;
    const uint port = parser.value(portBase).toUInt(&portOk);
    // The HTTP port is followed by one port per feed. With three feeds, 65532 would still fit, as
    // its last port is 65535, while 65533 would be refused.
    const uint lastPort = port + uint(simulator::ExchangeSimulator::feeds().size());
    if (!portOk || (port > 0 && (port < 1024 || lastPort > 65535))) {
        QTextStream(stderr) << "orvane-simulator: --port-base takes 0 or a port from 1024 leaving room for "
                            << simulator::ExchangeSimulator::feeds().size() << " more\n";
        return 2;
    }
    options.portBase = quint16(port);

    simulator::ExchangeSimulator exchange(options);
    // Checked before anything is written or printed, so that no config or reader is handed the
    // address of a server that isn't there.
    if (!exchange.isListening()) {
        QTextStream(stderr) << "orvane-simulator: cannot listen on 127.0.0.1"
                            << (options.portBase > 0 ? " (a port of --port-base is taken)" : "") << "\n";
        return 1;
    }
    // Text that is no number reads as 0 and a negative one is raised to 0, so either means no
    // delay rather than an exit.
    exchange.setSlowness(qMax(0, parser.value(slow).toInt()));
    if (parser.isSet(writeConfig) && !exchange.writeSettings(parser.value(writeConfig))) {
        QTextStream(stderr) << "orvane-simulator: cannot write " << parser.value(writeConfig) << "\n";
        return 1;
    }

    // Must come before the handlers are installed, or an early signal would write to descriptor -1
    // and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    // The byte is never read back: the first activation quits the loop, which is all it is for.
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // Installed before "ready" is printed, so a test may send SIGTERM as soon as it reads that
    // line. A signal arriving before exec() leaves its byte waiting in the socket, and the
    // notifier fires once the loop runs.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    QTextStream out(stdout);
    out << "control=" << exchange.httpUrl(QStringLiteral("/control/state")).toString() << "\n";
    for (const QString &feed : simulator::ExchangeSimulator::feeds())
        out << "websocket/" << feed << "=" << exchange.webSocketUrl(feed).toString() << "\n";
    for (const auto &key : exchange.settings())
        out << key.first << "=" << key.second << "\n";
    out << "ready\n";
    // Without this the lines could sit in the buffer while exec() blocks, and a process waiting
    // for "ready" would hang.
    out.flush();
    return app.exec();
}
