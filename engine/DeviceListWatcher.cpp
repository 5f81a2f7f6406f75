#include "DeviceListWatcher.h"

#include <QCoreApplication>
#include <QTimer>

#include "DeviceListJson.h"

namespace padchorus {

namespace {

constexpr int kCheckIntervalMs = 1000;

void appendForeignPorts(std::vector<std::string>& snapshot, const std::vector<MidiPortInfo>& ports,
                        const char* direction) {
    for (const MidiPortInfo& port : ports) {
        if (!isProductPortName(port.name.c_str())) snapshot.push_back(direction + port.identifier);
    }
}

}  // namespace

DeviceListWatcher::DeviceListWatcher(MidiPortSystem& ports, std::function<void()> onChange)
    : ports_(ports), onChange_(std::move(onChange)) {
    if (QCoreApplication::instance() == nullptr) return;
    if (ports_.watchPortChanges([this] {
            if (!cancelled_) onChange_();
        }))
        return;
    lastSnapshot_ = snapshot();
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { check(); });
    timer_->start(kCheckIntervalMs);
}

DeviceListWatcher::~DeviceListWatcher() {
    cancel();
}

void DeviceListWatcher::cancel() {
    cancelled_ = true;
    timer_.reset();
}

std::vector<std::string> DeviceListWatcher::snapshot() {
    std::vector<std::string> ports;
    appendForeignPorts(ports, ports_.listInputs(), "in ");
    appendForeignPorts(ports, ports_.listOutputs(), "out ");
    return ports;
}

void DeviceListWatcher::check() {
    std::vector<std::string> current = snapshot();
    if (current == lastSnapshot_) return;
    lastSnapshot_ = std::move(current);
    onChange_();
}

}  // namespace padchorus
