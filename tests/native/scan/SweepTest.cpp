// TovraneScan --sweep on the in-memory platform.
#include <gtest/gtest.h>

#include "tests/native/scan/SweepFixture.h"

using Lines = std::vector<std::string>;

namespace {

struct Sweep : SweepFixture, ::testing::Test {};

}  // namespace

TEST_F(Sweep, Draft) {
    LayOut();
    EXPECT_EQ(Scan({"--sweep", "--repair", "--manifest", "m.txt"}), 1);
    std::printf("%s\n", console.text.c_str());
    std::printf("%s\n", Bytes("C:\\work\\m.txt").c_str());
    EXPECT_EQ(Scan({"--undo", "m.txt"}), 0);
    std::printf("%s\n", console.text.c_str());
    for (auto& e : LogEvents()) std::printf("%s\n", e.c_str());
}
