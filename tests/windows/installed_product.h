// What an installation writes outside its own folder: the product's keys and links.
#pragma once

#include "platform/files.h"
#include "platform/registry.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"

namespace molvex::testing {

// Removes the product's own keys and links, whatever an earlier test left.
inline void remove_installed_product() {
    static_cast<void>(platform::delete_registry_tree(platform::RegistryRoot::local_machine, setup::uninstall_key));
    static_cast<void>(platform::delete_registry_tree(platform::RegistryRoot::current_user, setup::settings_key));
    const setup::ShortcutPaths links = setup::shortcut_paths();
    static_cast<void>(platform::delete_file(links.start_menu));
    if (links.desktop) static_cast<void>(platform::delete_file(*links.desktop));
}

// A Scratch for tests that install: the product's keys and links are removed before and after.
class ProductScratch : public Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        remove_installed_product();
    }
    void TearDown() override {
        remove_installed_product();
        Scratch::TearDown();
    }
};

}  // namespace molvex::testing
