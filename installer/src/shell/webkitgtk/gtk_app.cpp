// The WebKitGTK backend: GLib's main loop is the main-thread queue; one GTK window per
// configured window, each with its own web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/page_lookup.h"
#include "shell/page_bridge.h"
#include "shell/shell.h"
#include "shell/task_runtime.h"
#include "shell/webkitgtk/folder_dialog.h"
#include "shell/webkitgtk/page_scheme.h"
#include "shell/webkitgtk/page_window.h"

namespace molvex::shell {
namespace {

using webkitgtk::GtkPageWindow;

// Uses at least two workers, even when hardware_concurrency reports 0 or 1.
std::size_t worker_thread_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// Builds the policy sent with HTML pages. It is none when the configured value is empty. It is the
// configured text unchanged when modification is not allowed. Otherwise it is what
// html_content_security_policy derives from that text and the page table.
std::string html_policy(const ApplicationContext& context) {
    const auto& security = context.config.security;
    if (security.content_security_policy.empty()) return {};
    if (!security.allow_policy_modification) return security.content_security_policy;
    return html_content_security_policy(security.content_security_policy, context.pages);
}

// Serves as the app, the command-side handle and the main-thread queue, and the bridge receives
// this object in two of those roles. Member order matters: context_ is declared first, so bridge_
// and scheme_ read the initialised context_ rather than the moved-from parameter.
class GtkApp final : public App, public AppHandle, public MainQueue {
public:
    GtkApp(ApplicationContext context, bool dialog_plugin, CommandHandler handler)
        : context_(std::move(context)),
          dialog_plugin_(dialog_plugin),
          runtime_(worker_thread_count()),
          bridge_(context_.permissions, std::move(handler), *this, *this),
          scheme_(context_.pages, html_policy(context_)),
          loop_(g_main_loop_new(nullptr, FALSE)) {}

    [[noreturn]] void run(RunEventCallback on_event) override {
        on_event_ = std::move(on_event);
        // Windows open from the first queue drain, once the loop is running, so ready is reported
        // with the loop live.
        post([this] {
            open_windows();
            on_event_(RunEvent{RunEventKind::ready});
        });
        g_main_loop_run(loop_);
        on_event_(RunEvent{RunEventKind::exit});
        // _Exit skips destructors and atexit handlers, so buffered output is flushed by hand
        // first.
        std::fflush(nullptr);
        std::_Exit(0);
    }

    void emit(std::string_view event, std::string payload_json) override {
        bridge_.emit(event, std::move(payload_json));
    }

    TaskRuntime& runtime() override { return runtime_; }

    // Blocks the calling worker until the user answers. The dialog is shown from the main queue,
    // and its callback fulfils the promise. References to options and chosen stay valid because
    // this frame waits in result.get(). Returns nothing without the dialog plugin, or on the
    // thread that owns the default main context.
    std::optional<std::string> pick_folder(const FolderDialogOptions& options) override {
        // The dialog lives on the main thread; waiting for it there would stop the loop for good.
        if (!dialog_plugin_ || g_main_context_is_owner(g_main_context_default())) return std::nullopt;
        std::promise<std::optional<std::string>> chosen;
        auto result = chosen.get_future();
        post([&options, &chosen] {
            webkitgtk::show_folder_dialog(options, [&chosen](std::optional<std::string> folder) {
                chosen.set_value(std::move(folder));
            });
        });
        return result.get();
    }

    // Can be called from any thread. Only the first post since the last drain schedules an idle
    // callback; later posts just join the queue, and work runs in posting order.
    void post(std::function<void()> work) override {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(work));
        if (drain_scheduled_) return;
        drain_scheduled_ = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkApp::drain, this, nullptr);
    }

private:
    // Swaps the whole queue out and clears the flag under the lock before running anything. Work
    // posted during this pass then schedules a fresh drain instead of being skipped, and callbacks
    // run without the lock held.
    static gboolean drain(gpointer self) {
        auto& app = *static_cast<GtkApp*>(self);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(app.queue_mutex_);
            batch.swap(app.queue_);
            app.drain_scheduled_ = false;
        }
        for (auto& work : batch) work();
        return G_SOURCE_REMOVE;
    }

    // Registers the page scheme before any view exists, builds every window, and then opens them
    // all, so each view uses the default web context.
    void open_windows() {
        WebKitWebContext* web_context = webkit_web_context_get_default();
        scheme_.register_on(web_context);
        for (const auto& config : context_.config.windows) {
            GtkPageWindow::Hooks hooks{.bridge = &bridge_, .queue = this,
                                       .on_destroyed = [this](GtkPageWindow&) { window_destroyed(); }};
            windows_.push_back(std::make_unique<GtkPageWindow>(config, context_, web_context, std::move(hooks)));
        }
        for (auto& window : windows_) window->open();
    }

    void window_destroyed() {
        // Quits only when the count of destroyed windows reaches the number built. For example,
        // with three windows the third destruction reports exit_requested and stops the loop, so
        // run goes on to report exit.
        if (++closed_windows_ < windows_.size()) return;
        on_event_(RunEvent{RunEventKind::exit_requested});
        g_main_loop_quit(loop_);
    }

    ApplicationContext context_;
    bool dialog_plugin_;
    ThreadTaskRuntime runtime_;
    PageBridge bridge_;
    webkitgtk::PageScheme scheme_;
    GMainLoop* loop_;
    RunEventCallback on_event_;
    std::vector<std::unique_ptr<GtkPageWindow>> windows_;  // kept after closing: the process ends first
    std::size_t closed_windows_ = 0;

    std::mutex queue_mutex_;
    std::deque<std::function<void()>> queue_;
    bool drain_scheduled_ = false;
};

}  // namespace

std::expected<std::unique_ptr<App>, std::string> Builder::build(ApplicationContext context) {
    // Fails with a message when GTK cannot initialise, for instance without a display.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("GTK could not open a display"));
    return std::make_unique<GtkApp>(std::move(context), dialog_plugin_, handler_);
}

}  // namespace molvex::shell
