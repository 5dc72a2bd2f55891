/*
 * Checks that a Responder and its copies hand the callback one answer at most. The first resolve
 * or reject wins, even when copies race on separate threads. Also checks that reject_message sends
 * its text as a quoted JSON string.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/shell.h"

namespace molvex::shell {
namespace {

struct Answer {
    bool ok;
    std::string json;
};

TEST(Responder, OnlyTheFirstAnswerIsDelivered) {
    std::vector<Answer> answers;
    Responder responder([&](bool ok, std::string json) { answers.push_back({ok, std::move(json)}); });
    // The copy answers first, so the original's later reject and the copy's second resolve must
    // both be dropped: delivery is expected to be shared by every copy, not kept per object.
    Responder copy = responder;
    copy.resolve_json("1.0");
    responder.reject_message("late");
    copy.resolve_json("2.0");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].json, "1.0");
}

TEST(Responder, RacingThreadsDeliverExactlyOnce) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> delivered = 0;
        Responder responder([&](bool, std::string) { ++delivered; });
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            // Each thread captures its own copy by value, so only state shared between copies can
            // stop a second delivery.
            threads.emplace_back([responder, i]() mutable {
                if (i % 2 == 0) {
                    responder.resolve_json("null");
                } else {
                    responder.reject_message("no");
                }
            });
        }
        // Clearing the vector joins every jthread, so all four answers have been tried before the
        // count is read; 200 rounds give the race many chances to deliver twice.
        threads.clear();
        ASSERT_EQ(delivered.load(), 1);
    }
}

TEST(Responder, RejectMessageSendsAJsonString) {
    struct Case {
        std::string message;
        std::string json;
    };
    // Quotes, backslashes and newlines must come back escaped and markup unchanged, while an
    // invalid byte is replaced by a valid sequence, so the sent text stays well-formed JSON.
    const Case cases[] = {
        {"Command x not found", R"("Command x not found")"},
        {"quote \" and \\ and\nline", R"("quote \" and \\ and\nline")"},
        {"</script>", R"("</script>")"},
        {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
    };
    for (const auto& c : cases) {
        std::string sent;
        Responder responder([&](bool ok, std::string json) {
            EXPECT_FALSE(ok);
            sent = std::move(json);
        });
        responder.reject_message(c.message);
        EXPECT_EQ(sent, c.json);
    }
}

}  // namespace
}  // namespace molvex::shell
