// One GTK window holding one web view, made from a WindowConfig.
#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/page_bridge.h"
#include "shell/webkitgtk/owned.h"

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

    // Loads the window's page. A window that is not visible from the start is mapped unseen (at its
    // place where the window system lets a program place it), so that the web view draws its page
    // before the page asks for the window.
    void open();

    const std::string& label() const override { return config_.label; }
    void run_script(const std::string& script) override;
    void minimize() override;
    void close() override;
    void show() override;
    void start_dragging() override;
    void toggle_maximize() override;

private:
    // A hidden window waits mapped but unseen; show() reveals it once the view holds a drawn page.
    enum class Stage { unmapped, unseen, revealing, shown };
    // How the window is kept from sight while unseen: drawn clear by the compositing manager, of
    // empty shape, or with no frame given to the compositor yet.
    enum class Hiding { clear, empty_shape, undrawn };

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
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);
    static void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer);
    static void on_script_run(GObject* view, GAsyncResult* result, gpointer);
    static void on_frames_rendered(GObject* view, GAsyncResult* result, gpointer self);
    static void on_page_painted(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_view_drawn(GtkWidget*, cairo_t*, gpointer self);
    static gboolean on_reveal_check(gpointer self);
    static gboolean on_reveal_deadline(gpointer self);

    bool page_is_local() const;
    // Centred on the work area, where it stays.
    void move_to_its_place();
    void map_unseen();
    // Reveals the window once the view shows what the page has drawn; the deadline shows it regardless.
    void reveal_when_drawn();
    bool view_shows_page();
    void reveal();
    void cancel_reveal_timers();

    const WindowConfig& config_;
    Hooks hooks_;
    OwnedObject<GCancellable> cancellable_;  // cancelled when the window is destroyed
    GtkWindow* window_ = nullptr;  // null once destroyed
    WebKitWebView* view_ = nullptr;
    std::optional<Press> last_press_;

    Stage stage_ = Stage::unmapped;
    Hiding hiding_ = Hiding::clear;
    OwnedSurface page_picture_;  // the page as its own process paints it after show()
    bool looking_ = false;       // drawing the view for view_shows_page(), not for the screen
    OwnedSource reveal_check_;
    OwnedSource reveal_deadline_;
};

}  // namespace molvex::shell::webkitgtk
