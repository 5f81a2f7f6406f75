#include "PresetRequests.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

#include "config/Config.h"
#include "config/ConfigJson.h"
#include "config/PresetLibrary.h"

namespace padchorus {

namespace {

// A file name holds 255 bytes; ".json" and the temporary suffix of a safe write need the rest.
constexpr size_t kMaxPresetNameBytes = 120;

using Json = nlohmann::json;

struct TableLimit {
    const char* key;
    int limit;
    const char* what;
};

const TableLimit kDocumentTables[] = {
    {"controllers", kMaxControllers, "transformers"},
    {"noteMaps", kMaxNoteMaps, "note maps"},
    {"looperControls", kMaxLooperControls, "looper triggers"},
    {"looperDoubleTaps", kMaxLooperDoubleTaps, "looper double taps"},
};

const TableLimit kControllerTables[] = {
    {"pads", kMaxPads, "pads"},
    {"connections", kMaxConnections, "connections"},
    {"ccRoutes", kMaxCCRoutes, "CC routes"},
    {"noteToCCRules", kMaxNoteToCCRules, "note-to-CC rules"},
    {"ccToNoteRules", kMaxCCToNoteRules, "CC-to-note rules"},
};

std::string ownerName(const Json& owner, const char* kind) {
    const auto name = owner.find("name");
    if (name == owner.end() || !name->is_string()) return kind;
    return std::string(kind) + " \"" + name->get<std::string>() + "\"";
}

void noteCut(const Json& holder, const TableLimit& table, const std::string& owner,
             std::string& said) {
    const auto list = holder.find(table.key);
    if (list == holder.end() || !list->is_array()) return;
    const size_t count = list->size();
    if (count <= static_cast<size_t>(table.limit)) return;
    if (!said.empty()) said += "; ";
    said += std::to_string(count - table.limit) + " of " + std::to_string(count) + " " +
            table.what + (owner.empty() ? "" : " of " + owner) +
            " were left out (PadChorus holds " + std::to_string(table.limit) + ")";
}

void noteNestedCuts(const Json& document, std::string& said) {
    const auto controllers = document.find("controllers");
    if (controllers != document.end() && controllers->is_array()) {
        for (size_t i = 0; i < controllers->size() && i < size_t(kMaxControllers); ++i) {
            const Json& controller = (*controllers)[i];
            if (!controller.is_object()) continue;
            for (const TableLimit& table : kControllerTables) {
                noteCut(controller, table, ownerName(controller, "transformer"), said);
            }
        }
    }
    const auto maps = document.find("noteMaps");
    if (maps == document.end() || !maps->is_array()) return;
    for (size_t i = 0; i < maps->size() && i < size_t(kMaxNoteMaps); ++i) {
        const Json& map = (*maps)[i];
        if (map.is_object())
            noteCut(map, {"entries", kMaxNoteMapEntries, "entries"}, ownerName(map, "map"), said);
    }
}

}  // namespace

const char* const kPresetNotWritten = "the file could not be written in the presets folder";
const char* const kPresetNotFound = "there is no such preset file";

std::string presetNameProblem(const std::string& name) {
    if (name == "." || name == "..") return "\".\" and \"..\" cannot be preset names";
    if (name.find('/') != std::string::npos) return "a preset name cannot hold \"/\"";
    if (name.find('\0') != std::string::npos) return "a preset name cannot hold a zero character";
    if (name.size() > kMaxPresetNameBytes) {
        return "a preset name holds at most " + std::to_string(kMaxPresetNameBytes) +
               " bytes (accented letters take two)";
    }
    return "";
}

std::string presetFailure(const std::string& name, const std::string& verb,
                          const std::string& why) {
    return "Preset \"" + name + "\" was not " + verb + ": " + why + ".";
}

std::string presetLoadProblem(const std::string& engineError) {
    if (engineError.find("JSON") != std::string::npos)
        return "the file is damaged (not valid JSON)";
    if (!engineError.empty() && engineError.find("read") == std::string::npos) return engineError;
    return "the file is missing or cannot be read";
}

std::string savePresetDocument(const std::string& name, const std::string& description,
                               const std::string& documentText) {
    const auto config = std::make_unique<Config>();
    config->resetToDefaults();
    if (!Json::parse(documentText, nullptr, false).is_object() ||
        !readConfigJson(*config, documentText.data(), documentText.size())) {
        return "the page's settings are not a configuration document";
    }
    if (!padchorus::savePreset(QString::fromStdString(name), QString::fromStdString(description),
                               *config)) {
        return kPresetNotWritten;
    }
    return "";
}

std::string readerCuts(const std::string& documentText) {
    const Json document = Json::parse(documentText, nullptr, false);
    if (!document.is_object()) return "";
    std::string said;
    for (const TableLimit& table : kDocumentTables) noteCut(document, table, "", said);
    noteNestedCuts(document, said);
    return said.empty() ? "" : said + ".";
}

}  // namespace padchorus
