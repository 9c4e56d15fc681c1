/*
 * Checks that a directory counts as having a GPU only once it holds a render node. An empty
 * directory, a display-only one and a missing one all report false.
 */
#include "app/render_backend.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

namespace plr::testing {
namespace {

TEST(RenderBackendTest, OnlyAGpuRenderNodeCountsAsAGpu) {
    TempDir dri;
    EXPECT_FALSE(hasGpuRenderNode(QString::fromStdString(dri.path())));
    dri.writeFile("card0", "");
    EXPECT_FALSE(hasGpuRenderNode(QString::fromStdString(dri.path()))) << "a display, no renderer";
    dri.writeFile("renderD128", "");
    EXPECT_TRUE(hasGpuRenderNode(QString::fromStdString(dri.path())));
    EXPECT_FALSE(hasGpuRenderNode(QStringLiteral("/no/such/dir")));
}

} // namespace
} // namespace plr::testing
