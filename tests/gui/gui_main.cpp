// GUI tests run against the real widgets under Xvfb (CTest wraps this program in xvfb-run).
#include "ui/workspace/studio_application.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
    qv::TStudioApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
