// The yardstick of the start-up benchmark: a bare GTK window holding a WebKitGTK view of one
// inline page that shows the window from its first script. Nothing else happens.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* page =
    "<!doctype html><html><head><meta charset='utf-8'><title>bare</title></head>"
    "<body style='margin:0;background:#0a0a0b;color:#f4f4f5;font:15px sans-serif'>"
    "<h1 style='margin:40px'>Install</h1><p style='margin:40px'>A bare web view.</p>"
    "<script>webkit.messageHandlers.show.postMessage('')</script></body></html>";

void show(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer window) { gtk_widget_show(GTK_WIDGET(window)); }

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 1;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare Web View");
    gtk_window_set_default_size(GTK_WINDOW(window), 780, 520);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    g_signal_connect(scripts, "script-message-received::show", G_CALLBACK(show), window);
    webkit_user_content_manager_register_script_message_handler(scripts, "show");
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", scripts, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
    gtk_main();
}
