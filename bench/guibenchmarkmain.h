#pragma once

// The main function of a benchmark whose subjects are widgets: the application object must
// exist before the first benchmark and go before the program's static objects do; without a
// display the offscreen platform serves.

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#define ORVANE_GUI_BENCHMARK_MAIN()                                                                                   \
    int main(int argc, char **argv)                                                                                   \
    {                                                                                                                 \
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
