#include <gtest/gtest.h>

#include "ui/window/WebViewRendering.h"

namespace padchorus::test {
namespace {

struct RendererCase {
    const char* name;
    bool software;
};

TEST(WebViewRendering, onlyRasterizersThatRunOnTheProcessorCountAsSoftwareOpenGl) {
    const RendererCase cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"virgl", false},
        {"", false},
    };
    for (const RendererCase& c : cases) {
        EXPECT_EQ(isSoftwareOpenGl(QString::fromLatin1(c.name)), c.software) << c.name;
    }
}

}  // namespace
}  // namespace padchorus::test
