#pragma once

#include <string>

namespace padchorus {

// The wording and the checks behind the page's preset requests and imports, so that every
// refusal reaches the musician as a reason, not as silence.

extern const char* const kPresetNotWritten;
extern const char* const kPresetNotFound;

// Why a preset name cannot be a file in the presets folder ("" when it can): ".", "..", a '/',
// a zero character, or more bytes than a file name leaves room for.
std::string presetNameProblem(const std::string& name);

// 'Preset "Gig" was not saved: <why>.'
std::string presetFailure(const std::string& name, const std::string& verb, const std::string& why);

// Why loading failed, in the musician's words, from the engine's own reason.
std::string presetLoadProblem(const std::string& engineError);

// Stores the page's document as the preset, read with the configuration reader over the
// defaults, without touching the live configuration. Returns "" or why it was not stored.
std::string savePresetDocument(const std::string& name, const std::string& description,
                               const std::string& documentText);

// What the configuration reader will leave out of a document because its tables are full
// ("5 of 40 pads of "Kit" were left out"), or "" when everything fits.
std::string readerCuts(const std::string& documentText);

}  // namespace padchorus
