// The desktop program's start-up time and its idle cost, in this process on Qt's platform
// (offscreen when no display is set), with the system's MIDI ports as the program would open
// them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "app/PadChorusApp.h"
#include "engine/jack/SystemMidiPorts.h"
#include "ui/window/ConfigWindow.h"

namespace padchorus {
namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tray icon and window are both up when initialise returns (the tray just before the window).
void BM_StartUntilTrayAndWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        PadChorusApp app(&createSystemMidiPorts);
        QElapsedTimer clock;
        clock.start();
        app.initialise();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        app.shutdown();
        runEventLoopFor(3000);
    }
}
BENCHMARK(BM_StartUntilTrayAndWindowShown)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// CPU used per second of wall time while nothing happens, after the splash is gone.
void BM_IdleWithWindowShownAndHidden(benchmark::State& state) {
    constexpr int kIdleMs = 10000;
    for (auto _ : state) {
        PadChorusApp app(&createSystemMidiPorts);
        app.initialise();
        runEventLoopFor(4000);
        double before = cpuSeconds();
        runEventLoopFor(kIdleMs);
        state.counters["cpu_percent_window_shown"] = (cpuSeconds() - before) * 100000.0 / kIdleMs;
        state.counters["rss_mb_window_shown"] = residentMegabytes();
        app.configWindow()->hide();
        before = cpuSeconds();
        runEventLoopFor(kIdleMs);
        state.counters["cpu_percent_window_hidden"] = (cpuSeconds() - before) * 100000.0 / kIdleMs;
        state.counters["rss_mb_window_hidden"] = residentMegabytes();
        app.shutdown();
    }
}
BENCHMARK(BM_IdleWithWindowShownAndHidden)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace padchorus

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
