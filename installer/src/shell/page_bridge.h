// The native end of the page bridge, shared by every backend: it checks each page call, hands
// it to the command handler or to the shell's own plugins, and sends answers and events back.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "shell/application_context.h"
#include "shell/shell.h"

namespace molvex::shell {

// Runs work on the main thread, in the order it was posted. Callable from any thread.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

// A backend window as the bridge sees it. Called on the main thread only.
class PageWindow {
public:
    virtual ~PageWindow() = default;
    virtual const std::string& label() const = 0;
    // Runs a script in the window's current page.
    virtual void run_script(const std::string& script) = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    virtual void show() = 0;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
};

// The page-side receiver of every native message; its argument is one JSON string literal.
std::string page_message_script(std::string_view message_json);

class PageBridge {
public:
    PageBridge(PermissionAuthority permissions, CommandHandler handler, AppHandle& app, MainQueue& queue);

    // Main thread. A window joins when created and leaves when destroyed.
    void attach(PageWindow& window);
    void detach(PageWindow& window);
    // Main thread. A new page replaced the window's old one: its subscriptions and the answers
    // still owed to it are dropped.
    void page_replaced(PageWindow& window);

    // Main thread. One message from the page in `window`; `local` when that page comes from the
    // embedded page files. A message without a readable call id is dropped; every call with one is
    // answered. Escaped surrogates without a partner read as U+FFFD.
    void receive(PageWindow& window, std::string_view message, bool local);

    // Any thread. Queues the event to every page listener.
    void emit(std::string_view event, std::string payload_json);

private:
    struct WindowState {
        PageWindow* window = nullptr;
        unsigned page = 0;                                   // counts pages shown in the window
        std::map<std::string, std::set<long long>, std::less<>> listeners;  // event -> listener ids
    };

    Responder responder_for(const WindowState& state, long long call_id);
    // `key` is the call's full name; `command` its part after "|".
    void run_plugin(WindowState& caller, std::string_view key, const CallDecision& decision, const Json& args,
                    Responder& responder);
    void run_window_command(std::string_view key, std::string_view command, const Json& args, Responder& responder);
    void run_event_command(WindowState& caller, std::string_view key, std::string_view command, const Json& args,
                           Responder& responder);
    void deliver_event(const std::string& event, const std::string& payload_json);

    PermissionAuthority permissions_;
    CommandHandler handler_;
    AppHandle& app_;
    MainQueue& queue_;
    std::map<std::string, WindowState, std::less<>> windows_;  // by label; main thread only
};

}  // namespace molvex::shell
