#include "MidiLossNotice.h"

#include <cstdio>

#include "MidiEngine.h"

namespace padchorus {

namespace {

void printToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

MidiLossNotice::MidiLossNotice(MidiEngine& engine, Printer print, int intervalMs)
    : engine_(engine), print_(print ? std::move(print) : Printer(&printToStandardError)) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
    timer_.start();
}

void MidiLossNotice::check() {
    const MidiLossCounts counts = engine_.lostMessages();
    if (counts.total() == told_.total()) return;
    told_ = counts;
    print_(describe(counts));
}

std::string MidiLossNotice::describe(const MidiLossCounts& counts) {
    return "PadChorus: " + std::to_string(counts.total()) +
           " MIDI messages lost since start (note queue " + std::to_string(counts.noteQueue) +
           ", input queue " + std::to_string(counts.inputQueue) + ", output " +
           std::to_string(counts.output) + "): the engine could not keep up with a flood.";
}

}  // namespace padchorus
