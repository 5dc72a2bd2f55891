/*
 * Builder's setters record that the folder-dialog plugin is wanted and which command handler to
 * use; each returns the builder so calls can be chained.
 */
#include <utility>

#include "shell/shell.h"

namespace molvex::shell {

Builder::Builder() = default;

Builder& Builder::folder_dialog_plugin() {
    dialog_plugin_ = true;
    return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

}  // namespace molvex::shell
