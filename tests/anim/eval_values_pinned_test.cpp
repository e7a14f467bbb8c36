// The values qvx anim eval prints for the bench package (with and without script actions) and for a chain
// of ended calculating actions, pinned by a hash of the whole JSON output: faster evaluation must give
// exactly the same numbers, frame by frame.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

TEST(EvalValuesPinned, BenchPackageAndCalculatingChainKeepTheirValues) {
    qvtest::TTempDir dir;
    struct Case {
        std::vector<std::string> make; // the bench-package options; none: the chain fixture
        std::string animation;
        uint64_t hash;
        size_t size;
    };
    const std::vector<Case> cases{
        {{}, "Bench", 0xebe12753ae289f3cull, 320317},
        {{"--scripts", "4"}, "Bench", 0x45d3f1ab5f6d7e3full, 342526},
        {{"chain"}, "Load", 0x1d08d757065f0a96ull, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string file;
        if (!c.make.empty() && c.make[0] == "chain") {
            file = (qvtest::SourceDir() / "tests/data/anim/chain.qpk").string();
        } else {
            file = (dir.Path() / ("bench" + std::to_string(n++) + ".qpk")).string();
            std::vector<std::string> args{"anim", "bench-package", file};
            args.insert(args.end(), c.make.begin(), c.make.end());
            ASSERT_EQ(qvtest::RunQvx(args).code, 0);
        }
        const qvtest::TQvxResult r =
            qvtest::RunQvx({"--json", "anim", "eval", file, "--animation", c.animation, "--all"});
        ASSERT_EQ(r.code, 0) << r.err;
        if (c.size) EXPECT_EQ(r.out.size(), c.size) << file;
        EXPECT_EQ(Fnv1a(r.out), c.hash) << file << "\n" << r.out.substr(0, 400);
    }
}

} // namespace
