// One GTK window holding one web view, made from a WindowConfig.
#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/page_bridge.h"

namespace molvex::shell::webkitgtk {

class GtkPageWindow final : public PageWindow {
public:
    struct Hooks {
        PageBridge* bridge = nullptr;
        MainQueue* queue = nullptr;
        // Called once the window is destroyed.
        std::function<void(GtkPageWindow&)> on_destroyed;
    };

    GtkPageWindow(const WindowConfig& config, const ApplicationContext& context, WebKitWebContext* web_context,
                  Hooks hooks);
    GtkPageWindow(const GtkPageWindow&) = delete;
    GtkPageWindow& operator=(const GtkPageWindow&) = delete;

    // Loads the window's page; the window shows itself only when its config says so.
    void open();

    const std::string& label() const override { return config_.label; }
    void run_script(const std::string& script) override;
    void minimize() override;
    void close() override;
    void show() override;
    void start_dragging() override;
    void toggle_maximize() override;

private:
    struct Press {
        guint button = 0;
        int root_x = 0;
        int root_y = 0;
        guint32 time = 0;
    };

    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    bool page_is_local() const;

    const WindowConfig& config_;
    Hooks hooks_;
    GtkWindow* window_ = nullptr;  // null once destroyed
    WebKitWebView* view_ = nullptr;
    std::optional<Press> last_press_;
};

}  // namespace molvex::shell::webkitgtk
