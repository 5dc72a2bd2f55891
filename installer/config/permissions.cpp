/*
 * Decides which page calls the shell may run. A fixed table of namespace and command names is
 * expanded once into a map from full keys such as "plugin:window|close" to grants, each covering
 * local pages in the window "main". check_page_call looks a name up there and turns it into a
 * route, and permission_authority wraps that check for the application context.
 */
#include "config/permissions.h"

#include <algorithm>
#include <initializer_list>

namespace molvex::config {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

struct Namespace {
    std::string_view name;
    std::initializer_list<std::string_view> commands;
};

// The shell's default set of each core namespace, and four window operations on top: close,
// minimize, show and start_dragging. Nothing of the dialog plugin.
const std::initializer_list<Namespace> allowed_commands = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
      "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
      "is_minimized", "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "show", "start_dragging", "theme",
      "title"}},
};

// Every key gets the same single grant, so the local flag and the one window label decide all
// plugin access; a repeated command would only overwrite its own entry.
CommandLists build_command_lists() {
    CommandLists lists;
    const Grant main_window{.local = true, .windows = {"main"}};
    for (const Namespace& space : allowed_commands) {
        for (const std::string_view command : space.commands) {
            lists.allowed[std::string(plugin_prefix) + std::string(space.name) + "|" + std::string(command)] = {main_window};
        }
    }
    return lists;
}

// Both parts must hold, so a remote caller in "main" fails, and so does a local caller in another
// window.
bool matches(const Grant& grant, const shell::CallOrigin& origin) {
    return grant.local == origin.local && std::ranges::find(grant.windows, origin.window_label) != grant.windows.end();
}

// The lookup uses the full name with its prefix, spelled the way build_command_lists writes its
// keys; an unknown key is refused.
bool is_allowed(const CommandLists& lists, std::string_view key, const shell::CallOrigin& origin) {
    const auto entry = lists.allowed.find(key);
    return entry != lists.allowed.end() &&
           std::ranges::any_of(entry->second, [&](const Grant& grant) { return matches(grant, origin); });
}

}  // namespace

// The map is built on the first call and kept for the life of the process; the language makes that
// first initialization happen once even when threads race.
const CommandLists& command_lists() {
    static const CommandLists lists = build_command_lists();
    return lists;
}

shell::CallDecision check_page_call(const CommandLists& lists, std::string_view name, const shell::CallOrigin& origin) {
    using shell::CallRoute;
    // Program commands skip the list entirely: local callers go to the command handler, and any
    // other caller is refused.
    if (!name.starts_with(plugin_prefix)) {
        return {.route = origin.local ? CallRoute::command_handler : CallRoute::refused, .plugin = {}, .command = {}};
    }
    if (!is_allowed(lists, name, origin)) return {.route = CallRoute::refused, .plugin = {}, .command = {}};

    // Example: "plugin:window|close" from the local page in "main" gives plugin "window" and
    // command "close". Both views point into name, so they are valid only while that text is.
    const std::string_view key = name.substr(plugin_prefix.size());
    const std::size_t bar = key.find('|');
    if (bar == std::string_view::npos) return {.route = CallRoute::refused, .plugin = {}, .command = {}};
    return {.route = CallRoute::plugin, .plugin = key.substr(0, bar), .command = key.substr(bar + 1)};
}

shell::PermissionAuthority permission_authority() {
    const CommandLists& lists = command_lists();
    // Capturing a reference is enough here, because the lists are a function-local static that
    // outlives every caller.
    return {[&lists](std::string_view name, const shell::CallOrigin& origin) {
        return check_page_call(lists, name, origin);
    }};
}

}  // namespace molvex::config
