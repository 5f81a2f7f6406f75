#pragma once

#include <stdexcept>
#include <string>

namespace padchorus {

// The output could not be written; the message names the file.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `content` to a temporary file beside `path` and moves it over `path`, so that a
// reader never sees a half-written file and a failed write leaves any old file untouched.
// Throws OutputError on failure, after removing the temporary file.
void replaceFile(const std::string& path, const std::string& content);

}  // namespace padchorus
