/*
 * Runs the registered benchmarks under a Qt application object and turns a broken bar into exit
 * code 1.
 */
#include <QtCore/QCoreApplication>
#include <benchmark/benchmark.h>

#include "bench/BenchBars.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ostrel::bench::barBroken() ? 1 : 0;
}
