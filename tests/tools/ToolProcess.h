#pragma once

#include <string>
#include <vector>

namespace padchorus {

// A scratch folder removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct ToolResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the render tool built with the project, with `input` on its standard input.
ToolResult runRenderTool(const std::vector<std::string>& arguments, const std::string& input = "");

}  // namespace padchorus
