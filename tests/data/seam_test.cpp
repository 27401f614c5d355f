/*
 * Exercises call replacement and queued answers, both of which last only as long as the SeamScope
 * objects they hand back. A Seam calls its newest live replacement, or its default when none is
 * left. A NextAnswer gives out queued values or failures in order and yields nullopt once the
 * queue is empty.
 */
#include "data/seam.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace korvane {
namespace {

TEST(Seam, NewestReplacementInScopeWinsWhateverOrderScopesEnd) {
    Seam<int(int)> seam([](int x) { return x; });
    EXPECT_FALSE(seam.replaced());
    auto outer = seam.replace([](int x) { return x * 10; });
    auto inner = seam.replace([](int x) { return x * 100; });
    EXPECT_EQ(seam(2), 200);
    // The outer scope ends first: the inner replacement stays in force.
    outer.reset();
    EXPECT_EQ(seam(2), 200);
    inner.reset();
    // The result is 2, not 20: the outer replacement ended earlier, so ending the inner one must
    // not bring it back.
    EXPECT_EQ(seam(2), 2);
    EXPECT_FALSE(seam.replaced());
    {
        const SeamScope again = seam.replace({}); // empty: the default, but still replaced
        EXPECT_TRUE(seam.replaced());
        EXPECT_EQ(seam(3), 3);
    }
}

TEST(Seam, JoinedScopesEndTogetherAndAMovedScopeOnlyOnce) {
    Seam<std::string()> first([] { return std::string("a"); });
    Seam<std::string()> second([] { return std::string("b"); });
    {
        SeamScope both = first.replace([] { return std::string("A"); });
        // The joined scope now undoes both replacements, so whichever object finally owns it
        // restores both seams together.
        both.join(second.replace([] { return std::string("B"); }));
        SeamScope moved = std::move(both);
        both.reset(); // moved from: undoes nothing
        EXPECT_EQ(first() + second(), "AB");
    }
    EXPECT_EQ(first() + second(), "ab");
}

TEST(NextAnswer, AnswersInOrderRemembersTheRequestAndForgetsAtScopeEnd) {
    NextAnswer<bool, std::string> answers;
    // With nothing queued the call still records its request, which the next line checks.
    EXPECT_EQ(answers.take("unanswered"), std::nullopt);
    EXPECT_EQ(answers.lastRequest(), "unanswered");
    {
        const SeamScope scope = answers.answer(true, false);
        EXPECT_EQ(answers.pending(), 2u);
        EXPECT_EQ(answers.take("first"), true);
        EXPECT_EQ(answers.take("second"), false);
        EXPECT_EQ(answers.take("third"), std::nullopt); // each answer is used once
        EXPECT_EQ(answers.lastRequest(), "third");
        // This answer is never taken, so the zero pending count below shows that ending the scopes
        // also discards unused answers.
        const SeamScope more = answers.answer(true);
    }
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(answers.lastRequest(), std::nullopt);
}

TEST(NextAnswer, AQueuedFailureIsThrownInItsTurn) {
    NextAnswer<int> answers;
    const SeamScope scope = answers.answer(1);
    const SeamScope failing = answers.fail(std::runtime_error("unreadable"));
    EXPECT_EQ(answers.take(), 1);
    try {
        (void)answers.take();
        ADD_FAILURE() << "no failure thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "unreadable");
    }
    // The throwing call used up the queued failure, so it is not thrown again.
    EXPECT_EQ(answers.take(), std::nullopt);
}

} // namespace
} // namespace korvane
