// The wizard's page in the WebKitGTK this build links, on an Xvfb of its own: presses that would
// select text select nothing, except in the text field; Tab goes round the controls and never
// leaves the page.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../e2e/xvfb_session.h"
#include "config/page_table.h"
#include "shell/webkitgtk/page_scheme.h"

namespace {

using Json = nlohmann::json;
using molvex::e2e::run_tool;
using molvex::e2e::VirtualDisplay;

// Stands in for the shell's bridge: the first screen of a fresh installation, and the window's
// show() posts where the texts and Next stand. The page counts presses, releases, moves with the
// button held ("drag") and keys.
constexpr const char* stand_in_bridge = R"((() => {
  const info = { mode: 'install', version: '1.2.0', defaultDir: 'C:\\Program Files\\Molvex', existing: null,
                 running: false, sizeMb: 4.9, theme: 'dark' };
  const seen = window.__seen = { down: 0, up: 0, drag: 0, key: 0 };
  addEventListener('keydown', () => seen.key++, true);
  addEventListener('mousedown', () => seen.down++, true);
  addEventListener('mouseup', () => seen.up++, true);
  addEventListener('mousemove', (e) => { if (e.buttons & 1) seen.drag++; }, true);
  const rect = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const r = (el.tagName === 'INPUT' ? el : range).getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height };
  };
  const show = () => {
    const label = document.querySelector('#body .check span:last-child');
    webkit.messageHandlers.shown.postMessage(JSON.stringify({
      title: rect(document.querySelector('#body h1')), label: rect(label),
      field: rect(document.querySelector('#body input.input')), next: rect(document.querySelector('#foot .btn-primary')) }));
    return Promise.resolve();
  };
  const appWindow = { show, minimize: () => Promise.resolve(), close: () => Promise.resolve() };
  window.__shellHost = { currentWindow: () => appWindow, listen: () => Promise.resolve(() => {}),
    invoke: (cmd) => cmd === 'setup_info' ? Promise.resolve(info) : Promise.reject('not here') };
})();)";

