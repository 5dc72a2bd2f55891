/*
 * Shows a GTK folder chooser with no parent window and passes the outcome to a callback once it
 * closes. show_folder_dialog builds the dialog and opens it at the start folder if
 * host_folder_to_show can map it. It connects on_response with the callback boxed on the heap, and
 * free_done deletes that box along with the connection. On_response moves the callback out and
 * converts an accepted folder with windows_folder_chosen. It then destroys the dialog and only
 * after that calls back.
 */
#include "shell/webkitgtk/folder_dialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/standin/host_folders.h"

namespace molvex::shell::webkitgtk {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

// The connection owns the callback and frees it with the dialog, answered or not.
void free_done(gpointer data, GClosure*) { const std::unique_ptr<Done> owned(static_cast<Done*>(data)); }

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    // Taken out first: destroying the dialog frees what the connection holds.
    Done done = std::move(*static_cast<Done*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The filename string is freed by g_autofree at the end of this block. A null filename,
        // Cancel, or closing the window all leave chosen empty.
        if (g_autofree gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = platform::standin::windows_folder_chosen(file);
        }
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(std::move(chosen));
}

}  // namespace

void show_folder_dialog(const FolderDialogOptions& options, Done done) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (options.start_folder) {
        // A start folder that cannot be mapped to a host folder is ignored, and GTK picks its own.
        if (auto host = platform::standin::host_folder_to_show(*options.start_folder)) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), host->c_str());
        }
    }
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), std::make_unique<Done>(std::move(done)).release(),
                          &free_done, GConnectFlags{});
    gtk_widget_show(dialog);
}

}  // namespace molvex::shell::webkitgtk
