// Figures of the configuration window with the real page in Qt WebEngine on the offscreen
// platform: the time from opening the window to the first configuration the page has handled,
// the bridge round trip, trace delivery at 1,000 messages per second for 10 s with the trace
// panel open, and memory with the page loaded and unloaded. A measuring program rather than a
// Google Benchmark: every figure needs the Qt event loop turning and the web engine's own
// processes, and each is taken once per run.
//
// Run: build/bench/window_bench [seconds of trace, default 10]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "FakeMidiPorts.h"
#include "config/ConfigSession.h"
#include "engine/MidiEngine.h"
#include "ui/window/ConfigWebView.h"
#include "ui/window/ConfigWindow.h"

using namespace padchorus;
using padchorus::test::FakeMidiPorts;

namespace {

constexpr int kRoundTrips = 100;
constexpr int kTraceRatePerSecond = 1000;

// Sleeps in the event loop between looks, so the waiting itself costs the message thread
// nothing and its CPU figure is the window's own.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wakeUp;
    wakeUp.start(5);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QVariant runInPage(ConfigWindow& window, const QString& script) {
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    window.webView()->page()->runJavaScript(script, [result](const QVariant& value) {
        *result = {true, value};
    });
    waitFor([&] { return result->first; }, 30000);
    return result->second;
}

// The probe's listener is added once the page's own script has run, so it is called after
// the page's handler: the time it sees is the time the page has handled the event. It tells
// the native side through the page title, which costs no extra round trip.
void installConfigProbe(ConfigWindow& window) {
    QWebEngineScript probe;
    probe.setName(QStringLiteral("window-bench-probe"));
    probe.setInjectionPoint(QWebEngineScript::DocumentCreation);
    probe.setWorldId(QWebEngineScript::MainWorld);
    probe.setSourceCode(
        QStringLiteral("window.addEventListener('DOMContentLoaded', () => {"
                       "  window.__PADCHORUS__.backend.addEventListener('padchorus-config', () => {"
                       "    if (document.title !== 'bench:config-handled') document.title = "
                       "'bench:config-handled';"
                       "  });"
                       "});"));
    window.webView()->page()->scripts().insert(probe);
}

double millisecondsUntilConfigHandled(ConfigWindow& window, QElapsedTimer& clock) {
    double handledAt = -1;
    const QMetaObject::Connection probe =
        QObject::connect(window.webView()->page(), &QWebEnginePage::titleChanged, window.webView(),
                         [&](const QString& title) {
                             if (title == "bench:config-handled" && handledAt < 0) {
                                 handledAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                             }
                         });
    window.showAndBringToFront();
    waitFor([&] { return handledAt >= 0; }, 120000);
    QObject::disconnect(probe);
    return handledAt;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

std::vector<double> numbersFrom(const QVariant& list) {
    std::vector<double> numbers;
    for (const QVariant& value : list.toList()) numbers.push_back(value.toDouble());
    return numbers;
}

// Each getConfig is sent when the previous answer has been handled, all timed by the page.
std::vector<double> roundTripsMs(ConfigWindow& window) {
    runInPage(window,
              QStringLiteral("(() => {"
                             "  const times = []; window.__benchTrips = times;"
                             "  let sentAt = 0;"
                             "  const next = () => { sentAt = performance.now();"
                             "    window.__PADCHORUS__.backend.emitEvent('getConfig', {}); };"
                             "  window.__PADCHORUS__.backend.addEventListener("
                             "      'padchorus-config', () => {"
                             "    if (!sentAt) return;"
                             "    times.push(performance.now() - sentAt); sentAt = 0;"
                             "    if (times.length < %1) setTimeout(next, 0);"
                             "  });"
                             "  next();"
                             "})()")
                  .arg(kRoundTrips));
    waitFor(
        [&] {
            return runInPage(window, QStringLiteral("window.__benchTrips.length")).toInt() >=
                   kRoundTrips;
        },
        120000);
    return numbersFrom(runInPage(window, QStringLiteral("window.__benchTrips")));
}

struct Memory {
    long programKb = 0;
    long rendererKb = 0;
};

long residentKb(const QString& statusPath) {
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

Memory memoryNow(qint64 rendererPid) {
    Memory memory;
    memory.programKb = residentKb(QStringLiteral("/proc/self/status"));
    if (rendererPid > 0) {
        memory.rendererKb = residentKb(QStringLiteral("/proc/%1/status").arg(rendererPid));
    }
    return memory;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct TraceFigures {
    int sent = 0;
    int delivered = 0;
    int droppedByEngine = 0;
    double seconds = 0;
    double catchUpSeconds = 0;
    double messageThreadCpu = 0;
    double programCpu = 0;
    double rendererCpu = 0;
    std::vector<double> frameMs;
};

// A drummer's hits on channel 10, a note-on and its note-off each millisecond in turn, paced
// against the clock rather than slept one by one, so the rate holds on a loaded machine.
void playAtRate(FakeMidiPorts::Input& input, int count, std::atomic<int>& sent) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int index = 0; index < count; ++index) {
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(index * 1000000LL / kTraceRatePerSecond));
        const uint8_t status = index % 2 == 0 ? 0x99 : 0x89;
        input.deliver({status, 38, static_cast<uint8_t>(index % 2 == 0 ? 100 : 0)});
        sent.fetch_add(1, std::memory_order_relaxed);
    }
}

int pageTraceCount(ConfigWindow& window) {
    return runInPage(window, QStringLiteral("window.__benchTraces")).toInt();
}

// Opens the trace panel the way the musician does and waits until records arrive.
bool openTracePanel(ConfigWindow& window, FakeMidiPorts::Input& input) {
    runInPage(window,
              QStringLiteral("window.__benchTraces = 0;"
                             "window.__PADCHORUS__.backend.addEventListener('padchorus-midi-trace',"
                             "    () => { window.__benchTraces += 1; });"
                             "document.querySelector('.tab[data-tab=\"trace\"]').click();"));
    return waitFor(
        [&] {
            input.deliver({0x99, 38, 100});
            input.deliver({0x89, 38, 0});
            return pageTraceCount(window) > 0;
        },
        30000);
}

void startFrameTiming(ConfigWindow& window) {
    runInPage(window, QStringLiteral("window.__benchFrames = []; window.__benchFrameRun = true;"
                                     "(() => { let last = performance.now();"
                                     "  const frame = (now) => {"
                                     "    window.__benchFrames.push(now - last); last = now;"
                                     "    if (window.__benchFrameRun) requestAnimationFrame(frame);"
                                     "  };"
                                     "  requestAnimationFrame(frame); })();"));
}

std::vector<double> stopFrameTiming(ConfigWindow& window) {
    runInPage(window, QStringLiteral("window.__benchFrameRun = false;"));
    return numbersFrom(runInPage(window, QStringLiteral("window.__benchFrames")));
}

// The page's frames with the trace panel open and nothing playing: what the offscreen
// platform gives at best, to read the frames under load against.
std::vector<double> idleFrameMs(ConfigWindow& window) {
    startFrameTiming(window);
    waitFor([] { return false; }, 3000);
    return stopFrameTiming(window);
}

// Counts from zero once the probe records of opening the panel have arrived, and starts timing
// the page's frames.
void startCounting(ConfigWindow& window) {
    waitFor([] { return false; }, 500);
    runInPage(window, QStringLiteral("window.__benchTraces = 0;"));
    startFrameTiming(window);
}

TraceFigures traceUnderLoad(ConfigWindow& window, FakeMidiPorts::Input& input, MidiEngine& engine,
                            int seconds) {
    TraceFigures figures;
    std::atomic<int> droppedByEngine{0};
    engine.setOnTraceRecordsDropped([&](int count) { droppedByEngine += count; });
    const qint64 renderer = window.webView()->page()->renderProcessPid();
    startCounting(window);

    std::atomic<int> sent{0};
    const double threadBefore = threadCpuSeconds();
    const double programBefore = processCpuSeconds(getpid());
    const double rendererBefore = processCpuSeconds(renderer);
    QElapsedTimer clock;
    clock.start();
    std::thread player(playAtRate, std::ref(input), seconds * kTraceRatePerSecond, std::ref(sent));
    waitFor([&] { return sent.load() >= seconds * kTraceRatePerSecond; }, seconds * 10000);
    player.join();
    // Records still on their way are counted; one that has not arrived a minute after the last
    // message was sent counts as lost. How long the page took to catch up is a figure too.
    const qint64 sendingEndedMs = clock.elapsed();
    waitFor([&] { return pageTraceCount(window) >= sent.load(); }, 60000);
    figures.catchUpSeconds = static_cast<double>(clock.elapsed() - sendingEndedMs) / 1e3;
    figures.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.messageThreadCpu = threadCpuSeconds() - threadBefore;
    figures.programCpu = processCpuSeconds(getpid()) - programBefore;
    figures.rendererCpu = processCpuSeconds(renderer) - rendererBefore;
    figures.frameMs = stopFrameTiming(window);
    figures.sent = sent.load();
    figures.delivered = pageTraceCount(window);
    figures.droppedByEngine = droppedByEngine.load();
    engine.setOnTraceRecordsDropped(nullptr);
    return figures;
}

void printSpread(const char* what, const std::vector<double>& values) {
    std::printf("%-44s median %7.2f ms   p95 %7.2f ms   max %7.2f ms   (n=%zu)\n", what,
                percentile(values, 0.5), percentile(values, 0.95), percentile(values, 1.0),
                values.size());
}

void printTrace(const TraceFigures& trace) {
    std::printf(
        "trace at %d messages/s: sent %d, delivered to the page %d, lost %d (engine "
        "reported %d dropped); %.1f s in all, the page caught up %.1f s after the last\n",
        kTraceRatePerSecond, trace.sent, trace.delivered, trace.sent - trace.delivered,
        trace.droppedByEngine, trace.seconds, trace.catchUpSeconds);
    std::printf(
        "  CPU: message thread %.1f %%, whole program %.1f %%, page renderer %.1f %% "
        "(of one core)\n",
        100 * trace.messageThreadCpu / trace.seconds, 100 * trace.programCpu / trace.seconds,
        100 * trace.rendererCpu / trace.seconds);
    printSpread("  page frame intervals", trace.frameMs);
}

void printMemory(const char* when, const Memory& memory) {
    std::printf("%-44s program %7.1f MiB   page renderer %7.1f MiB\n", when,
                memory.programKb / 1024.0, memory.rendererKb / 1024.0);
}

// Everything the web engine keeps goes to a temporary home, never the real one; the web
// engine runs without a display, a GPU or (as root) its sandbox, as in the tests.
void useTemporaryHome(const QTemporaryDir& home) {
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
}

}  // namespace

