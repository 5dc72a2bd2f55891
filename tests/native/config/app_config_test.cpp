// The configuration record and the application context built on the start-up thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "config/app_config.h"
#include "config/context.h"
#include "config/identity.h"
#include "config/page_table.h"
#include "config/security.h"

namespace molvex::config {
namespace {

// The names of the window settings that differ from the shell's defaults.
std::vector<std::string> differences_from_defaults(const shell::WindowConfig& window) {
    const shell::WindowConfig defaults;
    std::vector<std::string> names;
    const auto check = [&](bool differs, const char* name) {
        if (differs) names.emplace_back(name);
    };
    check(window.label != defaults.label, "label");
    check(window.page != defaults.page, "page");
    check(window.title != defaults.title, "title");
    check(window.width != defaults.width || window.height != defaults.height, "size");
    check(window.center != defaults.center, "center");
    check(window.resizable != defaults.resizable, "resizable");
    check(window.maximizable != defaults.maximizable, "maximizable");
    check(window.minimizable != defaults.minimizable, "minimizable");
    check(window.closable != defaults.closable, "closable");
    check(window.visible != defaults.visible, "visible");
    check(window.decorations != defaults.decorations, "decorations");
    check(window.shadow != defaults.shadow, "shadow");
    check(window.transparent != defaults.transparent, "transparent");
    check(window.focus != defaults.focus, "focus");
    check(window.drag_drop != defaults.drag_drop, "drag_drop");
    check(window.fullscreen != defaults.fullscreen, "fullscreen");
    check(window.maximized != defaults.maximized, "maximized");
    check(window.always_on_top != defaults.always_on_top, "always_on_top");
    check(window.always_on_bottom != defaults.always_on_bottom, "always_on_bottom");
    check(window.skip_taskbar != defaults.skip_taskbar, "skip_taskbar");
    check(window.content_protected != defaults.content_protected, "content_protected");
    check(window.visible_on_all_workspaces != defaults.visible_on_all_workspaces, "visible_on_all_workspaces");
    check(window.background.has_value() != defaults.background.has_value(), "background");
    return names;
}

TEST(AppConfig, OneMainWindowWithEightDifferences) {
    const shell::AppConfig config = app_config();
    ASSERT_EQ(config.windows.size(), 1u);
    const shell::WindowConfig& window = config.windows[0];
    EXPECT_EQ(differences_from_defaults(window),
              (std::vector<std::string>{"title", "size", "center", "resizable", "maximizable", "visible",
                                        "decorations", "background"}));
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.page, "index.html");
    EXPECT_EQ(window.title, "Molvex Setup");
    EXPECT_EQ(window.width, 780.0);
    EXPECT_EQ(window.height, 520.0);
    ASSERT_TRUE(window.background);
    EXPECT_EQ((std::array{window.background->r, window.background->g, window.background->b, window.background->a}),
              (std::array<std::uint8_t, 4>{0x0A, 0x0A, 0x0B, 0xFF}));
}

TEST(AppConfig, PolicyIsTheTextOfItsFile) {
    std::ifstream file(std::filesystem::path(MOLVEX_SOURCE_DIR) / "installer/config/content-security-policy.txt");
    std::string text;
    std::getline(file, text);
    EXPECT_EQ(content_security_policy, text);
    EXPECT_EQ(app_config().security.content_security_policy, content_security_policy);
    EXPECT_TRUE(app_config().security.allow_policy_modification);
    EXPECT_FALSE(app_config().security.freeze_prototype);
}

TEST(AppConfig, BundleIconsAreBuilt) {
    const auto icons = app_config().bundle_icons;
    EXPECT_EQ(icons.size(), 4u);
    for (const std::string& icon : icons) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MOLVEX_CONFIG_BINARY_DIR) / icon)) << icon;
    }
}

TEST(ApplicationContext, BuiltOnTheStartUpThread) {
    const auto context = build_application_context_on_startup_thread(page_table(), {"bridge();", "dialog();"});
    ASSERT_TRUE(context) << context.error();
    EXPECT_EQ(context->config.identity.product_name, "Molvex Setup");
    EXPECT_EQ(context->config.identity.main_binary_name, "MolvexSetup");
    EXPECT_EQ(context->config.identity.version, version);
    EXPECT_EQ(context->config.identity.identifier, "app.molvex.setup");
    EXPECT_EQ(context->package.name, "Molvex Setup");
    EXPECT_EQ(context->package.version, version);
    EXPECT_EQ(context->package.package_name, "molvex-setup");
    EXPECT_EQ(context->pages.files.size(), page_table().files.size());
    EXPECT_EQ(context->pages.script_hashes.size(), 4u);
    // The program's 32 px icon: a rounded tile, so its corners are clear and its middle opaque.
    ASSERT_TRUE(context->window_icon);
    EXPECT_EQ(context->window_icon->width, 32u);
    EXPECT_EQ(context->window_icon->height, 32u);
    ASSERT_EQ(context->window_icon->rgba.size(), 32u * 32u * 4u);
    EXPECT_EQ(context->window_icon->rgba[3], 0);
    EXPECT_EQ(context->window_icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
    EXPECT_EQ(context->message_pattern, shell::MessagePattern::plain);
    EXPECT_EQ(context->bridge_scripts, (std::vector<std::string>{"bridge();", "dialog();"}));
    EXPECT_EQ(context->permissions.decide("plugin:window|close", {.local = true, .window_label = "main"}).route,
              shell::CallRoute::plugin);
}

}  // namespace
}  // namespace molvex::config
