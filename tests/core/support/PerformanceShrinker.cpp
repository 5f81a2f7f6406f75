#include "PerformanceShrinker.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "ConfigJson.h"

namespace padchorus::test {

namespace {

using Units = std::vector<std::vector<size_t>>;

bool startsSomething(const PerformanceEvent& event) {
    return event.kind == PerformanceEvent::NoteOn ||
           (event.kind == PerformanceEvent::ControlChange && event.data2 >= 64);
}

bool ends(const PerformanceEvent& end, const PerformanceEvent& start) {
    if (end.channel != start.channel || end.data1 != start.data1 || end.device != start.device) {
        return false;
    }
    if (start.kind == PerformanceEvent::NoteOn) return end.kind == PerformanceEvent::NoteOff;
    return end.kind == PerformanceEvent::ControlChange && end.data2 < 20;
}

// Each unit is an event, or a start together with the first end that follows it.
Units eventUnits(const std::vector<PerformanceEvent>& events) {
    Units units;
    std::vector<bool> taken(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        if (taken[i]) continue;
        std::vector<size_t> unit{i};
        if (startsSomething(events[i])) {
            for (size_t j = i + 1; j < events.size(); ++j) {
                if (!taken[j] && ends(events[j], events[i])) {
                    unit.push_back(j);
                    taken[j] = true;
                    break;
                }
            }
        }
        units.push_back(unit);
    }
    return units;
}

Performance withoutUnits(const Performance& performance, const Units& units, size_t first,
                         size_t count) {
    std::vector<bool> drop(performance.events.size(), false);
    for (size_t u = first; u < first + count && u < units.size(); ++u) {
        for (size_t i : units[u]) drop[i] = true;
    }
    Performance smaller = performance;
    smaller.events.clear();
    for (size_t i = 0; i < performance.events.size(); ++i) {
        if (!drop[i]) smaller.events.push_back(performance.events[i]);
    }
    return smaller;
}

// Takes out ever smaller runs of input units, down to single ones, while it still fails.
bool shrinkEvents(Performance& performance,
                  const std::function<bool(const Performance&)>& stillFails) {
    bool progress = false;
    size_t chunk = std::max<size_t>(1, eventUnits(performance.events).size() / 2);
    while (true) {
        bool removed = false;
        for (size_t first = 0;;) {
            const Units units = eventUnits(performance.events);
            if (first >= units.size()) break;
            Performance smaller = withoutUnits(performance, units, first, chunk);
            if (stillFails(smaller)) {
                performance = std::move(smaller);
                removed = progress = true;
            } else {
                first += chunk;
            }
        }
        if (chunk == 1 && !removed) return progress;
        if (chunk > 1) chunk /= 2;
    }
}

bool shrinkActions(Performance& performance,
                   const std::function<bool(const Performance&)>& stillFails) {
    bool progress = false;
    for (size_t i = performance.actions.size(); i-- > 0;) {
        Performance smaller = performance;
        smaller.actions.erase(smaller.actions.begin() + static_cast<long>(i));
        if (stillFails(smaller)) {
            performance = std::move(smaller);
            progress = true;
        }
    }
    return progress;
}

void removeController(Performance& performance, int index) {
    Config& config = performance.config;
    for (int i = index; i + 1 < config.controllerCount; ++i) {
        config.controllers[i] = config.controllers[i + 1];
    }
    --config.controllerCount;
    std::vector<PerformanceAction> kept;
    for (PerformanceAction action : performance.actions) {
        if (action.kind == PerformanceAction::PadTest) {
            if (action.controllerIndex == index) continue;
            if (action.controllerIndex > index) --action.controllerIndex;
        }
        kept.push_back(action);
    }
    performance.actions = kept;
}

void removePad(Performance& performance, int controllerIndex, int padIndex) {
    ControllerConfig& controller = performance.config.controllers[controllerIndex];
    for (int i = padIndex; i + 1 < controller.padCount; ++i) {
        controller.pads[i] = controller.pads[i + 1];
    }
    --controller.padCount;
    std::vector<PerformanceAction> kept;
    for (PerformanceAction action : performance.actions) {
        if (action.kind == PerformanceAction::PadTest &&
            action.controllerIndex == controllerIndex) {
            if (action.padIndex == padIndex) continue;
            if (action.padIndex > padIndex) --action.padIndex;
        }
        kept.push_back(action);
    }
    performance.actions = kept;
}

using Simplification = std::function<bool(Performance&)>;

// Each returns false when it has nothing to change.
std::vector<Simplification> featureSimplifications() {
    return {
        [](Performance& p) { return std::exchange(p.config.chordPassthroughEnabled, false); },
        [](Performance& p) { return std::exchange(p.config.rootDetectEnabled, false); },
        [](Performance& p) { return std::exchange(p.config.rootDetectCCEnabled, false); },
        [](Performance& p) { return std::exchange(p.config.chordExpandEnabled, false); },
        [](Performance& p) { return std::exchange(p.config.chordExpandLiveUpdate, false); },
        [](Performance& p) { return std::exchange(p.config.chordDebounceMs, 0) != 0; },
        [](Performance& p) { return std::exchange(p.config.transposeChannel, 0) != 0; },
        [](Performance& p) { return std::exchange(p.config.chordLatchMode, 0) != 0; },
        [](Performance& p) { return std::exchange(p.config.frippertronicsDecay, 0) != 0; },
        [](Performance& p) { return std::exchange(p.config.looperDoubleTapCount, 0) != 0; },
        [](Performance& p) { return std::exchange(p.config.looperEnabled, false); },
    };
}

bool tryKeep(Performance& performance, Performance candidate,
             const std::function<bool(const Performance&)>& stillFails) {
    if (!stillFails(candidate)) return false;
    performance = std::move(candidate);
    return true;
}

bool shrinkConfiguration(Performance& performance,
                         const std::function<bool(const Performance&)>& stillFails) {
    bool progress = false;
    for (const Simplification& simplify : featureSimplifications()) {
        Performance candidate = performance;
        if (simplify(candidate)) progress |= tryKeep(performance, candidate, stillFails);
    }
    for (int i = performance.config.controllerCount; i-- > 0;) {
        Performance candidate = performance;
        removeController(candidate, i);
        progress |= tryKeep(performance, candidate, stillFails);
    }
    for (int c = 0; c < performance.config.controllerCount; ++c) {
        for (int p = performance.config.controllers[c].padCount; p-- > 0;) {
            Performance candidate = performance;
            removePad(candidate, c, p);
            progress |= tryKeep(performance, candidate, stillFails);
        }
    }
    // The ending stops and clears the looper with its STOP and CLEAR controls; without them
    // a loop would go on playing, and its notes would rightly still sound.
    for (int i = performance.config.looperControlCount; i-- > 0;) {
        const LooperAction action = performance.config.looperControls[i].action;
        if (action == LooperAction::STOP || action == LooperAction::CLEAR) continue;
        Performance candidate = performance;
        LooperControl* controls = candidate.config.looperControls;
        std::copy(controls + i + 1, controls + candidate.config.looperControlCount, controls + i);
        --candidate.config.looperControlCount;
        progress |= tryKeep(performance, candidate, stillFails);
    }
    return progress;
}

std::set<std::string> faultSignature(const PerformanceOutcome& outcome) {
    std::set<std::string> signature;
    for (const std::string& sounding : outcome.sounding) {
        signature.insert("sounding" +
                         sounding.substr(sounding.find(" ch "),
                                         sounding.find(" note ") - sounding.find(" ch ")));
    }
    for (const std::string& fault : outcome.faults) {
        const size_t channel = fault.find(", ch ");
        const std::string where =
            channel == std::string::npos
                ? std::string()
                : fault.substr(channel, fault.find(',', channel + 1) - channel);
        signature.insert(fault.substr(0, fault.find(':')) + where);
    }
    return signature;
}

// The keys whose values differ from the reference's.
nlohmann::json difference(const nlohmann::json& value, const nlohmann::json& reference) {
    nlohmann::json result = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!reference.contains(it.key()) || reference[it.key()] != it.value()) {
            result[it.key()] = it.value();
        }
    }
    return result;
}

