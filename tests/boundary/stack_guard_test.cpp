// The stack-overrun policy in the linked core: QueryRaiseOnStackOverrun
// decides between raising 0xC0000409 and the standard report.
#include <gtest/gtest.h>

#include <csignal>

#include "lzhfilter/host_interface.h"
#include "platform/brelvin.h"
#include "filter/stack_guard.h"

// Code built with stack protection calls this when a guard value has changed; declaring it lets
// the tests enter there without damaging a stack.
extern "C" void __stack_chk_fail(void);

namespace {

class StackGuard : public testing::Test {
protected:
    // The setting outlives the fixture object, and the first test expects 0 before anything is
    // set.
    void TearDown() override { BrelvinSetRaiseOnStackOverrun(0); }
};

TEST_F(StackGuard, TheHostCoreLibraryAnswersWhatWasSet) {
    EXPECT_EQ(QueryRaiseOnStackOverrun(), 0) << "no raise until a host asks for it";
    BrelvinSetRaiseOnStackOverrun(1);
    EXPECT_EQ(QueryRaiseOnStackOverrun(), 1);
    BrelvinSetRaiseOnStackOverrun(-7);
    EXPECT_EQ(QueryRaiseOnStackOverrun(), -7);
}

TEST_F(StackGuard, AnyNonzeroAnswerRaisesTheCodeWithNoParameters) {
    // 0x10000 has its low 16 bits clear, so an answer narrowed to 16 bits would read as 0 and miss
    // the raise.
    for (int32_t answer : {1, -1, 0x10000}) {
        BrelvinSetRaiseOnStackOverrun(answer);
        try {
            HandleStackOverrun();
            FAIL() << "the handler returned";
        } catch (const LzhNonContinuableException& raised) {
            EXPECT_EQ(raised.code, 0xC0000409u) << "answer " << answer;
            EXPECT_EQ(raised.parameterCount, 0u) << "answer " << answer;
        }
    }
}

TEST_F(StackGuard, TheCompilersEntryReachesThePolicy) {
    BrelvinSetRaiseOnStackOverrun(1);
    EXPECT_THROW(__stack_chk_fail(), LzhNonContinuableException);
}

TEST_F(StackGuard, AnswerZeroGivesTheStandardReportAndAborts) {
    // The threadsafe style starts the test binary anew for each death test, so the abort ends that
    // child and not this run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BrelvinSetRaiseOnStackOverrun(0);
    EXPECT_EXIT(HandleStackOverrun(), testing::KilledBySignal(SIGABRT),
                "\\*\\*\\* stack smashing detected \\*\\*\\*: terminated");
    EXPECT_EXIT(__stack_chk_fail(), testing::KilledBySignal(SIGABRT), "stack smashing detected");
}

}  // namespace
