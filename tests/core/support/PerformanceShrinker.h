#pragma once

#include <functional>
#include <string>

#include "PerformanceRun.h"

namespace padchorus::test {

// Makes a failing performance as small as it will go while it still fails: takes out input
// (a key's note-on together with its note-off, a pedal press together with its release, so
// that nothing is left held on purpose), editor actions, controllers, pads, looper controls
// and features, keeping every step after which it still fails.
Performance shrinkPerformance(const Performance& failing,
                              const std::function<bool(const Performance&)>& stillFails);

// Whether an outcome shows one of the faults of another: a pitch left sounding, or a fault
// of the same kind, on the same channel.
bool sharesAFault(const PerformanceOutcome& outcome, const PerformanceOutcome& original);

// A reproducer: the configuration as JSON laid over the defaults, then one line per input in
// the render tool's event text ("time on channel note velocity", "time off channel note",
// "time cc channel number value", "time pad controller pad", "time panic"), ending included.
std::string describePerformance(const Performance& performance);

}  // namespace padchorus::test
