// The configuration record and the application context built on the start-up thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

#include "config/app_config.h"
#include "config/context.h"
#include "config/identity.h"
#include "config/page_table.h"
#include "config/security.h"

namespace molvex::config {
namespace {

// Every window setting as text, by name.
std::map<std::string, std::string> settings_of(const shell::WindowConfig& window) {
    // Booleans become "yes" or "no" so every setting, whatever its type, can be compared as text
    // in one map.
    const auto flag = [](bool on) { return std::string(on ? "yes" : "no"); };
    // Width and height make one entry, e.g. 780 and 520 give "780 x 520", so a size change counts
    // as one difference.
    std::ostringstream size;
    size << window.width << " x " << window.height;
    std::ostringstream background;
    // With no background the stream stays empty, and the map below records "none" instead.
    if (window.background) {
        const shell::Rgba& c = *window.background;
        // hex and the fill character persist across insertions, but setw resets after each one,
        // which is why setw sits inside the loop.
        background << std::hex << std::setfill('0');
        // Each channel is converted to unsigned, which streams as a number, and written as two hex
        // digits in red, green, blue, alpha order; a channel of 10 becomes "0a".
        for (const unsigned channel : {c.r, c.g, c.b, c.a}) background << std::setw(2) << channel;
    }
    // The map sorts its keys, so the order here does not matter; the test looks each setting up by
    // name.
    return {
        {"label", window.label},
        {"page", window.page},
        {"title", window.title},
        {"size", size.str()},
        {"center", flag(window.center)},
        {"resizable", flag(window.resizable)},
        {"maximizable", flag(window.maximizable)},
        {"minimizable", flag(window.minimizable)},
        {"closable", flag(window.closable)},
        {"visible", flag(window.visible)},
        {"decorations", flag(window.decorations)},
        {"shadow", flag(window.shadow)},
        {"transparent", flag(window.transparent)},
        {"focus", flag(window.focus)},
        {"drag_drop", flag(window.drag_drop)},
        {"fullscreen", flag(window.fullscreen)},
        {"maximized", flag(window.maximized)},
        {"always_on_top", flag(window.always_on_top)},
        {"always_on_bottom", flag(window.always_on_bottom)},
        {"skip_taskbar", flag(window.skip_taskbar)},
        {"content_protected", flag(window.content_protected)},
        {"visible_on_all_workspaces", flag(window.visible_on_all_workspaces)},
        {"background", window.background ? background.str() : "none"},
    };
}

// The main window's settings and which of them differ from the shell's defaults: exactly eight.
TEST(AppConfig, OneMainWindowWithEightDifferences) {
    const shell::AppConfig config = app_config();
    // Exactly one window is expected; the rest of the test reads only windows[0].
    ASSERT_EQ(config.windows.size(), 1u);
    // Each row pairs a setting's expected text with whether it should differ from a
    // default-constructed WindowConfig; eight rows are marked true.
    const struct {
        std::string name;
        std::string value;
        bool differs;
    } expected[] = {
        {"label", "main", false},
        {"page", "index.html", false},
        {"title", "Molvex Setup", true},
        {"size", "780 x 520", true},
        {"center", "yes", true},
        {"resizable", "no", true},
        {"maximizable", "no", true},
        {"minimizable", "yes", false},
        {"closable", "yes", false},
        {"visible", "no", true},
        {"decorations", "no", true},
        {"shadow", "yes", false},
        {"transparent", "no", false},
        {"focus", "yes", false},
        {"drag_drop", "yes", false},
        {"fullscreen", "no", false},
        {"maximized", "no", false},
        {"always_on_top", "no", false},
        {"always_on_bottom", "no", false},
        {"skip_taskbar", "no", false},
        {"content_protected", "no", false},
        {"visible_on_all_workspaces", "no", false},
        {"background", "0a0a0bff", true},
    };
    const auto settings = settings_of(config.windows[0]);
    // The defaults go through the same formatter, so differences are judged on identical text.
    const auto defaults = settings_of(shell::WindowConfig{});
    // The count check, with contains below, catches a setting added to settings_of without a row
    // here, or a row naming a setting the map lacks.
    ASSERT_EQ(settings.size(), std::size(expected)) << "every setting has a row";
    for (const auto& row : expected) {
        // Tags any failure in this iteration with the setting's name.
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(settings.contains(row.name));
        EXPECT_EQ(settings.at(row.name), row.value);
        // Fails both when a setting marked unchanged differs from its default and when one marked
        // changed equals it.
        EXPECT_EQ(settings.at(row.name) != defaults.at(row.name), row.differs);
    }
}

TEST(AppConfig, PolicyIsTheTextOfItsFile) {
    // MOLVEX_SOURCE_DIR is a macro the build must define; the policy file is read from the source
    // tree under it.
    std::ifstream file(std::filesystem::path(MOLVEX_SOURCE_DIR) / "installer/config/content-security-policy.txt");
    std::string text;
    // Only the first line is read, so anything after the first newline is not compared; a missing
    // file leaves text empty.
    std::getline(file, text);
    EXPECT_EQ(content_security_policy, text);
    // The same constant must also be what app_config carries into its security settings.
    EXPECT_EQ(app_config().security.content_security_policy, content_security_policy);
    EXPECT_TRUE(app_config().security.allow_policy_modification);
    EXPECT_FALSE(app_config().security.freeze_prototype);
}

TEST(AppConfig, BundleIconsAreBuilt) {
    // Icon names are relative to MOLVEX_CONFIG_BINARY_DIR, and each must exist there as a regular
    // file.
    const auto icons = app_config().bundle_icons;
    EXPECT_EQ(icons.size(), 4u);
    for (const std::string& icon : icons) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MOLVEX_CONFIG_BINARY_DIR) / icon)) << icon;
    }
}

TEST(ApplicationContext, BuiltOnTheStartUpThread) {
    // Two scripts are passed as bridge scripts; the result holds either a context or an error,
    // which the assertion prints on failure.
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
    // Four bytes per pixel: 32 × 32 × 4 = 4096 bytes.
    ASSERT_EQ(context->window_icon->rgba.size(), 32u * 32u * 4u);
    // Byte 3 is the alpha of the top-left pixel, which must be fully transparent.
    EXPECT_EQ(context->window_icon->rgba[3], 0);
    // Pixel (16, 16) is index 16 × 32 + 16 = 528, so its alpha byte is 528 × 4 + 3 = 2115, which
    // must be fully opaque.
    EXPECT_EQ(context->window_icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
    EXPECT_EQ(context->message_pattern, shell::MessagePattern::plain);
    EXPECT_EQ(context->bridge_scripts, (std::vector<std::string>{"bridge();", "dialog();"}));
    // Asks the context's own permissions, so this checks the authority the context carries, not a
    // separate copy.
    EXPECT_EQ(context->permissions.decide("plugin:window|close", {.local = true, .window_label = "main"}).route,
              shell::CallRoute::plugin);
}

}  // namespace
}  // namespace molvex::config