// Runs the main loop until done() holds or the time is up.
template <typename Done>
bool spin_until(Done done, guint limit_ms) {
    bool timed_out = false;
    const guint timer = g_timeout_add(limit_ms, [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &timed_out);
    while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
    if (!timed_out) g_source_remove(timer);
    return !timed_out;
}

class PageText : public ::testing::Test {
protected:
    // GTK opens its display once a process, so one X server serves every test of the process.
    static void SetUpTestSuite() {
        std::filesystem::create_directories(artifacts_);
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        display_.emplace();
        // What the engine does with presses and keys, with no window manager to hold the focus back.
        display_->start(artifacts_, molvex::e2e::Desktop::bare);
        if (display_->name().empty()) return;
        setenv("DISPLAY", display_->name().c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        gtk_ready_ = gtk_init_check(nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        display_.reset();
        std::filesystem::remove_all(artifacts_);
    }

    void SetUp() override {
        ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is missing: bash scripts/setup-deps.sh installs it";
        ASSERT_TRUE(display_ && !display_->name().empty()) << "Xvfb did not start: " << artifacts_ / "xvfb.err";
        ASSERT_TRUE(gtk_ready_) << "GTK cannot open " << display_->name();

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 780, 520);
        gtk_window_move(GTK_WINDOW(window_), 0, 0);
        WebKitUserContentManager* scripts = webkit_user_content_manager_new();
        WebKitUserScript* bridge = webkit_user_script_new(stand_in_bridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(scripts, bridge);
        webkit_user_script_unref(bridge);
        g_signal_connect(scripts, "script-message-received::shown",
                         G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                             char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                             static_cast<PageText*>(self)->places_ = Json::parse(text);
                             g_free(text);
                         }),
                         this);
        webkit_user_content_manager_register_script_message_handler(scripts, "shown");
        // A context of the test's own: a scheme registers once per context.
        WebKitWebContext* context = webkit_web_context_new();
        scheme_.register_on(context);
        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts, nullptr));
        g_object_unref(context);
        g_object_unref(scripts);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        webkit_web_view_load_uri(view_, molvex::shell::webkitgtk::page_uri("index.html").c_str());
        gtk_widget_show_all(window_);
        ASSERT_TRUE(spin_until([&] { return places_.is_object(); }, 30'000)) << "the page did not draw its first screen";
    }

    void TearDown() override {
        if (window_) gtk_widget_destroy(window_);
    }

    // The page's answer to a script that returns a JSON text.
    Json evaluate(const std::string& script) {
        std::optional<std::string> answer;
        webkit_web_view_evaluate_javascript(
            view_, script.c_str(), -1, nullptr, nullptr, nullptr,
            +[](GObject* view, GAsyncResult* result, gpointer out) {
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
                auto& text = *static_cast<std::optional<std::string>*>(out);
                if (value) {
                    char* json = jsc_value_to_string(value);
                    text = json;
                    g_free(json);
                    g_object_unref(value);
                } else {
                    text = std::string("{\"error\":") + Json(error->message).dump() + "}";
                    g_error_free(error);
                }
            },
            &answer);
        if (!spin_until([&] { return answer.has_value(); }, 10'000)) return {{"error", "no answer"}};
        return Json::parse(*answer);
    }

    // Runs xdotool's actions on the display, then waits until the page has seen at least `more`
    // more events of each kind, e.g. {{"down", 2}, {"up", 2}}.
    void act(const std::string& actions, const Json& more) {
        const Json before = evaluate("JSON.stringify(window.__seen)");
        const auto run = run_tool(display_->on_display("timeout 20 xdotool " + actions));
        ASSERT_EQ(run.status, 0) << "xdotool " << actions;
        const bool seen = spin_until([&] {
            const Json now = evaluate("JSON.stringify(window.__seen)");
            for (const auto& [kind, count] : more.items()) {
                if (now[kind].get<int>() < before[kind].get<int>() + count.get<int>()) return false;
            }
            return true;
        }, 10'000);
        ASSERT_TRUE(seen) << "the page did not see " << more.dump() << " from " << actions;
    }

    // "mousemove X Y" to the middle of a place's first `share` of its width.
    std::string at(const char* place, double share = 0.5) const {
        const Json& r = places_[place];
        return "mousemove " + std::to_string(static_cast<int>(r["x"].get<double>() + r["w"].get<double>() * share)) +
               " " + std::to_string(static_cast<int>(r["y"].get<double>() + r["h"].get<double>() / 2)) + " ";
    }

    Json selection() {
        return evaluate(
            "(() => { const f = document.querySelector('#body input.input');"
            "  return JSON.stringify({ page: String(getSelection()), field: f.value.slice(f.selectionStart, f.selectionEnd),"
            "    inField: document.activeElement === f }); })()");
    }

    static inline const std::filesystem::path artifacts_ =
        std::filesystem::temp_directory_path() / ("page-text-" + std::to_string(getpid()));
    static inline std::optional<VirtualDisplay> display_;
    static inline bool gtk_ready_ = false;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    const molvex::shell::PageTable pages_ = molvex::config::page_table();
    molvex::shell::webkitgtk::PageScheme scheme_{pages_, ""};
    Json places_;
};

TEST_F(PageText, PressesSelectTextOnlyInTheField) {
    ASSERT_NO_FATAL_FAILURE(act(at("title", 0.2) + "click --repeat 2 --delay 60 1", {{"down", 2}, {"up", 2}}));
    EXPECT_EQ(selection()["page"], Json("")) << "a double press on the title";

    // Looked at before the release: the click that ends the drag toggles the box and drops any selection.
    ASSERT_NO_FATAL_FAILURE(act(at("label", 0.05) + "mousedown 1 " + at("label", 0.95), {{"down", 1}, {"drag", 1}}));
    EXPECT_EQ(selection()["page"], Json("")) << "a press dragged over a checkbox label";
    ASSERT_NO_FATAL_FAILURE(act("mouseup 1", {{"up", 1}}));

    ASSERT_NO_FATAL_FAILURE(act(at("field", 0.1) + "click --repeat 2 --delay 60 1", {{"down", 2}, {"up", 2}}));
    const Json in_field = selection();
    EXPECT_EQ(in_field["inField"], Json(true)) << in_field.dump();
    EXPECT_NE(in_field["field"], Json("")) << "a double press in the path field selects a word of it";
}

// Past the last control the web view would hand the focus to the window, a stop nobody sees.
TEST_F(PageText, TabGoesRoundTheControlsOfTheScreenANextPressDrew) {
    ASSERT_NO_FATAL_FAILURE(act(at("next") + "click 1", {{"down", 1}, {"up", 1}}));
    const auto focused = [&] {
        return evaluate("(() => { const e = document.activeElement;"
                        "  if (!e || e === document.body) return JSON.stringify('(nothing)');"
                        "  return JSON.stringify(e.id || e.getAttribute('aria-label') || e.textContent.trim()); })()");
    };
    EXPECT_EQ(focused(), Json("Dark theme"));
    EXPECT_EQ(evaluate("JSON.stringify(document.querySelector(':focus-visible'))"), Json(nullptr))
        << "a pointer press shows no focus ring";
    std::vector<Json> stops;
    for (int i = 0; i < 7; ++i) {
        ASSERT_NO_FATAL_FAILURE(act("key Tab", {{"key", 1}}));
        stops.push_back(focused());
    }
    EXPECT_EQ(Json(stops), Json::parse(R"(["Light theme", "System theme", "Back", "Install", "wc-min", "wc-close",
                                           "Dark theme"])"));
}

}  // namespace
