// The WebKitGTK backend end to end: the probe program on its own Xvfb, driven by test pages.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../e2e/xvfb_session.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Both fields stay -1 when the pipe could not be made.
struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
};

// Forks and runs argv with its stdout on a pipe, and returns the pid and the pipe's read end. An
// env entry NAME=value sets that variable in the child, and a bare NAME unsets it. For example,
// "WAYLAND_DISPLAY" removes that variable. A failed exec makes the child exit with 127.
Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        // After dup2 the child keeps only its stdout copy of the write end, so the pipe closes
        // when the child ends.
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        for (const auto& entry : env) {
            auto eq = entry.find('=');
            if (eq == std::string::npos) {
                unsetenv(entry.c_str());
            } else {
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
        }
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write end too; otherwise read would never see end of file.
    close(pipe_fds[1]);
    return {pid, pipe_fds[0]};
}

// The exit code is -1 unless the probe exited normally; lines holds each JSON line it printed, in
// order.
struct ProbeRun {
    int exit_code = -1;
    std::vector<Json> lines;

    // The lines whose "kind" equals kind, in print order.
    std::vector<Json> of_kind(std::string_view kind) const {
        std::vector<Json> found;
        for (const auto& line : lines) {
            if (line["kind"] == kind) found.push_back(line);
        }
        return found;
    }
    // The args of the first call named report, or JSON null when the page never reported; the
    // tests tell the two apart with is_object().
    Json report() const {
        for (const auto& line : lines) {
            if (line["kind"] == "call" && line["name"] == "report") return line["args"];
        }
        return nullptr;
    }
};

class BackendTest : public ::testing::Test {
protected:
    // Without an X server the backend cannot be tried: that fails the test, it does not pass it by.
    void SetUp() override {
        fs::create_directories(artifacts_);
        ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is missing: bash scripts/setup-deps.sh installs it";
        // The backend's own wiring, on a bare server as its positions and sizes assume.
        ASSERT_NO_FATAL_FAILURE(xvfb_.start(artifacts_, molvex::e2e::Desktop::bare));
    }
    // Removes the per-process artifacts folder that SetUp made.
    void TearDown() override { fs::remove_all(artifacts_); }

    // Runs the probe on a page until it exits; on_line sees every line as it comes.
    ProbeRun run_probe(const std::string& page, std::vector<std::string> env = {},
            const std::function<void(const Json&)>& on_line = {}, const std::vector<std::string>& extra = {}) {
        // These come after the caller's entries, and start applies them in order, so they win.
        // DISPLAY points at this test's Xvfb, WAYLAND_DISPLAY is unset, and
        // GSETTINGS_BACKEND=memory keeps settings in memory for the run.
        env.push_back("DISPLAY=" + xvfb_.name());
        env.push_back("WAYLAND_DISPLAY");
        env.push_back("GSETTINGS_BACKEND=memory");
        // The probe gets the pages folder and the page, then any extra arguments such as
        // "no-dialog".
        std::vector<std::string> argv = {SHELL_PROBE, SHELL_TEST_PAGES, page};
        argv.insert(argv.end(), extra.begin(), extra.end());
        Child child = start(argv, env);
        ProbeRun result;
        std::string pending;
        // One 60 s deadline covers the whole run, and each poll waits only for the time left. A
        // probe that goes silent or never exits is therefore killed, and the test fails.
        auto deadline = std::chrono::steady_clock::now() + 60s;
        char buffer[4096];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{child.out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                ADD_FAILURE() << "the probe did not finish on " << page;
                kill(child.pid, SIGKILL);
                break;
            }
            auto got = read(child.out, buffer, sizeof buffer);
            // read gives 0 once the probe's stdout closes, which ends the loop; an error ends it
            // as well.
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            // Splits off each complete line and keeps a partial one in pending until its '\n'
            // arrives; lines that do not parse as JSON are skipped.
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                Json line = Json::parse(pending.substr(0, end), nullptr, false);
                pending.erase(0, end + 1);
                if (line.is_discarded()) continue;
                result.lines.push_back(line);
                if (on_line) on_line(line);
            }
        }
        close(child.out);
        int status = 0;
        waitpid(child.pid, &status, 0);
        // A probe ended by a signal, including the SIGKILL above, gives -1.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string display() const { return xvfb_.name(); }

private:
    fs::path artifacts_ = fs::temp_directory_path() / ("shell-backend-" + std::to_string(getpid()));
    molvex::e2e::VirtualDisplay xvfb_;
};

