// Which page calls run: shell commands by the allowed list, own commands straight to the handler.
// The table asks the authority the bridge is given, so it checks the decision the bridge acts on.
#include <gtest/gtest.h>

#include "config/permissions.h"

namespace molvex::config {
namespace {

using shell::CallDecision;
using shell::CallRoute;

const shell::CallOrigin main_window{.local = true, .window_label = "main"};
const shell::CallOrigin other_window{.local = true, .window_label = "other"};
const shell::CallOrigin remote_page{.local = false, .window_label = "main"};

struct CallCase {
    std::string_view name;
    shell::CallOrigin origin;
    CallRoute route;
};

void PrintTo(const CallCase& c, std::ostream* out) {
    *out << c.name << " from " << (c.origin.local ? "the local page" : "another origin") << " in window \""
         << c.origin.window_label << "\"";
}

class CheckPageCall : public testing::TestWithParam<CallCase> {};

TEST_P(CheckPageCall, RoutesOrRefuses) {
    EXPECT_EQ(permission_authority().decide(GetParam().name, GetParam().origin).route, GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CheckPageCall,
    testing::Values(
        // What the page uses, from its own window and origin.
        CallCase{"plugin:window|close", main_window, CallRoute::plugin},
        CallCase{"plugin:window|minimize", main_window, CallRoute::plugin},
        CallCase{"plugin:window|show", main_window, CallRoute::plugin},
        CallCase{"plugin:window|start_dragging", main_window, CallRoute::plugin},
        CallCase{"plugin:window|internal_toggle_maximize", main_window, CallRoute::plugin},
        CallCase{"plugin:event|listen", main_window, CallRoute::plugin},
        CallCase{"plugin:event|unlisten", main_window, CallRoute::plugin},
        CallCase{"plugin:event|emit", main_window, CallRoute::plugin},
        CallCase{"plugin:app|shell_version", main_window, CallRoute::plugin},
        // Window changes outside the list, and every dialog command.
        CallCase{"plugin:window|maximize", main_window, CallRoute::refused},
        CallCase{"plugin:window|set_title", main_window, CallRoute::refused},
        CallCase{"plugin:window|set_size", main_window, CallRoute::refused},
        CallCase{"plugin:window|set_position", main_window, CallRoute::refused},
        CallCase{"plugin:window|set_always_on_top", main_window, CallRoute::refused},
        CallCase{"plugin:dialog|open", main_window, CallRoute::refused},
        CallCase{"plugin:dialog|save", main_window, CallRoute::refused},
        CallCase{"plugin:dialog|message", main_window, CallRoute::refused},
        // Grants hold for the local page in the window "main" only.
        CallCase{"plugin:window|close", remote_page, CallRoute::refused},
        CallCase{"plugin:window|minimize", remote_page, CallRoute::refused},
        CallCase{"plugin:window|close", other_window, CallRoute::refused},
        CallCase{"plugin:window|close", {.local = true, .window_label = "Main"}, CallRoute::refused},
        CallCase{"plugin:event|listen", other_window, CallRoute::refused},
        // Malformed names.
        CallCase{"plugin:window", main_window, CallRoute::refused},
        CallCase{"plugin:", main_window, CallRoute::refused},
        CallCase{"window|close", main_window, CallRoute::command_handler},
        // Own commands go to the handler from the local page, whatever the window; never from elsewhere.
        CallCase{"setup_info", main_window, CallRoute::command_handler},
        CallCase{"run_install", other_window, CallRoute::command_handler},
        CallCase{"no_such_command", main_window, CallRoute::command_handler},
        CallCase{"setup_info", remote_page, CallRoute::refused}));

TEST(CheckPageCall, AllowedCallNamesItsNamespaceAndCommand) {
    const CallDecision decision = permission_authority().decide("plugin:window|start_dragging", main_window);
    EXPECT_EQ(decision.route, CallRoute::plugin);
    EXPECT_EQ(decision.plugin, "window");
    EXPECT_EQ(decision.command, "start_dragging");
}

TEST(CommandLists, NinetySixCommandsForTheMainWindow) {
    const CommandLists& lists = command_lists();
    EXPECT_EQ(lists.allowed.size(), 96u);
    for (const auto& [key, grants] : lists.allowed) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(key.starts_with("plugin:"));
        ASSERT_EQ(grants.size(), 1u);
        EXPECT_TRUE(grants[0].local);
        EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    }
}

}  // namespace
}  // namespace molvex::config
