// The program-wide prompt is asked from worker threads (parameter transfer,
// fault journal, recording): ScriptedPrompt and the prompt switch must be
// safe under concurrent use.
#include "core/Prompt.h"
#include "core/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace relvo7 {
namespace {

// Four threads ask 50 times each against one shared ScriptedPrompt. The 200 queued answers
// alternate No (even index) and Yes (odd index), so the totals come out at exactly 100 and 100
// only if each answer is handed out once, whatever order the threads take them in.
TEST(PromptThreads, ScriptedAnswersAreHandedOutOnceEach)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    ScriptedPrompt scripted;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        scripted.addAnswer(i % 2 ? PromptYes : PromptNo);
    // Installs scripted as the program-wide prompt, so prompt() called inside the worker threads
    // reaches this object.
    ScopedPrompt installed(scripted);

    std::atomic<int> yes{0}, no{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                // Every thread asks through prompt() itself rather than through scripted directly,
                // so the switch that picks the installed prompt is exercised concurrently too.
                const PromptButton b = prompt().ask({QStringLiteral("Uwaga"), QStringLiteral("?"),
                                                     PromptIcon::Question, PromptYes | PromptNo, PromptNo});
                (b == PromptYes ? yes : no)++;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(yes.load(), kThreads * kPerThread / 2);
    EXPECT_EQ(no.load(), kThreads * kPerThread / 2);
    // shown() keeps every request, so 200 entries means no question was lost. unscripted() at 0
    // means no question arrived after the queue ran dry.
    EXPECT_EQ(scripted.shown().size(), kThreads * kPerThread);
    EXPECT_EQ(scripted.unscripted(), 0);
}

TEST(PromptThreads, WithoutAPromptTheDefaultButtonAnswers)
{
    // With no prompt installed, prompt() still returns something that answers with the request's
    // default button, here PromptNo.
    setPrompt(nullptr);
    EXPECT_EQ(prompt().ask({QStringLiteral("Uwaga"), QStringLiteral("test"), PromptIcon::Warning,
                            PromptYes | PromptNo, PromptNo}),
              PromptNo);
}

} // namespace
} // namespace relvo7
