// libFuzzer target for what a remote browser's messages do: each input is a few messages
// (separated by NUL bytes, which no JSON text holds), each decoded and dispatched into the real
// request handling as a remote client does it, over an engine on ports without any device, with
// its configuration folder in a temporary folder; every input starts from the default
// configuration and no presets. So a save, a preset written and then loaded, an import and a pad
// test all run for real, without network. Besides crashes and sanitizer reports it checks what
// the browsers and the musician rely on: every page event the handling sends writes out as JSON
// text that reads back, the engine's configuration stays a JSON object, and the configuration
// file, once written, always reads as one.
#include <QCoreApplication>
#include <QEvent>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bridge/PagePayload.h"
#include "bridge/PageSink.h"
#include "config/ConfigSession.h"
#include "engine/EngineTimer.h"
#include "engine/MidiEngine.h"
#include "engine/MidiPorts.h"
#include "remote/RemoteRequests.h"

namespace {

using padchorus::PagePayload;

constexpr size_t kMaxMessages = 8;

class DiscardingOutput : public padchorus::MidiOutputPort {
public:
    void send(const uint8_t*, size_t) override {}
};

// The program's own virtual ports and no device: nothing is listed or opened.
class NoDevicePorts : public padchorus::MidiPortSystem {
public:
    const char* apiName() const override { return "none"; }
    std::vector<padchorus::MidiPortInfo> listInputs() override { return {}; }
    std::vector<padchorus::MidiPortInfo> listOutputs() override { return {}; }
    std::unique_ptr<padchorus::MidiInputPort> openInput(const padchorus::MidiPortInfo&,
                                                        padchorus::MidiInputReceiver&) override {
        return nullptr;
    }
    std::unique_ptr<padchorus::MidiOutputPort> openOutput(const padchorus::MidiPortInfo&) override {
        return nullptr;
    }
    std::unique_ptr<padchorus::MidiInputPort> createVirtualInput(
        const std::string& name, padchorus::MidiInputReceiver&) override {
        return std::make_unique<padchorus::MidiInputPort>(name);
    }
    std::unique_ptr<padchorus::MidiOutputPort> createVirtualOutput(const std::string&) override {
        return std::make_unique<DiscardingOutput>();
    }
};

// The engine's steps are not run: the requests, not the timing, are under test.
class StoppedTimer : public padchorus::EngineTimer {
public:
    void startTimer(int, padchorus::TimerClient&) override {}
    void stopTimer() override {}
    void wakeUp() override {}
};

// What a remote client does with the handling's answers, as far as it reaches the browser:
// every event is written out as text, which must read back.
class CheckingSink : public padchorus::PageSink {
public:
    void emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) override {
        const std::string text = padchorus::payloadText(PagePayload::array({name, payload}));
        if (PagePayload::parse(text, nullptr, false).is_discarded()) std::abort();
    }
    void exportText(const padchorus::ExportRequest&) override {}
    void importText(const std::string&, TextCallback) override {}
    void openExternalUrl(const QUrl&) override {}
    void presetLoaded(const std::string&) override {}
};

std::filesystem::path configHome;

void removeConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(configHome, ignored);
}

bool readsAsObject(const std::string& text) {
    return PagePayload::parse(text, nullptr, false).is_object();
}

void checkStoredConfiguration(const padchorus::ConfigSession& configuration) {
    if (!readsAsObject(configuration.json())) std::abort();
    std::ifstream file(configHome / "PadChorus" / "config.json");
    if (!file) return;
    const std::string stored{std::istreambuf_iterator<char>(file), {}};
    if (!readsAsObject(stored)) std::abort();
}

std::vector<std::string> messagesIn(std::string_view input) {
    std::vector<std::string> messages;
    while (messages.size() < kMaxMessages) {
        const size_t end = input.find('\0');
        messages.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::filesystem::path shm = "/dev/shm";
    std::string folder =
        (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
        "padchorus-dispatch-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    configHome = folder;
    std::atexit(removeConfigHome);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One engine for the whole run: a fresh one for every input would cost more than the
    // requests themselves. Each input starts from the default configuration and no presets.
    static CheckingSink sink;
    static padchorus::MidiEngine engine(std::make_unique<NoDevicePorts>(),
                                        std::make_unique<StoppedTimer>());
    static padchorus::ConfigSession configuration(engine);
    static padchorus::RemoteRequests requests(engine, configuration, sink, [] {});
    static const bool started = (engine.start(), true);
    (void)started;
    std::error_code ignored;
    std::filesystem::remove_all(configHome / "PadChorus" / "presets", ignored);
    configuration.reset();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const std::string& message : messagesIn(input)) {
        requests.handleText(message);
        checkStoredConfiguration(configuration);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
