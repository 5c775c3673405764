#pragma once

// A promise of the code under fuzzing, checked besides what the sanitizers catch. A broken
// promise aborts, which the fuzzer reports as a finding and the replay test as a failure.

#include <QString>

#include <cstddef>
#include <cstdint>

[[noreturn]] void orvaneFuzzFail(const char *condition, const char *file, int line);

// A folder of the run's own for targets that read files, removed when the run ends.
QString orvaneFuzzScratchFolder();

#define ORVANE_FUZZ_CHECK(condition)                                                              \
    do {                                                                                          \
        if (!(condition))                                                                         \
            orvaneFuzzFail(#condition, __FILE__, __LINE__);                                       \
    } while (false)