TEST_F(BackendTest, PageCallsAreAnsweredAndTheWindowFollowsItsConfig) {
    ProbeRun probe = run_probe("calls.html");
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object()) << "no report";

    EXPECT_FALSE(report["inlineRan"]) << "the policy header must stop inline scripts";
    EXPECT_EQ(report["echo"], Json::parse(R"({"ok":true,"value":{"s":"a\"b</script>\u2028é","n":1.5,"list":[1,null,true]}})"));
    EXPECT_EQ(report["noArgs"], Json::parse(R"({"ok":true,"value":{}})"));
    EXPECT_EQ(report["nullArgs"], Json::parse(R"({"ok":true,"value":{}})"));
    EXPECT_EQ(report["fail"], Json::parse(R"({"ok":false,"error":"Could not do it."})"));
    EXPECT_EQ(report["missing"], Json::parse(R"({"ok":false,"error":"Command missing_command not found"})"));
    EXPECT_EQ(report["maximize"], Json::parse(R"({"ok":false,"error":"plugin:window|maximize not allowed"})"));
    EXPECT_EQ(report["alert"], "undefined");
    EXPECT_EQ(report["confirm"], Json::parse(R"({"ok":false,"error":"plugin:dialog|message not allowed"})"));
    EXPECT_EQ(report["dialogPart"], "function");
    EXPECT_TRUE(report["globalKept"]) << "the page cannot replace the bridge global";

    EXPECT_EQ(report["ticksAnswered"], true);
    // Ticks sent before the answer arrive first, and the page then unsubscribes, so exactly 30
    // ticks with n from 0 to 29 are expected.
    EXPECT_EQ(report["ticksBeforeUnlisten"], 30) << "events sent before the answer arrive before it";
    ASSERT_EQ(report["ticks"].size(), 30u) << "nothing after unsubscribing";
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(report["ticks"][i], Json::parse(R"({"event":"tick","id":"number","n":)" + std::to_string(i) +
                                                  R"(,"f":0.5})"));
    }

    EXPECT_EQ(report["windowLabel"], "main");
    EXPECT_EQ(report["show"], Json::parse(R"({"ok":true,"value":null})"));
    const Json& hidden = report["hidden"];
    const Json& shown = report["shown"];
    ASSERT_TRUE(hidden["found"]);
    EXPECT_FALSE(hidden["on_screen"]) << "hidden until the page shows it";
    EXPECT_TRUE(shown["on_screen"]);
    EXPECT_EQ(shown["width"], 780);
    EXPECT_EQ(shown["height"], 520);
    // The window must be centred; for example, a 1024-wide screen gives x = (1024 - 780) / 2 =
    // 122.
    EXPECT_EQ(shown["x"], (shown["screen_width"].get<int>() - 780) / 2);
    EXPECT_EQ(shown["y"], (shown["screen_height"].get<int>() - 520) / 2);
    EXPECT_FALSE(shown["decorated"]);
    EXPECT_FALSE(shown["resizable"]);
    EXPECT_TRUE(shown["icon"]);
    EXPECT_EQ(shown["background"], "rgb(10,10,11)");

    // Run events: ready first, the exit event last and once.
    auto events = probe.of_kind("run_event");
    // Exactly three run events, in this order, and the exit event must also be the last line
    // printed.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "ready");
    EXPECT_EQ(events[1]["event"], "exit_requested");
    EXPECT_EQ(events[2]["event"], "exit");
    EXPECT_EQ(probe.lines.back()["event"], "exit");

    // Every call was decided with the page's own origin and window.
    for (const auto& asked : probe.of_kind("decide")) {
        EXPECT_TRUE(asked["local"]) << asked.dump();
        EXPECT_EQ(asked["window"], "main");
    }
}

// foreign.html moves to another origin, and each call from there is refused; only go_outside and
// report reach commands.
TEST_F(BackendTest, CallsFromAnotherOriginAreRefused) {
    ProbeRun probe = run_probe("foreign.html");
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object()) << "the page did not come back";
    EXPECT_EQ(report["foreign"], Json::parse(R"([
        {"ok":false,"error":"echo not allowed"},
        {"ok":false,"error":"plugin:window|show not allowed"},
        {"ok":false,"error":"plugin:event|listen not allowed"}])"));
    std::vector<std::string> calls;
    for (const auto& call : probe.of_kind("call")) calls.push_back(call["name"]);
    EXPECT_EQ(calls, (std::vector<std::string>{"go_outside", "report"})) << "the foreign page reached no command";
    // Decisions for show and listen must carry local false, coming from the foreign origin.
    for (const auto& asked : probe.of_kind("decide")) {
        if (asked["key"] == "plugin:window|show" || asked["key"] == "plugin:event|listen") {
            EXPECT_FALSE(asked["local"]);
        }
    }
}

