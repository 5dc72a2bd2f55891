/*
 * Tests PageBridge with two attached fake windows, "main" and "other", a FakeMainQueue that the
 * test thread drains, and a command handler that records each call it sees. A test sends a call
 * through call(), which builds the envelope, passes it to receive and then runs the queue. Answers
 * and events then show up as scripts on a FakeWindow, and messages() decodes them back into JSON.
 * The permission check is wrapped so that each key and origin it is asked about lands in `asked`.
 * Its decision comes from `decide` when that is set, and otherwise from config::check_page_call
 * over `lists`.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "config/permissions.h"
#include "fake_main_queue.h"
#include "shell/page_bridge.h"
#include "shell/task_runtime.h"

namespace molvex::shell {
namespace {

class FakeWindow final : public PageWindow {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    // Records each script instead of running it, so messages() can decode exactly what the page
    // would have received.
    void run_script(const std::string& script) override { scripts.push_back(script); }
    void minimize() override { operations.push_back("minimize"); }
    void close() override { operations.push_back("close"); }
    void show() override { operations.push_back("show"); }
    void start_dragging() override { operations.push_back("start_dragging"); }
    void toggle_maximize() override { operations.push_back("toggle_maximize"); }

    // The messages the page received, decoded as the page decodes them.
    std::vector<Json> messages() const {
        constexpr std::string_view prefix = "window.__shellHost.__receive(";
        std::vector<Json> decoded;
        for (const auto& script : scripts) {
            // Each script must be a single call of the page's receive function ending in ");", and
            // its argument must be pure ASCII, so characters such as U+2028 have to arrive
            // escaped.
            EXPECT_TRUE(script.starts_with(prefix) && script.ends_with(");")) << script;
            // Removes the prefix and the two trailing characters ");", which leaves only the JSON
            // string literal.
            std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
            for (unsigned char c : literal) EXPECT_LT(c, 0x80) << "literal is not ASCII: " << literal;
            // Decodes twice: first the literal into a string, then that string as the message,
            // e.g. "\"{\\\"id\\\":1}\"" gives {"id":1}, which then gives an object with id 1.
            decoded.push_back(Json::parse(Json::parse(literal).get<std::string>()));
        }
        return decoded;
    }

    std::vector<std::string> scripts;
    std::vector<std::string> operations;

private:
    std::string label_;
};

class NoApp final : public AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    TaskRuntime& runtime() override { return runtime_; }
    std::optional<std::string> pick_folder(const FolderDialogOptions&) override { return std::nullopt; }

private:
    ThreadTaskRuntime runtime_{1};
};

// The page calls of a bridge with a small command set: "echo" answers its args, "later" keeps the
// responder for the test, anything else is not handled. The program's own check decides over
// `lists`, which a test may change, unless a test puts a decision of its own in `decide`.
class PageBridgeTest : public ::testing::Test {
protected:
    PageBridgeTest()
        : bridge_(PermissionAuthority{[this](std::string_view name, const CallOrigin& origin) {
                      asked.push_back({std::string(name), origin});
                      return decide ? decide(name, origin) : config::check_page_call(lists, name, origin);
                  }},
                  [this](CommandCall& call) {
                      // Every call that reaches the handler is recorded, including names the
                      // handler does not know and answers false for.
                      handled.push_back(call.name);
                      if (call.name == "echo") {
                          call.responder.resolve_json(call.args.dump());
                          return true;
                      }
                      if (call.name == "later") {
                          // Keeps a copy of the responder so a test can settle the call later,
                          // from a worker thread or after the page is gone.
                          kept.push_back(call.responder);
                          return true;
                      }
                      return false;
                  },
                  app_, queue) {
        // Both windows are attached, so either page can send calls and receive events.
        bridge_.attach(main);
        bridge_.attach(other);
    }

    // Sends one call envelope from the page of `window` and runs the main thread's queue.
    void call(PageWindow& window, int id, std::string_view cmd, std::string args_json, bool local = true) {
        // The command name goes through a JSON dump, so names with spaces or odd characters are
        // quoted correctly, e.g. id 3 and "echo" with args {} give
        // {"id":3,"cmd":"echo","args":{}}.
        std::string envelope = R"({"id":)" + std::to_string(id) + R"(,"cmd":)" + Json(std::string(cmd)).dump();
        // An empty args_json leaves the "args" member out entirely instead of sending an empty
        // value.
        if (!args_json.empty()) envelope += R"(,"args":)" + args_json;
        envelope += "}";
        bridge_.receive(window, envelope, local);
        // Answers only reach the window through the main queue, so the queue must be drained
        // before the test looks at scripts.
        queue.run_all();
    }

    static Json answer(const FakeWindow& window) {
        auto messages = window.messages();
        EXPECT_EQ(messages.size(), 1u);
        // Returns a null Json when nothing arrived, so a missing answer fails the size check
        // instead of indexing an empty vector.
        return messages.empty() ? Json() : messages.back();
    }

    struct Asked {
        std::string key;
        CallOrigin origin;
    };

    static config::CommandLists main_window_lists() {
        config::CommandLists result;
        for (const char* key : {"plugin:window|minimize", "plugin:window|close", "plugin:window|show",
                                "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
                                "plugin:event|listen", "plugin:event|unlisten", "plugin:dialog|open"}) {
            // Grants each of these plugin commands only to local calls from the "main" window;
            // "other" and non-local origins get no grant.
            result.allowed[key] = {config::Grant{.local = true, .windows = {"main"}}};
        }
        return result;
    }

    FakeMainQueue queue;
    FakeWindow main{"main"};
    FakeWindow other{"other"};
    config::CommandLists lists = main_window_lists();
    // Empty by default, which hands the decision to config::check_page_call over `lists`.
    std::function<CallDecision(std::string_view, const CallOrigin&)> decide;
    std::vector<Asked> asked;
    std::vector<std::string> handled;
    std::vector<Responder> kept;

private:
    NoApp app_;

protected:
    // Declared after queue and app_, so both already exist when bridge_ is constructed with
    // references to them.
    PageBridge bridge_;
};

TEST_F(PageBridgeTest, OwnCommandsReachTheHandlerWithTheirArgs) {
    struct Case {
        std::string args;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"dir":"C:\\x","n":1.5})", R"({"dir":"C:\\x","n":1.5})"},
        {"", "{}"},
        {"null", "{}"},
    };
    int id = 1;
    for (const auto& c : cases) {
        main.scripts.clear();
        call(main, id, "echo", c.args);
        Json message = answer(main);
        EXPECT_EQ(message["id"], id);
        EXPECT_EQ(message["ok"], true);
        // The "json" field holds the result as text, not as a parsed value.
        EXPECT_EQ(message["json"], c.expected);
        ++id;
    }
    // One permission question per call; the first one came from the local page of "main".
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[0].key, "echo");
    EXPECT_TRUE(asked[0].origin.local);
    EXPECT_EQ(asked[0].origin.window_label, "main");
}

// The bridge adds no rule of its own about where an own command may come from: here a decision
// that takes the other origin's echo and refuses the local page's.
TEST_F(PageBridgeTest, OwnCommandsFollowTheDecisionWhereverItSendsThem) {
    decide = [](std::string_view name, const CallOrigin& origin) {
        const bool taken = name == "echo" && !origin.local;
        const CallRoute route = taken ? CallRoute::command_handler : CallRoute::refused;
        // Routes only a non-local echo to the handler and refuses everything else, including the
        // local echo and "later".
        return CallDecision{.route = route, .plugin = {}, .command = {}};
    };
    call(main, 1, "echo", R"({"n":1})", false);
    call(main, 2, "echo", R"({"n":2})", true);
    call(main, 3, "later", "{}", true);
    const auto messages = main.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]["ok"], true);
    EXPECT_EQ(messages[0]["json"], R"({"n":1})");
    // A refusal's "json" field is a JSON-encoded string, so it is parsed once more to get the
    // message.
    EXPECT_EQ(Json::parse(messages[1]["json"].get<std::string>()), "echo not allowed");
    EXPECT_EQ(Json::parse(messages[2]["json"].get<std::string>()), "later not allowed");
    EXPECT_EQ(handled, std::vector<std::string>{"echo"});
}

TEST_F(PageBridgeTest, RefusedCallsRunNothing) {
    struct Case {
        std::string cmd;
        bool local;
        std::string message;
    };
    // Names that differ in case or by a trailing space are not found. Non-local calls and commands
    // missing from `lists` are refused. "plugin:dialog|open" is granted but still answered as not
    // found.
    const Case cases[] = {
        {"Setup_Info", true, "Command Setup_Info not found"},
        {"echo ", true, "Command echo  not found"},
        {"echo", false, "echo not allowed"},
        {"plugin:window|maximize", true, "plugin:window|maximize not allowed"},
        {"plugin:dialog|message", true, "plugin:dialog|message not allowed"},
        {"plugin:window|show", false, "plugin:window|show not allowed"},
        {"plugin:dialog|open", true, "Command plugin:dialog|open not found"},
    };
    for (const auto& c : cases) {
        main.scripts.clear();
        handled.clear();
        call(main, 9, c.cmd, R"({"label":"main"})", c.local);
        Json message = answer(main);
        EXPECT_EQ(message["ok"], false) << c.cmd;
        EXPECT_EQ(Json::parse(message["json"].get<std::string>()), c.message);
        if (c.cmd != "Setup_Info" && c.cmd != "echo ") {
            EXPECT_TRUE(handled.empty()) << c.cmd;
        }
    }
    // No window operation ran for any case, including the non-local show.
    EXPECT_TRUE(main.operations.empty());
}

TEST_F(PageBridgeTest, PluginCallsAreCheckedWithTheCallersOriginAndWindow) {
    call(other, 1, "plugin:window|show", R"({"label":"main"})");
    call(main, 2, "plugin:window|show", R"({"label":"main"})", false);
    call(main, 3, "plugin:window|show", R"({"label":"main"})");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].origin.window_label, "other");
    EXPECT_TRUE(asked[0].origin.local);
    EXPECT_EQ(asked[1].origin.window_label, "main");
    EXPECT_FALSE(asked[1].origin.local);
    // Only the third call, local and from "main", was allowed, so exactly one show ran.
    EXPECT_EQ(main.operations, std::vector<std::string>{"show"});
}

TEST_F(PageBridgeTest, WindowCommandsActOnTheLabelledWindow) {
    // Pairs each plugin command with the FakeWindow operation it should trigger;
    // internal_toggle_maximize maps to toggle_maximize.
    const std::pair<std::string, std::string> cases[] = {
        {"minimize", "minimize"},
        {"show", "show"},
        {"start_dragging", "start_dragging"},
        {"internal_toggle_maximize", "toggle_maximize"},
        {"close", "close"},
    };
    std::vector<std::string> expected;
    for (const auto& [command, operation] : cases) {
        call(main, 1, "plugin:window|" + command, R"({"label":"main"})");
        expected.push_back(operation);
    }
    EXPECT_EQ(main.operations, expected);
    // Each window command answers with the JSON text null.
    for (const auto& message : main.messages()) EXPECT_EQ(message["json"], "null");

    main.scripts.clear();
    // The label names no attached window, so the call is answered with an error instead of acting.
    call(main, 2, "plugin:window|show", R"({"label":"elsewhere"})");
    EXPECT_EQ(Json::parse(answer(main)["json"].get<std::string>()), "window elsewhere not found");
}

TEST_F(PageBridgeTest, EnvelopesWithoutAReadableIdAreDropped) {
    // Empty text, an array, broken JSON, a missing id, a string id, a fractional id and a
    // truncated object all lack an id that can be read, so none of them gets an answer.
    for (std::string_view text : {"", "[]", "{", R"({"cmd":"echo"})", R"({"id":"1","cmd":"echo"})",
                                  R"({"id":1.5,"cmd":"echo"})", R"({"id":1,"cmd":"echo")"}) {
        bridge_.receive(main, text, true);
    }
    queue.run_all();
    EXPECT_TRUE(main.scripts.empty());
    EXPECT_TRUE(handled.empty());
}

TEST_F(PageBridgeTest, EveryEnvelopeWithAnIdIsAnswered) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"id":4,"cmd":"echo","args":[1]})", "invalid args `args` for command `echo`: expected an object, found an array"},
        {R"({"id":4,"cmd":7})", "invalid call: `cmd` must be a string"},
        {R"({"id":4})", "invalid call: `cmd` must be a string"},
        {R"({"id":4,"cmd":"\udc00"})", "Command \xEF\xBF\xBD not found"},
    };
    for (const auto& [envelope, rejection] : cases) {
        main.scripts.clear();
        bridge_.receive(main, envelope, true);
        queue.run_all();
        Json message = answer(main);
        EXPECT_EQ(message["id"], 4) << envelope;
        EXPECT_EQ(message["ok"], false) << envelope;
        EXPECT_EQ(Json::parse(message["json"].get<std::string>()), rejection) << envelope;
    }
}

// The page's JSON.stringify writes an unpaired surrogate as an escape, which the JSON reader
// refuses; the call reads it as U+FFFD instead.
TEST_F(PageBridgeTest, EscapedSurrogatesWithoutAPartnerReadAsReplacementCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"v":"a\udc00b"})", "a\xEF\xBF\xBD" "b"},
        {R"({"v":"a\uD800"})", "a\xEF\xBF\xBD"},
        {R"({"v":"\ud800\ud800\udc00"})", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {R"({"v":"\udc00\ud800"})", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"({"v":"\ud83d\ude00 \u00e9"})", "\xF0\x9F\x98\x80 \xC3\xA9"},
        {R"({"v":"\\udc00 \"\udc00"})", "\\udc00 \"\xEF\xBF\xBD"},
    };
    for (const auto& [args, expected] : cases) {
        main.scripts.clear();
        call(main, 3, "echo", args);
        Json message = answer(main);
        EXPECT_EQ(message["ok"], true) << args;
        EXPECT_EQ(Json::parse(message["json"].get<std::string>())["v"], expected) << args;
    }

    main.scripts.clear();
    call(main, 3, "echo", R"({"\udfff":1})");
    // Keys go through the same replacement as values.
    EXPECT_EQ(Json::parse(answer(main)["json"].get<std::string>()), Json::parse(R"({"\ufffd":1})")) << "keys too";
}

TEST_F(PageBridgeTest, AnswersFromWorkersArriveOnTheMainQueueOnce) {
    call(main, 5, "later", "{}");
    ASSERT_EQ(kept.size(), 1u);
    std::thread worker([responder = kept[0]]() mutable {
        responder.resolve_json(R"({"a":"\u2028</script>"})");
        // The second settle of the same call must send nothing, because answer() expects exactly
        // one message.
        responder.reject_message("again");
    });
    worker.join();
    EXPECT_TRUE(main.scripts.empty()) << "answers wait for the main thread";
    queue.run_all();
    Json message = answer(main);
    EXPECT_EQ(message["id"], 5);
    // U+2028 and "</script>" survive the round trip, while messages() checks that the literal
    // carrying them was ASCII.
    EXPECT_EQ(Json::parse(message["json"].get<std::string>())["a"], "\u2028</script>");
}

TEST_F(PageBridgeTest, AnswersOwedToAReplacedPageAreDropped) {
    call(main, 6, "later", "{}");
    // Replacing the page drops what is still owed to it, so the later resolve produces no script.
    bridge_.page_replaced(main);
    kept[0].resolve_json("1");
    queue.run_all();
    EXPECT_TRUE(main.scripts.empty());
}

TEST_F(PageBridgeTest, EventsReachListenersInOrderUntilUnsubscribed) {
    bridge_.emit("setup-progress", R"({"step":"early"})");
    queue.run_all();
    call(main, 1, "plugin:event|listen", R"({"event":"setup-progress","handler":11})");
    call(other, 2, "plugin:event|listen", R"({"event":"other-event","handler":12})");
    // answer() expects a single message here, which shows the early emit reached nobody; listen
    // answers with its handler id.
    EXPECT_EQ(answer(main)["json"], "11");
    main.scripts.clear();

    std::thread worker([this] {
        for (int i = 0; i < 50; ++i) bridge_.emit("setup-progress", R"({"n":)" + std::to_string(i) + "}");
    });
    worker.join();
    queue.run_all();
    auto messages = main.messages();
    // Emits queued from a worker arrive in the order they were sent, each one naming listener 11.
    ASSERT_EQ(messages.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(messages[i]["event"], "setup-progress");
        EXPECT_EQ(messages[i]["listeners"], Json::array({11}));
        EXPECT_EQ(Json::parse(messages[i]["json"].get<std::string>())["n"], i);
    }
    // The other window received only its own listen answer.
    EXPECT_TRUE(other.scripts.size() == 1) << "the other window listens to another event";

    main.scripts.clear();
    call(main, 3, "plugin:event|unlisten", R"({"event":"setup-progress","handler":11})");
    bridge_.emit("setup-progress", "{}");
    queue.run_all();
    EXPECT_EQ(main.messages().size(), 1u) << "only the unlisten answer";
}

TEST_F(PageBridgeTest, AnEventSentBeforeAnAnswerArrivesFirst) {
    call(main, 1, "plugin:event|listen", R"({"event":"setup-progress","handler":3})");
    call(main, 2, "later", "{}");
    main.scripts.clear();
    std::thread worker([this, responder = kept[0]]() mutable {
        bridge_.emit("setup-progress", R"({"step":"done","progress":1.0})");
        responder.resolve_json(R"("C:\\Program Files\\Molvex")");
    });
    worker.join();
    queue.run_all();
    auto messages = main.messages();
    // The event was emitted before the resolve on the same thread, so it arrives first.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["json"], R"({"step":"done","progress":1.0})");
    EXPECT_EQ(messages[1]["id"], 2);
}

TEST_F(PageBridgeTest, ANewPageStartsWithoutListeners) {
    call(main, 1, "plugin:event|listen", R"({"event":"setup-progress","handler":1})");
    // A replaced page loses its listeners, so the next emit reaches nobody.
    bridge_.page_replaced(main);
    main.scripts.clear();
    bridge_.emit("setup-progress", "{}");
    queue.run_all();
    EXPECT_TRUE(main.scripts.empty());
}

TEST_F(PageBridgeTest, EventArgsAreChecked) {
    call(main, 1, "plugin:event|listen", R"({"event":"setup-progress"})");
    EXPECT_EQ(Json::parse(answer(main)["json"].get<std::string>()),
              "invalid args `handler` for command `plugin:event|listen`: the argument is missing");
    main.scripts.clear();
    call(main, 2, "plugin:event|listen", R"({"event":"setup-progress","handler":1.5})");
    EXPECT_EQ(Json::parse(answer(main)["json"].get<std::string>()),
              "invalid args `handler` for command `plugin:event|listen`: expected an integer, found a number");
}

TEST_F(PageBridgeTest, ADetachedWindowGetsNothing) {
    call(main, 1, "later", "{}");
    // After detach, neither an answer already owed nor a new call produces a script.
    bridge_.detach(main);
    kept[0].resolve_json("1");
    queue.run_all();
    call(main, 2, "echo", "{}");
    EXPECT_TRUE(main.scripts.empty());
}

}  // namespace
}  // namespace molvex::shell
