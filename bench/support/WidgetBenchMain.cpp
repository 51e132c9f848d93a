#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include "bench/BenchBars.h"

// The benches that build widgets share this main: a widget application, offscreen unless told.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ostrel::bench::barBroken() ? 1 : 0;
}
