/*
 * Formats setup-progress events and sends them to the page.
 */
#include "main/progress.h"

#include "main/json_text.h"

namespace molvex::app {

// Example: step "Copying" at 1 gives {"step":"Copying","progress":1.0}.
std::string progress_json(std::string_view step, double progress) {
    return "{\"step\":" + json_string(step) + ",\"progress\":" + json_number(progress) + "}";
}

void emit_progress(shell::AppHandle& app, std::string_view step, double progress) {
    app.emit(progress_event, progress_json(step, progress));
}

}  // namespace molvex::app
