/*
 * Routes each page message to an answer. receive cleans escaped lone surrogates, parses the
 * envelope and builds a Responder. It then asks the PermissionAuthority for a route, and either
 * runs a window or event plugin here or hands a CommandCall to the program's handler. Per-window
 * state sits in windows_ by label, and its page counter lets responder_for drop answers meant for
 * a replaced page. Answers and events reach a page only as run_script calls posted through queue_,
 * so they run on the main thread whatever thread produced them.
 */
#include "shell/page_bridge.h"

#include <charconv>
#include <optional>
#include <utility>

#include "shell/call_args.h"

namespace molvex::shell {
namespace {

// Invalid UTF-8 in strings becomes U+FFFD instead of throwing, so a bad payload cannot abort the
// answer or event that carries it.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The UTF-16 code unit of a "\uXXXX" escape at text[at], if one stands there.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    auto [end, error] = std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16);
    if (error != std::errc{} || end != text.data() + at + 6) return std::nullopt;
    return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The page's JSON text with every escaped surrogate that has no partner written as U+FFFD, which
// the JSON reader would otherwise refuse: text that is not valid Unicode reads as U+FFFD here as
// it does everywhere else in the program.
std::string with_lone_surrogates_replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    // in_string toggles on each unescaped quote; backslashes outside strings are copied like any
    // other character.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') in_string = !in_string;
        if (!in_string || c != '\\') {
            out += c;
            ++i;
            continue;
        }
        auto unit = escaped_unit(text, i);
        if (!unit) {  // any other escape: copied whole, so its second character is not read again
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (is_high_surrogate(*unit)) {
            if (auto next = escaped_unit(text, i + 6); next && is_low_surrogate(*next)) {
                out.append(text.substr(i, 12));
                i += 12;
                continue;
            }
        }
        out.append(is_high_surrogate(*unit) || is_low_surrogate(*unit) ? "\\ufffd" : text.substr(i, 6));
        i += 6;
    }
    return out;
}

}  // namespace

