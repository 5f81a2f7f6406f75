#include "PresetLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <vector>

#include "ConfigJsonDocument.h"
#include "ConfigPaths.h"
#include "JsonParse.h"
#include "TextFile.h"

namespace padchorus {

namespace {

constexpr int kIndent = 2;

QString presetFilePath(const QString& name) {
    return presetsFolderPath() + QLatin1Char('/') + name + QStringLiteral(".json");
}

std::string printed(const Json& document) {
    return document.dump(kIndent, ' ', false, Json::error_handler_t::ignore);
}

// The page's snapshots are read with the generic parser: any valid JSON, no nesting limit.
Json parsedFile(const QString& path) {
    std::string text;
    if (!readTextFile(path, text)) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

int64_t savedAtOf(const Json& meta) {
    auto found = meta.find("savedAt");
    if (found == meta.end()) return 0;
    if (found->is_number_integer()) {
        return found->is_number_unsigned()
                   ? static_cast<int64_t>(std::min<uint64_t>(found->get<uint64_t>(),
                                                             std::numeric_limits<int64_t>::max()))
                   : found->get<int64_t>();
    }
    if (found->is_number_float()) {
        double seconds = std::trunc(found->get<double>());
        if (std::fabs(seconds) < 9.2e18) return static_cast<int64_t>(seconds);
    }
    return 0;
}

std::string descriptionOf(const Json& meta) {
    auto found = meta.find("description");
    if (found == meta.end()) return std::string();
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return found->dump();
    return std::string();
}

Json listEntry(const QFileInfo& file) {
    Json entry = Json::object();
    entry["name"] = file.completeBaseName().toStdString();
    entry["savedAt"] = 0;
    entry["description"] = "";
    const Json document = parsedFile(file.filePath());
    if (document.is_object()) {
        auto meta = document.find("_meta");
        if (meta != document.end() && meta->is_object()) {
            entry["savedAt"] = savedAtOf(*meta);
            entry["description"] = descriptionOf(*meta);
        }
    }
    return entry;
}

}  // namespace

bool isValidPresetName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::string listPresets() {
    Json list = Json::array();
    QDir folder(presetsFolderPath());
    if (folder.exists()) {
        const QFileInfoList files =
            folder.entryInfoList({QStringLiteral("*.json")},
                                 QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Unsorted);
        for (const QFileInfo& file : files) list.push_back(listEntry(file));
    }
    return printed(list);
}

bool savePreset(const QString& name, const QString& description, const Config& config) {
    if (!isValidPresetName(name) || !QDir().mkpath(presetsFolderPath())) return false;
    JsonTextWriter document = configDocumentWriter(kIndent, config);
    document.key("_meta");
    document.beginObject();
    document.key("savedAt");
    document.integer(QDateTime::currentMSecsSinceEpoch() / 1000);
    const std::string text = description.toStdString();
    document.key("description");
    document.string(text.data(), text.size());
    document.endObject();
    document.endObject();
    return writeTextFileSafely(presetFilePath(name), document.take());
}

bool loadPreset(const QString& name, const std::function<bool(const std::string&)>& applyText) {
    if (!isValidPresetName(name)) return false;
    std::string text;
    if (!readTextFile(presetFilePath(name), text)) return false;
    return applyText(text);
}

bool deletePreset(const QString& name) {
    if (!isValidPresetName(name)) return false;
    const QString path = presetFilePath(name);
    return QFileInfo(path).isFile() && QFile::remove(path);
}

bool updatePresetDescription(const QString& name, const QString& description) {
    if (!isValidPresetName(name)) return false;
    const QString path = presetFilePath(name);
    Json document = parsedFile(path);
    if (!document.is_object()) return false;
    Json& meta = document["_meta"];
    if (!meta.is_object()) meta = Json{{"savedAt", 0}};
    meta["description"] = description.toStdString();
    return writeTextFileSafely(path, printed(document));
}

}  // namespace padchorus
