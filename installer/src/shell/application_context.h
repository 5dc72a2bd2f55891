// What start-up hands the shell: configuration, page files, icon and page permissions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molvex::shell {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// One window; every member starts at the shell's default. Members marked "no backend reads it"
// (here and below) are carried because the configuration states them, not to be wired up.
struct WindowConfig {
    std::string label = "main";
    std::string page = "index.html";
    std::string title = "Window";
    double width = 800.0;
    double height = 600.0;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;  // stated by the configuration; no backend reads it
    bool closable = true;
    bool visible = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;  // stated by the configuration; no backend reads it
    bool focus = true;
    bool drag_drop = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;  // stated by the configuration; no backend reads it
    bool visible_on_all_workspaces = false;
    std::optional<Rgba> background;
};

struct ProductIdentity {
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
};

struct SecurityConfig {
    std::string content_security_policy;
    bool allow_policy_modification = true;
    bool freeze_prototype = false;  // stated by the configuration; no backend reads it
};

struct AppConfig {
    ProductIdentity identity;  // stated by the configuration; no backend reads it
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    std::vector<std::string> bundle_icons;  // packaging only; no backend reads it
};

struct PackageInfo {
    std::string name;  // the display name, the product name
    std::string version;
    std::string author;
    std::string description;
    std::string package_name;
};

// One embedded page file: its key ("/" + path below the page folder) and its brotli stream.
struct PageFile {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

struct PageTable {
    std::span<const PageFile> files;
    // "'sha256-…'" entries added to script-src on every HTML response.
    std::span<const std::string_view> script_hashes;
};

struct WindowIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

enum class MessagePattern { plain };

// Where a page call comes from.
struct CallOrigin {
    bool local = false;        // the page served from the embedded page files
    std::string window_label;  // label of the calling window
};

enum class CallRoute {
    command_handler,  // an own command: the program's command handler answers it
    plugin,           // an allowed shell or plugin command
    refused,
};

struct CallDecision {
    CallRoute route = CallRoute::refused;
    // For CallRoute::plugin: the namespace and the command after "|", views into the call's name.
    std::string_view plugin;
    std::string_view command;
};

// Decides where every page call goes, by its full name and its origin, before anything runs; the
// bridge only carries the decision out.
struct PermissionAuthority {
    std::function<CallDecision(std::string_view name, const CallOrigin& origin)> decide;
};

struct ApplicationContext {
    AppConfig config;
    PageTable pages;
    std::optional<WindowIcon> window_icon;
    PackageInfo package;  // stated by the configuration; no backend reads it
    MessagePattern message_pattern = MessagePattern::plain;  // the only pattern; no backend reads it
    std::vector<std::string> bridge_scripts;  // run in every page before its own scripts
    PermissionAuthority permissions;
};

}  // namespace molvex::shell
