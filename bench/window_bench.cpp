#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "FakeMidiPorts.h"
#include "PageDriver.h"
#include "engine/MidiEngine.h"
#include "ui/window/ConfigWindow.h"

using namespace padchorus;
using namespace padchorus::test;

namespace {

const char kMarker[] = "Bench Marker";

struct Setup {
    FakeMidiPorts* ports = new FakeMidiPorts;
    std::unique_ptr<MidiEngine> engine;

    Setup() {
        engine = std::make_unique<MidiEngine>(std::unique_ptr<MidiPortSystem>(ports));
        engine->start();
        auto doc = nlohmann::ordered_json::parse(engine->getConfigJson());
        doc["controllers"][0]["name"] = kMarker;
        engine->setConfigJson(doc.dump());
    }
    ~Setup() { engine->stop(); }
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Resident memory of this process and of every process it started (the web engine's).
double residentMegabytes() {
    const auto rssOf = [](const QString& pid) {
        QFile status("/proc/" + pid + "/status");
        if (!status.open(QIODevice::ReadOnly)) return 0.0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble();
        }
        return 0.0;
    };
    const QString self = QString::number(QCoreApplication::applicationPid());
    double kilobytes = rssOf(self);
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        if (fields.value(1) == self.toUtf8()) kilobytes += rssOf(pid);
    }
    return kilobytes / 1024.0;
}

bool firstConfigHandled(PageDriver& page) {
    return page.jsTrue(QStringLiteral("Array.from(document.querySelectorAll('.tcard-name'))"
                                      ".some((input) => input.value === '%1')")
                           .arg(kMarker));
}

void BM_OpenWindowToFirstConfigHandled(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        ConfigWindow window(*setup.engine);
        PageDriver page(window);
        QElapsedTimer clock;
        clock.start();
        window.showAndBringToFront();
        waitFor([&] { return window.webView()->pageReady() && firstConfigHandled(page); });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_OpenWindowToFirstConfigHandled)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Timed inside the page: from emitEvent('getConfig') to the handler of the answer.
void BM_BridgeRoundTripGetConfig(benchmark::State& state) {
    Setup setup;
    ConfigWindow window(*setup.engine);
    PageDriver page(window);
    page.open();
    page.js(
        "window.__rt = null; window.__rtStart = 0;"
        "window.__JUCE__.backend.addEventListener('padchorus-config', () => {"
        "  if (window.__rtStart) { window.__rt = performance.now() - window.__rtStart;"
        "                          window.__rtStart = 0; } });");
    for (auto _ : state) {
        page.js(
            "window.__rt = null; window.__rtStart = performance.now(); sendRequest('getConfig')");
        double ms = -1;
        waitFor([&] {
            const QVariant rt = page.js("window.__rt");
            if (rt.isNull() || !rt.isValid()) return false;
            ms = rt.toDouble();
            return true;
        });
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_BridgeRoundTripGetConfig)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// A drummer's worth of trace: 1,000 messages a second for 10 s from a MIDI-thread stand-in,
// with the trace panel open. Counts what the page received, the message thread's CPU time and
// the page's frame intervals.
void BM_TraceAtOneThousandPerSecond(benchmark::State& state) {
    Setup setup;
    ConfigWindow window(*setup.engine);
    PageDriver page(window);
    page.open();
    page.js(
        "showTab('trace');"
        "window.__traced = 0; window.__frames = []; let last = performance.now();"
        "window.__JUCE__.backend.addEventListener('padchorus-midi-trace', () => window.__traced++);"
        "const frame = (now) => { window.__frames.push(now - last); last = now;"
        "                         requestAnimationFrame(frame); };"
        "requestAnimationFrame(frame);");
    waitFor([&] { return page.jsTrue("activeTab === 'trace'"); });
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 500; });
    const int seconds = 10;
    const int total = seconds * 1000;
    for (auto _ : state) {
        page.js("window.__frames = []");
        std::atomic<bool> done{false};
        const double cpuBefore = threadCpuSeconds();
        std::thread midi([&] {
            auto* input = setup.ports->openInputFor(FakeMidiPorts::virtualKey("PadChorus"));
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < total; ++i) {
                input->deliver({0xB9, uint8_t(i % 128), uint8_t((i / 128) % 128)});
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        waitFor([&] { return done.load(); }, 60000);
        midi.join();
        waitFor([&] { return page.js("window.__traced").toInt() >= total; }, 10000);
        const double cpu = threadCpuSeconds() - cpuBefore;
        const int received = page.js("window.__traced").toInt();
        const QVariantList frames =
            page.js("(() => { const f = window.__frames.slice(1).sort((a, b) => a - b);"
                    "  return [f.length, f[Math.floor(f.length * 0.5)] || 0,"
                    "          f[Math.floor(f.length * 0.99)] || 0, f[f.length - 1] || 0]; })()")
                .toList();
        state.counters["lost"] = total - received;
        state.counters["msgThreadCpuPct"] = 100.0 * cpu / seconds;
        state.counters["frames"] = frames.value(0).toDouble();
        state.counters["frameMedianMs"] = frames.value(1).toDouble();
        state.counters["frameP99Ms"] = frames.value(2).toDouble();
        state.counters["frameMaxMs"] = frames.value(3).toDouble();
    }
}
BENCHMARK(BM_TraceAtOneThousandPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MemoryWithThePageLoaded(benchmark::State& state) {
    Setup setup;
    const double before = residentMegabytes();
    ConfigWindow window(*setup.engine);
    PageDriver page(window);
    page.open();
    for (auto _ : state) {
        state.counters["processesMB"] = residentMegabytes();
        state.counters["beforeWindowMB"] = before;
    }
}
BENCHMARK(BM_MemoryWithThePageLoaded)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("PadChorus");
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
