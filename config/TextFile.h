#pragma once

#include <QString>
#include <string>

namespace padchorus {

// Larger files are refused rather than read: no configuration, preset or note map comes near
// this, and a wrongly picked file (a recording, a video) must not exhaust memory.
constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;

// Replaces the file safely: the text goes to a temporary file in the same folder, which then
// takes the file's place, so readers see the complete old or the complete new content, never
// a mix. Line ends are written as CRLF. The folder must exist. Returns whether the new
// content is in place; on failure the old file is untouched.
bool writeTextFileSafely(const QString& path, const std::string& text);

// Reads the whole file as bytes. False when it is missing, not a regular file, unreadable or
// larger than kMaxTextFileBytes.
bool readTextFile(const QString& path, std::string& text);

// Every line end written as CRLF; CRLF pairs already present stay as they are.
std::string withCrlfLineEnds(const std::string& text);

}  // namespace padchorus
