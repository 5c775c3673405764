/*
 * Builds the faulty study host's path from the build directory and publishes it through an
 * environment variable.
 */
#include "support/faultystudyhost.h"

#include <QFile>

namespace testsupport {

const char *buildDir(); // testbuilddir.cpp

QString faultyStudyHostPath()
{
    return QFile::decodeName(buildDir()) + QStringLiteral("/tests/support/faulty-studyhost");
}

void useFaultyStudyHost()
{
    qputenv("ORVANE_STUDY_HOST", QFile::encodeName(faultyStudyHostPath()));
}

} // namespace testsupport
