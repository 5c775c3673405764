#pragma once

// The study host of the tests whose scripts crash or hold it (faultystudyhost/): a test calls
// useFaultyStudyHost() before its first study, and every study host it or a program it starts
// then runs is that one.

#include <QString>

namespace testsupport {

QString faultyStudyHostPath();
void useFaultyStudyHost();

} // namespace testsupport
