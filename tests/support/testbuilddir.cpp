// QFINDTESTDATA resolves a test's data beside its source through the folder the compiler ran
// in. That folder is read here when the test runs instead of being compiled into every test,
// so that the objects are the same in every clone and the compiler cache serves them all.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace testsupport {

namespace {

// CTest tells the folder (ORVANE_TEST_BUILD_DIR); a test started by hand finds it as the
// nearest folder above its executable that holds the build's CMakeCache.txt.
QByteArray findBuildDir()
{
    const QByteArray told = qgetenv("ORVANE_TEST_BUILD_DIR");
    if (!told.isEmpty())
        return told;
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return QFile::encodeName(dir.absolutePath());
    } while (dir.cdUp());
    return QByteArray(".");
}

} // namespace

const char *buildDir()
{
    static const QByteArray dir = findBuildDir();
    return dir.constData();
}

} // namespace testsupport
