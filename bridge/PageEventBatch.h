#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ReportEvents.h"

namespace padchorus {

// The page events of one delivery, in the order they came, with their JSON text built once
// and shared by every page that takes them: the window's and each remote browser's. Repeated
// hits of one pad within the batch are one flash, so they are kept once, at the latest hit's
// place; so is a repeated device change. Trace records are all kept. Message thread only.
class PageEventBatch {
public:
    void add(PageEvent event);
    bool empty() const { return events_.empty(); }
    const std::vector<PageEvent>& events() const { return events_; }

    // A JSON array of [name, payload] pairs, as the page's bridge takes it; the second form
    // leaves the trace out, for a page that has not asked for it ("[]" when nothing is left).
    const std::string& text() const;
    const std::string& textWithoutTrace() const;

private:
    std::string buildText(bool withTrace) const;

    std::vector<PageEvent> events_;
    mutable std::optional<std::string> text_;
    mutable std::optional<std::string> textWithoutTrace_;
};

bool isTraceEvent(const PageEvent& event);

}  // namespace padchorus
