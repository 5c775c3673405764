#pragma once

// The main function of a benchmark whose subjects are widgets: the application object must
// exist before the first benchmark and go before the program's static objects do; without a
// display the offscreen platform serves. The local time zone is pinned as the program pins it
// at start, so that time labels cost here what they cost a user.

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include "core/localzone.h"

#define ORVANE_GUI_BENCHMARK_MAIN()                                                                                   \
    int main(int argc, char **argv)                                                                                   \
    {                                                                                                                 \
        cxdata::pinLocalTimeZone();                                                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                           \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                  \
        QApplication app(argc, argv);                                                                                 \
        benchmark::Initialize(&argc, argv);                                                                           \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                       \
            return 1;                                                                                                 \
        benchmark::RunSpecifiedBenchmarks();                                                                          \
        benchmark::Shutdown();                                                                                        \
        return 0;                                                                                                     \
    }
