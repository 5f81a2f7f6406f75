#include "Program.h"

#include "bridge/ReportFanout.h"
#include "engine/MidiEngine.h"
#include "remote/RemoteEditor.h"

namespace padchorus {

Program::Program(std::unique_ptr<MidiPortSystem> ports, Notices notices)
    : engine_(std::make_unique<MidiEngine>(std::move(ports))), configuration_(*engine_) {
    engine_->setOnConfigLoadError(std::move(notices.configLoadError));
    configuration_.setOnSaveFailed(std::move(notices.configSaveFailed));
}

Program::~Program() {
    stop();
}

void Program::start() {
    engine_->start();
}

// The engine holds one callback per report; the browsers, and a window beside them, get each
// report through one fanout instead.
bool Program::startRemoteEditor(const ListenAddress& address) {
    if (remoteEditor_) return true;
    remoteEditor_ = RemoteEditor::start(*engine_, configuration_, address);
    if (!remoteEditor_) return false;
    reports_ = std::make_unique<ReportFanout>(*engine_);
    RemoteEditor* remote = remoteEditor_.get();
    reports_->addListener([remote](const PageEventBatch& batch) { remote->sendReports(batch); });
    return true;
}

void Program::stopRemoteEditor() {
    reports_.reset();
    remoteEditor_.reset();
}

void Program::stop() {
    stopRemoteEditor();
    engine_->stop();
}

}  // namespace padchorus