// Dumping the message a second time makes it one JSON string, e.g. {"id":1} is passed as
// "{\"id\":1}".
std::string page_message_script(std::string_view message_json) {
    // ASCII-only string literal: the page parses it; it is never evaluated as code.
    return "window.__shellHost.__receive(" +
           Json(std::string(message_json)).dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

PageBridge::PageBridge(PermissionAuthority permissions, CommandHandler handler, AppHandle& app, MainQueue& queue)
    : permissions_(std::move(permissions)), handler_(std::move(handler)), app_(app), queue_(queue) {}

void PageBridge::attach(PageWindow& window) { windows_[window.label()] = WindowState{.window = &window, .page = 0, .listeners = {}}; }

void PageBridge::detach(PageWindow& window) {
    auto found = windows_.find(window.label());
    // Erases only when the stored pointer is this window, so a late detach of an old window keeps
    // a newer one attached under the same label.
    if (found != windows_.end() && found->second.window == &window) windows_.erase(found);
}

void PageBridge::page_replaced(PageWindow& window) {
    auto found = windows_.find(window.label());
    if (found == windows_.end()) return;
    ++found->second.page;
    found->second.listeners.clear();
}

Responder PageBridge::responder_for(const WindowState& state, long long call_id) {
    // The closure holds the label and page number rather than the WindowState, which may be erased
    // or replaced before the answer arrives; the bridge has to outlive every answer still queued.
    return Responder([this, label = state.window->label(), page = state.page, call_id](bool ok, std::string json) {
        queue_.post([this, label, page, call_id, ok, json = std::move(json)] {
            auto found = windows_.find(label);
            if (found == windows_.end() || found->second.page != page) return;
            Json message = {{"id", call_id}, {"ok", ok}, {"json", json}};
            found->second.window->run_script(page_message_script(dump(message)));
        });
    });
}

void PageBridge::receive(PageWindow& window, std::string_view message, bool local) {
    auto found = windows_.find(window.label());
    if (found == windows_.end() || found->second.window != &window) return;
    WindowState& caller = found->second;

    // Parsed without exceptions: malformed text gives a discarded value, which fails is_object and
    // is dropped because no id can be read.
    Json envelope = Json::parse(with_lone_surrogates_replaced(message), nullptr, false);
    if (!envelope.is_object()) return;
    auto id = envelope.find("id");
    if (id == envelope.end() || !id->is_number_integer()) return;
    // From here on the call has an id, so it is answered whatever else is wrong with it.
    Responder responder = responder_for(caller, id->get<long long>());
    auto cmd = envelope.find("cmd");
    if (cmd == envelope.end() || !cmd->is_string()) {
        responder.reject_message("invalid call: `cmd` must be a string");
        return;
    }

    std::string name = cmd->get<std::string>();
    Json args = Json::object();
    // A missing or null args means the empty object; any other non-object, such as an array, is
    // rejected under the key "args".
    if (auto given = envelope.find("args"); given != envelope.end() && !given->is_null()) {
        if (!given->is_object()) {
            responder.reject_message(invalid_args_message(name, "args", mismatch_reason("object", *given)));
            return;
        }
        args = std::move(*given);
    }

    const CallOrigin origin{.local = local, .window_label = window.label()};
    const CallDecision decision = permissions_.decide ? permissions_.decide(name, origin) : CallDecision{};
    switch (decision.route) {
    case CallRoute::refused:
        responder.reject_message(name + " not allowed");
        return;
    case CallRoute::plugin:
        run_plugin(caller, name, decision, args, responder);
        return;
    case CallRoute::command_handler: {
        // The call gets a copy of the responder that shares its answered flag, so whichever copy
        // answers first wins.
        CommandCall call{.name = name, .args = std::move(args), .responder = responder, .app = &app_};
        // A handler that returns false has not taken the call, so the bridge answers it here.
        if (!handler_ || !handler_(call)) responder.reject_message("Command " + name + " not found");
        return;
    }
    }
}

void PageBridge::run_plugin(WindowState& caller, std::string_view key, const CallDecision& decision, const Json& args,
                            Responder& responder) {
    // Only "window" and "event" are built in; any other plugin routed here is answered as an
    // unknown command.
    if (decision.plugin == "window") return run_window_command(key, decision.command, args, responder);
    if (decision.plugin == "event") return run_event_command(caller, key, decision.command, args, responder);
    responder.reject_message("Command " + std::string(key) + " not found");
}

void PageBridge::run_window_command(std::string_view key, std::string_view command, const Json& args,
                                    Responder& responder) {
    auto label = string_arg(args, "label", key);
    if (!label) return responder.reject_message(label.error());
    // The target comes from the label argument, not the calling window, so a page can act on any
    // attached window.
    auto target = windows_.find(*label);
    if (target == windows_.end()) return responder.reject_message("window " + *label + " not found");
    PageWindow& window = *target->second.window;

    using Operation = void (PageWindow::*)();
    static const std::map<std::string_view, Operation> operations = {
        {"minimize", &PageWindow::minimize},
        {"close", &PageWindow::close},
        {"show", &PageWindow::show},
        {"start_dragging", &PageWindow::start_dragging},
        {"internal_toggle_maximize", &PageWindow::toggle_maximize},
    };
    auto operation = operations.find(command);
    if (operation == operations.end()) return responder.reject_message("Command " + std::string(key) + " not found");
    // Answer first: closing may destroy the window, and with it the state this call came from.
    responder.resolve_json("null");
    (window.*operation->second)();
}

void PageBridge::run_event_command(WindowState& caller, std::string_view key, std::string_view command,
                                   const Json& args, Responder& responder) {
    // Checked before the arguments are read, so an unknown event command is reported as not found
    // even with bad arguments.
    if (command != "listen" && command != "unlisten") {
        return responder.reject_message("Command " + std::string(key) + " not found");
    }
    auto event = string_arg(args, "event", key);
    if (!event) return responder.reject_message(event.error());
    auto handler = integer_arg(args, "handler", key);
    if (!handler) return responder.reject_message(handler.error());

    if (command == "listen") {
        // A set per event: listening twice with one handler stores it once, and the handler id is
        // echoed back as the answer.
        caller.listeners[*event].insert(*handler);
        return responder.resolve_json(std::to_string(*handler));
    }
    if (auto found = caller.listeners.find(*event); found != caller.listeners.end()) {
        found->second.erase(*handler);
        // An event left with no listeners is erased, so deliver_event skips this window for it.
        if (found->second.empty()) caller.listeners.erase(found);
    }
    responder.resolve_json("null");
}

void PageBridge::emit(std::string_view event, std::string payload_json) {
    // The event name is copied because the caller's string_view may be gone before the main thread
    // runs this.
    queue_.post([this, event = std::string(event), payload = std::move(payload_json)] { deliver_event(event, payload); });
}

void PageBridge::deliver_event(const std::string& event, const std::string& payload_json) {
    for (auto& [label, state] : windows_) {
        auto found = state.listeners.find(event);
        if (found == state.listeners.end()) continue;
        // Each window with listeners gets one message naming all its handler ids, e.g. listeners
        // {3, 7} become [3,7]; the payload stays JSON text in the json field.
        Json message = {{"event", event}, {"listeners", found->second}, {"json", payload_json}};
        state.window->run_script(page_message_script(dump(message)));
    }
}

}  // namespace molvex::shell
