#include "config/app_config.h"

#include "config/identity.h"
#include "config/security.h"

namespace molvex::config {
namespace {

// Every setting not named here keeps the shell's default.
shell::WindowConfig main_window() {
    shell::WindowConfig window;
    window.label = "main";
    window.page = "index.html";
    window.title = std::string(product_name);
    window.width = 780.0;
    window.height = 520.0;
    window.center = true;
    window.resizable = false;
    window.maximizable = false;
    // The page shows the window once its first screen is drawn.
    window.visible = false;
    // The page draws its own title bar, window buttons and drag regions.
    window.decorations = false;
    window.background = shell::Rgba{0x0A, 0x0A, 0x0B, 0xFF};
    return window;
}

}  // namespace

shell::AppConfig app_config() {
    shell::AppConfig config;
    config.identity = {std::string(product_name), std::string(main_binary_name), std::string(version),
                       std::string(identifier)};
    config.windows = {main_window()};
    config.security.content_security_policy = std::string(content_security_policy);
    config.security.allow_policy_modification = true;
    config.security.freeze_prototype = false;
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
    return config;
}

shell::PackageInfo package_info() {
    return {std::string(product_name), std::string(version), std::string(package_author),
            std::string(package_description), std::string(package_name)};
}

}  // namespace molvex::config