nlohmann::json configurationOverDefaults(const Config& config) {
    Config defaults;
    defaults.resetToDefaults();
    defaults.controllerCount = 1;
    defaults.controllers[0].padCount = 1;
    const nlohmann::json reference = nlohmann::json::parse(writeConfigJson(defaults));
    nlohmann::json json = difference(nlohmann::json::parse(writeConfigJson(config)), reference);
    const nlohmann::json& defaultController = reference["controllers"][0];
    nlohmann::json controllers = nlohmann::json::array();
    for (const nlohmann::json& controller : json.value("controllers", nlohmann::json::array())) {
        nlohmann::json compact = difference(controller, defaultController);
        if (compact.contains("pads")) {
            nlohmann::json pads = nlohmann::json::array();
            for (const nlohmann::json& pad : compact["pads"]) {
                pads.push_back(difference(pad, defaultController["pads"][0]));
            }
            compact["pads"] = pads;
        }
        controllers.push_back(compact);
    }
    json["controllers"] = controllers;
    return json;
}

}  // namespace

bool sharesAFault(const PerformanceOutcome& outcome, const PerformanceOutcome& original) {
    const std::set<std::string> wanted = faultSignature(original);
    for (const std::string& fault : faultSignature(outcome)) {
        if (wanted.count(fault)) return true;
    }
    return false;
}

Performance shrinkPerformance(const Performance& failing,
                              const std::function<bool(const Performance&)>& stillFails) {
    Performance performance = failing;
    bool progress = true;
    while (progress) {
        progress = shrinkEvents(performance, stillFails);
        progress |= shrinkActions(performance, stillFails);
        progress |= shrinkConfiguration(performance, stillFails);
    }
    return performance;
}

std::string describePerformance(const Performance& performance) {
    std::ostringstream text;
    text << configurationOverDefaults(performance.config).dump() << "\n";
    const std::vector<PerformanceEvent> events = performance.eventsWithEnding();
    const std::vector<PerformanceAction> actions = performance.actionsWithEnding();
    size_t nextAction = 0;
    // At one time the player delivers the input first, then the actions.
    auto writeActionsBefore = [&](uint64_t time) {
        for (; nextAction < actions.size() && actions[nextAction].time < time; ++nextAction) {
            const PerformanceAction& action = actions[nextAction];
            text << action.time;
            if (action.kind == PerformanceAction::Panic) {
                text << " panic\n";
            } else if (action.kind == PerformanceAction::Save) {
                text << " save: change " << int(action.saveChange) << " value "
                     << int(action.saveValue) << "\n";
            } else {
                text << " pad " << int(action.controllerIndex) << " " << int(action.padIndex)
                     << "\n";
            }
        }
    };
    for (const PerformanceEvent& event : events) {
        writeActionsBefore(event.time);
        static const char* const kWords[] = {"on", "off", "cc"};
        text << event.time << " " << kWords[event.kind] << " " << int(event.channel) << " "
             << int(event.data1);
        if (event.kind != PerformanceEvent::NoteOff) text << " " << int(event.data2);
        if (event.device) text << " @" << event.device;
        text << "\n";
    }
    writeActionsBefore(uint64_t{performance.endTime()} + 1);
    return text.str();
}

}  // namespace padchorus::test
