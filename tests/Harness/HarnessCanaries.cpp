// Cases that misbehave on purpose, run by ExpectHarness.cmake: the test main
// must stop a case that runs past its limit, name it and go on with the
// cases after it, and must say a skipped case with its reason.
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(HarnessCanaries, Hangs)
{
    for (;;) QThread::sleep(1);
}

TEST(HarnessCanaries, RunsAfterTheHungCase)
{
    SUCCEED();
}

TEST(HarnessCanaries, Skips)
{
    GTEST_SKIP() << "the reason given";
}

TEST(HarnessCanaries, Passes)
{
    EXPECT_EQ(1 + 1, 2);
}

}  // namespace
