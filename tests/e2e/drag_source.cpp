// A small window that offers one file for dragging, as a file manager would: the e2e tests drag
// from it onto the setup window with the real pointer. Usage: drag_source FILE
// It reports each drag on its standard output, a line each: "began", "over XID" each time the drag
// comes over another window that takes drags (its X window id in decimal, 0 for none), and
// "ended". A test that holds the button over the setup window sees whether the drag is there.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string file_uri;

struct Drag {
    GdkDragContext* context = nullptr;
    GdkWindow* over = nullptr;
    guint watch = 0;
} drag;

void give_file(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    gchar* uris[] = {file_uri.data(), nullptr};
    gtk_selection_data_set_uris(data, uris);
}

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

gboolean note_window(gpointer) {
    GdkWindow* dest = gdk_drag_context_get_dest_window(drag.context);
    if (dest != drag.over) {
        drag.over = dest;
        report("over " + std::to_string(dest == nullptr ? 0ul : gdk_x11_window_get_xid(dest)));
    }
    return G_SOURCE_CONTINUE;
}

// GTK tells the source of no change of the window under a drag: it is looked at every 10 ms.
void drag_began(GtkWidget*, GdkDragContext* context, gpointer) {
    report("began");
    drag = {context, nullptr, g_timeout_add(10, note_window, nullptr)};
}

void drag_ended(GtkWidget*, GdkDragContext*, gpointer) {
    g_source_remove(drag.watch);
    drag = {};
    report("ended");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
    gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    if (uri == nullptr) return 2;
    file_uri = uri;
    g_free(uri);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag Source");
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 90);
    gtk_window_move(GTK_WINDOW(window), 20, 20);
    GtkWidget* handle = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(handle), gtk_label_new("file"));
    gtk_container_add(GTK_CONTAINER(window), handle);
    GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(handle, "drag-data-get", G_CALLBACK(give_file), nullptr);
    g_signal_connect(handle, "drag-begin", G_CALLBACK(drag_began), nullptr);
    g_signal_connect(handle, "drag-end", G_CALLBACK(drag_ended), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
}
