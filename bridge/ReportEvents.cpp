#include "ReportEvents.h"

#include <cctype>
#include <limits>

namespace padchorus {

namespace {

// The leading whole number of the text (after blanks and an optional sign), 0 when there is
// none; never throws, whatever the text.
int leadingInteger(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? 0 : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

PageEvent deviceChangeEvent() {
    return {"padchorus-device-change", PagePayload::object()};
}

PageEvent midiLearnEvent(int note) {
    return {"padchorus-midi-learn", {{"note", note}}};
}

PageEvent midiTraceEvent(const std::string& type, int channel, int number, int value,
                         const std::string& deviceAndTime) {
    const size_t separator = deviceAndTime.rfind('|');
    const std::string device =
        separator == std::string::npos ? deviceAndTime : deviceAndTime.substr(0, separator);
    const int time =
        separator == std::string::npos ? 0 : leadingInteger(deviceAndTime.substr(separator + 1));
    return {"padchorus-midi-trace",
            {{"type", type},
             {"channel", channel},
             {"number", number},
             {"value", value},
             {"device", device},
             {"time", time}}};
}

PageEvent midiLostEvent(const MidiLossCounts& counts) {
    return {"padchorus-midi-lost",
            {{"noteQueue", counts.noteQueue},
             {"inputQueue", counts.inputQueue},
             {"output", counts.output},
             {"total", counts.total()}}};
}

PageEvent padActivityEvent(int controllerIndex, int padIndex) {
    return {"padchorus-pad-activity", {{"controllerId", controllerIndex}, {"padIndex", padIndex}}};
}

}  // namespace padchorus
