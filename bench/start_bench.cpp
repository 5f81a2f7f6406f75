// The desktop program's start as a user sees it: the real padchorus program started again and
// again on an X display, timed from launch until its configuration window is mapped, and the
// proportional memory (PSS) of the program and its web engine processes with the window shown
// and after it was closed (hidden to the tray).
//
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bench/start_bench build/app/padchorus [RUNS]
//
// Each run gets a fresh home, configuration and runtime folder. As root the web engine's
// sandbox is switched off, as the tests do. Figures go to standard output, one line each.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "PadChorus Config";
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kSettleTimeout = std::chrono::seconds(20);

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int parentOf(int pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    int parent = -1;
    fields >> state >> parent;
    return parent;
}

std::vector<int> processTree(int root) {
    std::vector<int> all;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid > 0) all.push_back(pid);
        }
        closedir(proc);
    }
    std::vector<int> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (int pid : all) {
            if (std::find(tree.begin(), tree.end(), pid) != tree.end()) continue;
            if (std::find(tree.begin(), tree.end(), parentOf(pid)) == tree.end()) continue;
            tree.push_back(pid);
            grew = true;
        }
    }
    return tree;
}

double pssMegabytes(int root) {
    double kilobytes = 0;
    for (int pid : processTree(root)) {
        std::istringstream rollup(readFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) kilobytes += std::atof(line.c_str() + 4);
        }
    }
    return kilobytes / 1024.0;
}

// Renderers forked from the web engine's zygote carry its command line, so they are told
// apart only by their number.
int processCount(int root) {
    return static_cast<int>(processTree(root).size());
}

template <typename Condition>
bool waitUntil(Condition condition, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class Display {
public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "start_bench: no X display (run it under xvfb-run)\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    // The window mapped with the title, or none when the time runs out.
    std::optional<xcb_window_t> waitForMappedWindow(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* event = nextEvent(deadline);
            if (!event) continue;
            std::optional<xcb_window_t> found;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                if (title(window).rfind(kWindowTitle, 0) == 0) found = window;
            }
            std::free(event);
            if (found) return found;
        }
        return std::nullopt;
    }

    bool waitForUnmap(xcb_window_t window, Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* event = nextEvent(deadline);
            if (!event) continue;
            const bool unmapped =
                (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window;
            std::free(event);
            if (unmapped) return true;
        }
        return false;
    }

    // What a window manager's close button sends.
    void requestClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_generic_event_t* nextEvent(Clock::time_point deadline) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&descriptor, 1, static_cast<int>(std::max<long>(0, left.count())));
        return xcb_poll_for_event(connection_);
    }

    std::string title(xcb_window_t window) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        if (!reply) return {};
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

std::string makeHome() {
    char pattern[] = "/tmp/padchorus-start-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) std::exit(1);
    const std::string home = folder;
    mkdir((home + "/runtime").c_str(), 0700);
    return home;
}

pid_t startProgram(const std::string& program, const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (home + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT, 0600);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

void stopProgram(pid_t pid, const std::string& home) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string remove = "rm -rf '" + home + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home.c_str());
}

struct Run {
    double startMs = 0;
    double shownPss = 0;
    double hiddenPss = 0;
    int shownProcesses = 0;
    int hiddenProcesses = 0;
    int stderrLines = 0;
};

int countLines(const std::string& path) {
    const std::string text = readFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the number of processes has held for three seconds (at most kSettleTimeout).
void settle(int pid, int& processes) {
    processes = processCount(pid);
    auto since = Clock::now();
    waitUntil(
        [&] {
            const int now = processCount(pid);
            if (now != processes) {
                processes = now;
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::seconds(3);
        },
        kSettleTimeout);
}

std::optional<Run> measureOnce(Display& display, const std::string& program) {
    const std::string home = makeHome();
    const auto launched = Clock::now();
    const pid_t pid = startProgram(program, home);
    if (pid < 0) return std::nullopt;
    Run run;
    const std::optional<xcb_window_t> window = display.waitForMappedWindow(kStartTimeout);
    if (!window) {
        stopProgram(pid, home);
        return std::nullopt;
    }
    run.startMs = millisecondsSince(launched);
    // The page has loaded and painted once its processes stop changing for a few seconds.
    settle(pid, run.shownProcesses);
    run.shownPss = pssMegabytes(pid);
    display.requestClose(*window);
    display.waitForUnmap(*window, kSettleTimeout);
    settle(pid, run.hiddenProcesses);
    run.hiddenPss = pssMegabytes(pid);
    run.stderrLines = countLines(home + "/stderr");
    stopProgram(pid, home);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_bench PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> starts;
    std::vector<double> shown;
    std::vector<double> hidden;
    Display display;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> run = measureOnce(display, argv[1]);
        if (!run) {
            std::fprintf(stderr, "start_bench: run %d showed no window\n", i + 1);
            return 1;
        }
        std::printf(
            "run %d: window shown after %.0f ms; PSS %.1f MB in %d processes shown, "
            "%.1f MB in %d hidden; %d lines on stderr\n",
            i + 1, run->startMs, run->shownPss, run->shownProcesses, run->hiddenPss,
            run->hiddenProcesses, run->stderrLines);
        std::fflush(stdout);
        starts.push_back(run->startMs);
        shown.push_back(run->shownPss);
        hidden.push_back(run->hiddenPss);
    }
    std::printf("median: window shown after %.0f ms; PSS %.1f MB shown, %.1f MB hidden\n",
                median(starts), median(shown), median(hidden));
    return 0;
}
