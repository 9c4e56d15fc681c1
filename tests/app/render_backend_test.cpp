#include "app/render_backend.h"

#include <gtest/gtest.h>

namespace plr {
namespace {

struct RendererCase {
    const char* renderer;
    bool software;
};

class RenderBackendTest : public ::testing::TestWithParam<RendererCase> {};

TEST_P(RenderBackendTest, CpuRasterizersAreToldFromGpus) {
    EXPECT_EQ(isSoftwareRasterizer(QString::fromLatin1(GetParam().renderer)), GetParam().software)
        << GetParam().renderer;
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, RenderBackendTest,
    ::testing::Values(RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                      RendererCase{"softpipe", true},
                      RendererCase{"Google SwiftShader", true},
                      RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                      RendererCase{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false},
                      RendererCase{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}));

} // namespace
} // namespace plr
