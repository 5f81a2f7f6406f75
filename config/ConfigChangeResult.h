#pragma once

#include <cstdint>
#include <string>

namespace padchorus {

// What became of a configuration change the editor asked for: refused (nothing changed),
// applied but not written to disk (it is lost at the next start; the file keeps the last
// good configuration), or applied and saved. Converts to true when the change was applied.
struct ConfigChangeResult {
    enum class Status : uint8_t { Refused, AppliedNotSaved, Saved };

    Status status = Status::Refused;
    std::string error;  // for the user; empty when saved

    bool applied() const { return status != Status::Refused; }
    bool saved() const { return status == Status::Saved; }
    // Implicit, so callers that only ask whether the change took effect read it as a bool.
    operator bool() const { return applied(); }
};

}  // namespace padchorus
