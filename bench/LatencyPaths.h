#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// The paths both latency meters (JACK and ALSA) measure side by side, and how their figures
// are summed up, so that the two benches' tables read alike.

enum Kind { kDirect, kQmidiarp, kPadPassthrough, kPadChordTone, kKinds };
const char* const kKindNames[kKinds] = {"direct", "QMidiArp forward", "PadChorus passthrough",
                                        "PadChorus pad -> chord tone"};

enum Path { kPathDirect, kPathQmidiarp, kPathPadChorus, kPaths };
const char* const kPathNames[kPaths] = {"direct", "qmidiarp", "padchorus"};

template <typename T>
double percentile(std::vector<T> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return static_cast<double>(values[index]);
}

// PadChorus's paths are compared with QMidiArp when it answered, else with the direct
// connection: the latest of the two reference rows printed before them.
class ReferenceRatio {
public:
    void see(int kind, double median, double p90) {
        if ((kind != kDirect && kind != kQmidiarp) || median <= 0) return;
        median_ = median;
        p90_ = p90;
        name_ = kKindNames[kind];
    }

    // "median/p90" against the reference for PadChorus's rows, "-" for the others.
    template <size_t N>
    void format(int kind, double median, double p90, char (&text)[N]) const {
        if (median_ > 0 && kind >= kPadPassthrough) {
            std::snprintf(text, N, "%.2f/%.2f", median / median_, p90 / p90_);
        } else {
            std::snprintf(text, N, "-");
        }
    }

    const char* name() const { return name_; }

private:
    double median_ = 0;
    double p90_ = 0;
    const char* name_ = "the direct connection";
};
