// What every fuzz target shares: the Qt application object the parsers expect, and, in the
// ordinary build, a replay program that runs each file of a corpus through the target once.
// The replay program is what CTest runs, so a crash found once stays fixed.
//
// A target defines LLVMFuzzerTestOneInput and checks its promises with ORVANE_FUZZ_CHECK.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void createApplication()
{
    static int argc = 1;
    static char name[] = "orvane-fuzz";
    static char *argv[] = {name, nullptr};
    // Held by a static pointer for the life of the process: the leak checker sees it as
    // reachable, and it is never destroyed behind the back of Qt's own statics at exit.
#if ORVANE_FUZZ_GUI
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication *application = new QApplication(argc, argv);
#else
    static QCoreApplication *application = new QCoreApplication(argc, argv);
#endif
    Q_UNUSED(application)
    // The study host is found beside the programs; a fuzz target runs from the build's fuzz/.
    if (qEnvironmentVariableIsEmpty("ORVANE_STUDY_HOST"))
        qputenv("ORVANE_STUDY_HOST", QFile::encodeName(QCoreApplication::applicationDirPath()
                                                       + QStringLiteral("/../src/startup/program/orvane-studyhost")));
}

} // namespace

QString orvaneFuzzScratchFolder()
{
    static QTemporaryDir *folder = [] {
        auto *created = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvane-fuzz-XXXXXX"));
        std::atexit([] { delete folder; });
        return created;
    }();
    if (!folder->isValid())
        orvaneFuzzFail("scratch folder", __FILE__, __LINE__);
    return folder->path();
}

void orvaneFuzzFail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

#if ORVANE_FUZZ_LIBFUZZER

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    createApplication();
    return 0;
}

#else

namespace {

int replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return -1;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    return 1;
}

} // namespace

// Arguments are files or folders of files (a corpus); every file runs once, folders in name
// order. No input at all is an error: an empty corpus would pass without testing anything.
int main(int argc, char **argv)
{
    createApplication();
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        QStringList files;
        if (info.isDir()) {
            const QDir dir(info.filePath());
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                files.append(dir.filePath(name));
        } else {
            files.append(info.filePath());
        }
        for (const QString &file : qAsConst(files)) {
            const int result = replay(file);
            if (result < 0)
                return 1;
            runs += result;
        }
    }
    if (runs == 0) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::printf("%d inputs replayed\n", runs);
    return 0;
}

#endif
