// The tests' log capture: a capture inside another (a fixture's quiet capture and a test's own) sees the
// same lines, and the outer one goes on capturing once the inner one is gone.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/Log.h"

namespace nf {
namespace {

TEST(LogCaptureTest, CapturesNest) {
    test::LogCapture outer;
    log::Info("before");
    {
        test::LogCapture inner;
        log::Error("during");
        EXPECT_EQ(inner.lines.size(), 1u);
        EXPECT_TRUE(inner.Contains("during"));
        EXPECT_EQ(inner.errors.size(), 1u);
    }
    log::Info("after");
    EXPECT_TRUE(outer.Contains("before"));
    EXPECT_TRUE(outer.Contains("during"));
    EXPECT_TRUE(outer.Contains("after"));
    EXPECT_EQ(outer.errors.size(), 1u);
}

}  // namespace
}  // namespace nf