// Navigation and window opening are refused: both open() results are false, the hash change stays
// on this page, and only one load is recorded.
TEST_F(BackendTest, ThePageNeverLeavesItselfAndOpensNoWindow) {
    ProbeRun probe = run_probe("leave.html");
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object()) << "the page was replaced before it could report";
    EXPECT_EQ(report["opened"], Json::parse("[false,false]"));
    EXPECT_EQ(report["hash"], "#still-here");
    std::vector<std::string> loads;
    for (const auto& load : probe.of_kind("load")) loads.push_back(load["uri"]);
    EXPECT_EQ(loads, (std::vector<std::string>{"pagehost://localhost/leave.html"}));
}

TEST_F(BackendTest, TheWindowKeepsItsSizeWhateverThePageHolds) {
    std::string geometry;
    auto on_line = [&](const Json& line) {
        if (line["kind"] != "call" || line["name"] != "mark") return;
        // At the page's mark, xdotool reads the real X window geometry while the probe still runs.
        // timeout 20 bounds the call so a missing window cannot outlast the probe's deadline.
        FILE* xdotool = popen(("DISPLAY=" + display() +
                               " timeout 20 xdotool search --onlyvisible --name \"Probe Window\" getwindowgeometry --shell")
                                  .c_str(),
                              "r");
        ASSERT_NE(xdotool, nullptr);
        char buffer[512];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, xdotool)) > 0;) geometry.append(buffer, n);
        EXPECT_EQ(pclose(xdotool), 0) << "xdotool found no probe window: " << geometry;
    };
    ProbeRun probe = run_probe("tall.html", {}, on_line);
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["shown"]["width"], 780);
    EXPECT_EQ(report["shown"]["height"], 520);
    EXPECT_EQ(report["view"], Json::parse(R"({"width":780,"height":520})"));
    // getwindowgeometry --shell prints WIDTH= and HEIGHT= lines, which must read 780 and 520.
    EXPECT_NE(geometry.find("WIDTH=780\nHEIGHT=520\n"), std::string::npos) << geometry;
}

