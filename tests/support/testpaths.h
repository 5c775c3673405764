#pragma once

// Files and programs of the build that a test reads or starts are named in its environment by
// CTest (see the tests' CMakeLists.txt), never compiled in: a path compiled into a test names
// the clone's folder, and the compiler cache then misses that object in every other clone.

#include <QString>

namespace testsupport {

// The path in the environment variable `name`. A test started without it (by hand, outside
// CTest) stops at once with a message that names the variable, instead of failing later on
// an empty path.
QString pathFromEnvironment(const char *name);

} // namespace testsupport
