#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CoreFixture.h"

namespace padchorus::test {

// Watches what the core sends as a synthesiser on the other end would hear it: per port and
// channel, each pitch is either sounding or not. A note-on for a sounding pitch, a note-off
// for a silent one or a note-on with velocity 0 is a fault. An All Notes Off (controller 123)
// silences its port and channel; the pitches it silenced may still get their own note-off
// once, for synthesisers that ignore it. The default port is the same port whether it is
// named "PadChorus" or left empty.
class NoteStreamChecker {
public:
    // Call for every send, in the order it was sent.
    void check(const Sent& sent);
    void check(const std::vector<Sent>& sent);

    // "port ch N note M" for every pitch still sounding, in a stable order.
    std::vector<std::string> sounding() const;
    // One line per fault, with the offending send.
    const std::vector<std::string>& faults() const { return faults_; }
    int noteOns() const { return noteOns_; }

private:
    using Key = std::tuple<std::string, uint8_t, uint8_t>;  // port, channel, note
    static std::string portName(const std::string& device);
    void fault(const char* what, const Sent& sent);
    void allNotesOff(const Sent& sent);

    enum class Pitch { Silent, Sounding, EndedByAllNotesOff };
    std::map<Key, Pitch> pitches_;
    std::vector<std::string> faults_;
    int noteOns_ = 0;
};

}  // namespace padchorus::test
