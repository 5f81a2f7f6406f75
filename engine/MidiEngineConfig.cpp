#include "MidiEngine.h"
#include "config/ConfigStorage.h"

namespace padchorus {

// The configuration record is written only here, on the message thread, and always under
// the lock; the message thread may therefore read it without the lock, which keeps parsing,
// serialising and file writing outside it.

// Nothing else runs yet, so no lock: MIDI input and the timer start after this.
void MidiEngine::loadConfigAtStart() {
    if (padchorus::loadConfigAtStart(state_.config) != ConfigLoadResult::LoadFailed) return;
    postSimpleReport(Report::Kind::ConfigLoadError);
}

// The engine decides how much the change must be heard (nothing, for the same document);
// only this swap holds the lock.
void MidiEngine::changeConfiguration(const Config& next) {
    {
        std::lock_guard<EngineLock> guard(lock_);
        state_.changeConfiguration(next);
        output_.resolveDevices(state_.config);
    }
    timer_->wakeUp();
    // Ports the new settings name open, ports none names any more close.
    if (running_) rescanDevices();
}

}  // namespace padchorus
