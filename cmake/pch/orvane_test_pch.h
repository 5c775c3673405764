// Headers every test includes; precompiled once for all test executables.
#pragma once
#ifdef __cplusplus
#include "orvane_pch.h"
#include <QSignalSpy>
#include <QtTest/QTest>

namespace testsupport {
// The build folder, for QFINDTESTDATA (QT_TESTCASE_BUILDDIR expands to this call, see
// cmake/OrvaneHelpers.cmake); defined in tests/support/testbuilddir.cpp.
const char *buildDir();
} // namespace testsupport
#endif
