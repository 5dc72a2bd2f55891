/*
 * An empty run-event handler that ignores both the mode and the event.
 */
#include "main/self_delete_placeholder.h"

namespace molvex::app {

void schedule_self_delete(bool, shell::RunEvent) {}

}  // namespace molvex::app