TEST_F(BackendTest, PressesOnDragRegionsSendTheWindowCommands) {
    ProbeRun probe = run_probe("drag.html");
    ASSERT_EQ(probe.exit_code, 0);
    ASSERT_TRUE(probe.report().is_object());

    // What each press sent before its mark.
    std::vector<std::string> sent;
    // Window commands decided since the last mark pile up here without separators. Each mark
    // records id/button/detail followed by them, then starts afresh.
    std::string since_mark;
    for (const auto& line : probe.lines) {
        if (line["kind"] == "decide" && line["key"].get<std::string>().starts_with("plugin:window|")) {
            // Skips the 14 characters of "plugin:window|", so "plugin:window|start_dragging"
            // becomes "start_dragging".
            since_mark += line["key"].get<std::string>().substr(14);
        } else if (line["kind"] == "call" && line["name"] == "mark") {
            sent.push_back(line["args"]["id"].get<std::string>() + "/" + std::to_string(line["args"]["button"].get<int>()) +
                           "/" + std::to_string(line["args"]["detail"].get<int>()) + " " + since_mark);
            since_mark.clear();
        }
    }
    // Primary single presses on drag regions start dragging and primary double presses toggle
    // maximize. Other buttons, controls and content send nothing.
    const std::vector<std::string> expected = {
        "titlebar/0/1 start_dragging",
        "brand/0/1 start_dragging",
        "brand-text/0/1 start_dragging",
        "side/0/1 start_dragging",
        "marked-button/0/1 start_dragging",
        "mark/0/1 ",
        "mark-path/0/1 ",
        "min/0/1 ",
        "min-glyph/0/1 ",
        "word/0/1 ",
        "step-n/0/1 ",
        "other-value/0/1 ",
        "main/0/1 ",
        "text/0/1 ",
        "field/0/1 ",
        "titlebar/0/2 internal_toggle_maximize",
        "side/0/2 internal_toggle_maximize",
        "titlebar/2/1 ",
        "titlebar/1/1 ",
        "min/0/2 ",
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(BackendTest, APressOnADragRegionMovesTheWindow) {
    auto on_line = [&](const Json& line) {
        // The window must follow exactly: the mouse goes down at (X+300, Y+20) and up at (X+420,
        // Y+90), a move of 120 by 70.
        if (line["kind"] != "call" || line["name"] != "mark") return;
        // Press 20 px below the window's top edge, move by (120, 70), release.
        std::string script =
            "eval $(timeout 20 xdotool search --onlyvisible --name \"Probe Window\" getwindowgeometry --shell); "
            "timeout 20 xdotool mousemove $((X + 300)) $((Y + 20)) sleep 0.2 mousedown 1 sleep 0.2 "
            "mousemove $((X + 340)) $((Y + 40)) sleep 0.1 mousemove $((X + 420)) $((Y + 90)) sleep 0.2 mouseup 1";
        EXPECT_EQ(std::system(("DISPLAY=" + display() + " sh -c '" + script + "'").c_str()), 0);
    };
    ProbeRun probe = run_probe("move.html", {}, on_line);
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["after"]["x"].get<int>() - report["before"]["x"].get<int>(), 120);
    EXPECT_EQ(report["after"]["y"].get<int>() - report["before"]["y"].get<int>(), 70);
    EXPECT_EQ(report["after"]["width"], 780) << "moving keeps the size";
}

TEST_F(BackendTest, TheFolderDialogBlocksOnlyItsTask) {
    fs::path machine = fs::temp_directory_path() / ("shell-pick-" + std::to_string(getpid()));
    // The probe's machine variable points here, so C:\Apps on that machine is drives/c/Apps.
    fs::path start_folder = machine / "drives" / "c" / "Apps";
    fs::create_directories(start_folder);
    int dialogs = 0;
    auto on_line = [&](const Json& line) {
        if (line["kind"] != "call" || line["name"] != "pick_folder") return;
        // Find the dialog by its title, then accept the first and cancel the second.
        std::string key = dialogs++ == 0 ? "Return" : "Escape";
        std::string script =
            "for i in $(seq 100); do id=$(timeout 20 xdotool search --onlyvisible --name \"Choose a test folder\" | head -1); "
            "[ -n \"$id\" ] && break; sleep 0.1; done; sleep 0.5; "
            "timeout 20 xdotool windowfocus --sync $id key --clearmodifiers " + key;
        EXPECT_EQ(std::system(("DISPLAY=" + display() + " sh -c '" + script + "'").c_str()), 0);
    };
    ProbeRun probe = run_probe("pick.html", {"MOLVEX_MACHINE=" + machine.string(), "PROBE_START_FOLDER=C:\\Apps"}, on_line);
    // Removed before the assertions so that a failed one does not leave the folder behind.
    fs::remove_all(machine);
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["accepted"]["folder"], "C:\\Apps");
    EXPECT_EQ(report["cancelled"]["folder"], nullptr);
    // More than one call answered while the dialog was open shows that the page's other tasks kept
    // running.
    EXPECT_GT(report["accepted"]["answeredWhileOpen"].get<int>(), 1) << "the window stayed usable";
}

TEST_F(BackendTest, WithoutTheDialogPluginNoDialogOpens) {
    // The no-dialog argument builds the probe without the dialog plugin, so the pick returns no
    // folder.
    ProbeRun probe = run_probe("pick.html", {}, {}, {"no-dialog"});
    ASSERT_EQ(probe.exit_code, 0);
    EXPECT_EQ(probe.report()["accepted"]["folder"], nullptr);
}

TEST(Backend, BuildFailsWithoutADisplay) {
    // DISPLAY and WAYLAND_DISPLAY are unset and no Xvfb is started, so the probe has no display to
    // build on.
    Child child = start({SHELL_PROBE, SHELL_TEST_PAGES, "calls.html"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    char buffer[256];
    // Drains the output until end of file so the probe cannot block on a full pipe before exiting.
    while (read(child.out, buffer, sizeof buffer) > 0) {
    }
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the probe exits 1 when build() fails";
}

// Unpaired UTF-16 surrogates in a call's strings come back as U+FFFD, both in echoed values and in
// the command name quoted by the missing-command error.
TEST_F(BackendTest, CallsHoldingUnpairedSurrogatesAreAnswered) {
    ProbeRun probe = run_probe("surrogate.html");
    ASSERT_EQ(probe.exit_code, 0);
    Json report = probe.report();
    ASSERT_TRUE(report.is_object()) << "the page did not report";
    EXPECT_EQ(report["echo"], Json::parse(R"({"ok":true,"value":{"value":"a\ufffdb"}})"));
    EXPECT_EQ(report["missing"], Json::parse(R"({"ok":false,"error":"Command missing\ufffd not found"})"));
}

}  // namespace
