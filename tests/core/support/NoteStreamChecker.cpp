#include "NoteStreamChecker.h"

#include <sstream>

namespace padchorus::test {

namespace {

constexpr uint8_t kAllNotesOff = 123;

}  // namespace

std::string NoteStreamChecker::portName(const std::string& device) {
    return device.empty() ? kDefaultDeviceName : device;
}

void NoteStreamChecker::check(const std::vector<Sent>& sent) {
    for (const Sent& one : sent) check(one);
}

void NoteStreamChecker::check(const Sent& sent) {
    if (sent.kind == Sent::ControlChange && sent.data1 == kAllNotesOff) {
        allNotesOff(sent);
        return;
    }
    if (sent.kind != Sent::NoteOn && sent.kind != Sent::NoteOff) return;
    Pitch& pitch = pitches_[Key{portName(sent.device), sent.channel, sent.data1}];
    if (sent.kind == Sent::NoteOn) {
        ++noteOns_;
        if (sent.data2 == 0) fault("note-on with velocity 0", sent);
        if (pitch == Pitch::Sounding) fault("note-on of a pitch already sounding", sent);
        pitch = Pitch::Sounding;
    } else {
        if (pitch == Pitch::Silent) fault("note-off of a pitch not sounding", sent);
        pitch = Pitch::Silent;
    }
}

void NoteStreamChecker::allNotesOff(const Sent& sent) {
    const std::string port = portName(sent.device);
    for (auto& [key, pitch] : pitches_) {
        if (std::get<0>(key) == port && std::get<1>(key) == sent.channel &&
            pitch == Pitch::Sounding) {
            pitch = Pitch::EndedByAllNotesOff;
        }
    }
}

void NoteStreamChecker::fault(const char* what, const Sent& sent) {
    std::ostringstream line;
    line << what << ": " << sent;
    faults_.push_back(line.str());
}

std::vector<std::string> NoteStreamChecker::sounding() const {
    std::vector<std::string> names;
    for (const auto& [key, pitch] : pitches_) {
        if (pitch != Pitch::Sounding) continue;
        names.push_back(std::get<0>(key) + " ch " + std::to_string(std::get<1>(key)) + " note " +
                        std::to_string(std::get<2>(key)));
    }
    return names;
}

}  // namespace padchorus::test
