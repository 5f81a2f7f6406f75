#pragma once

#include <string>
#include <vector>

#include "bridge/PageSink.h"

namespace padchorus::test {

// A transport that records what the request handling asks of it; the test plays the user
// at the dialogs by calling the kept import callback.
class RecordingSink : public PageSink {
public:
    struct Event {
        std::string name;
        nlohmann::ordered_json payload;
    };

    std::vector<Event> events;
    std::vector<ExportRequest> exports;
    std::vector<std::string> importTitles;
    TextCallback pendingImport;
    std::vector<QUrl> openedUrls;
    std::vector<std::string> loadedPresets;

    void emitPageEvent(const std::string& name, const nlohmann::ordered_json& payload) override {
        events.push_back({name, payload});
    }
    void exportText(const ExportRequest& request) override { exports.push_back(request); }
    void importText(const std::string& title, TextCallback onChosen) override {
        importTitles.push_back(title);
        pendingImport = std::move(onChosen);
    }
    void openExternalUrl(const QUrl& url) override { openedUrls.push_back(url); }
    void presetLoaded(const std::string& name) override { loadedPresets.push_back(name); }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const Event& event : events) names.push_back(event.name);
        return names;
    }
};

}  // namespace padchorus::test