int main(int argc, char** argv) {
    const int traceSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir home;
    useTemporaryHome(home);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PadChorus"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto* ports = new FakeMidiPorts;
    MidiEngine engine{std::unique_ptr<MidiPortSystem>(ports)};
    ConfigSession configuration(engine);
    engine.start();
    FakeMidiPorts::Input* input = ports->openInputFor(FakeMidiPorts::virtualKey("PadChorus"));
    const Memory withoutWindow = memoryNow(0);

    QElapsedTimer clock;
    clock.start();
    ConfigWindow window(engine, configuration);
    installConfigProbe(window);
    const double firstOpenMs = millisecondsUntilConfigHandled(window, clock);
    const qint64 renderer = window.webView()->page()->renderProcessPid();
    const Memory loaded = memoryNow(renderer);

    window.hide();
    waitFor([&] { return !window.webView()->pageReady(); }, 10000);
    clock.restart();
    const double reopenMs = millisecondsUntilConfigHandled(window, clock);

    const std::vector<double> trips = roundTripsMs(window);
    if (!input || !openTracePanel(window, *input)) {
        std::fprintf(stderr, "window_bench: the trace panel never showed a record\n");
        return 1;
    }
    const std::vector<double> idleFrames = idleFrameMs(window);
    const TraceFigures trace = traceUnderLoad(window, *input, engine, traceSeconds);
    const Memory afterTrace = memoryNow(window.webView()->page()->renderProcessPid());
    window.hide();
    waitFor([] { return false; }, 2000);
    const Memory unloaded = memoryNow(window.webView()->page()->renderProcessPid());

    std::printf("first open (window created) to first config handled: %8.1f ms\n", firstOpenMs);
    std::printf("reopen (page loaded afresh) to first config handled:  %8.1f ms\n", reopenMs);
    printSpread("bridge round trip getConfig -> page handled", trips);
    printSpread("page frame intervals, trace open, idle", idleFrames);
    printTrace(trace);
    printMemory("memory, engine only, no window", withoutWindow);
    printMemory("memory, page loaded", loaded);
    printMemory("memory, after the trace run", afterTrace);
    printMemory("memory, window hidden (page unloaded)", unloaded);
    engine.stop();
    return 0;
}
