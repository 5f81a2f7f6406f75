/*
 * Replaces a file in one step. The content goes to a new temporary file beside the target, which
 * is then renamed over it. On any failure the temporary file is removed and an OutputError is
 * thrown carrying the path, the failed step and the system error text.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace padchorus {

namespace {

[[noreturn]] void fail(const std::string& path, const char* what, int error) {
    throw OutputError(path + ": " + what + ": " + std::strerror(error));
}

bool writeAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // Interrupted writes are retried; an error or a zero-byte write returns false with errno
        // left for the caller.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// mkstemp creates the file readable by its owner only; give it the mode a new file gets.
void applyDefaultMode(int fd) {
    // umask can only be read by setting it, so it is restored at once; a mask of 022 gives the
    // file mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

void replaceFile(const std::string& path, const std::string& content) {
    std::string pattern = path + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(path, "cannot create", errno);
    applyDefaultMode(fd);
    bool written = writeAll(fd, content);
    // Saved before close, which may overwrite errno; a close failure is counted only when the
    // write succeeded, so the first error is reported.
    int writeError = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (written && std::rename(temporary.data(), path.c_str()) == 0) return;
    int error = written ? errno : writeError;
    ::unlink(temporary.data());
    fail(path, written ? "cannot replace" : "cannot write", error);
}

}  // namespace padchorus
