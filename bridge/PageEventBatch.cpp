#include "PageEventBatch.h"

#include <algorithm>

namespace padchorus {

namespace {

const char* const kPadActivity = "padchorus-pad-activity";
const char* const kDeviceChange = "padchorus-device-change";

bool isSameFlash(const PageEvent& earlier, const PageEvent& later) {
    if (earlier.name != later.name) return false;
    if (later.name == kDeviceChange) return true;
    return later.name == kPadActivity && earlier.payload == later.payload;
}

}  // namespace

bool isTraceEvent(const PageEvent& event) {
    return event.name == "padchorus-midi-trace";
}

// The page marks the pad hit last in each card, so a repeated hit moves to the end rather
// than staying where the first one was.
void PageEventBatch::add(PageEvent event) {
    text_.reset();
    textWithoutTrace_.reset();
    if (event.name == kPadActivity || event.name == kDeviceChange) {
        const auto repeated = std::find_if(events_.begin(), events_.end(), [&](const PageEvent& e) {
            return isSameFlash(e, event);
        });
        if (repeated != events_.end()) {
            if (event.name == kDeviceChange) return;
            events_.erase(repeated);
        }
    }
    events_.push_back(std::move(event));
}

const std::string& PageEventBatch::text() const {
    if (!text_) text_ = buildText(true);
    return *text_;
}

const std::string& PageEventBatch::textWithoutTrace() const {
    if (!textWithoutTrace_) textWithoutTrace_ = buildText(false);
    return *textWithoutTrace_;
}

std::string PageEventBatch::buildText(bool withTrace) const {
    PagePayload pairs = PagePayload::array();
    for (const PageEvent& event : events_) {
        if (withTrace || !isTraceEvent(event)) {
            pairs.push_back(PagePayload::array({event.name, event.payload}));
        }
    }
    return payloadText(pairs);
}

}  // namespace padchorus
