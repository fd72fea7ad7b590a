// Entry of every benchmark program: a Qt GUI application (images, fonts and the clipboard
// need one), then every registered benchmark, then the program's goal lines.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orvane::bench::print_goal_summary();
    return 0;
}
