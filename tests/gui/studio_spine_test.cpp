// The studio and the spine's fixed order agree: every step the order names is provided, so none is
// ever skipped for want of a provider.
#include "app/startup.h"
#include "tests/gui/studio_test.h"

#include <gtest/gtest.h>

namespace {

class StudioSpine : public qvtest::TStudioTest {};

TEST_F(StudioSpine, TheStudioProvidesEveryStepOfTheFixedOrder) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(qv::Spine, nullptr);
    EXPECT_EQ(qv::Spine->MissingSteps(), std::vector<std::string>{});
}

} // namespace
