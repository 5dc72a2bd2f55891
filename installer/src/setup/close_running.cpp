/*
 * Forces any running product to end through taskkill, then polls until it is gone or the wait
 * limit, counted from when taskkill returns, has passed.
 */
#include "setup/close_running.h"

#include <thread>

#include "platform/process.h"
#include "system/queries.h"

namespace molvex::setup {

void close_running_product() {
    if (!system::is_product_running()) return;

    platform::Command taskkill = system::system_tool("taskkill.exe");
    // The taskkill result is ignored; the polling below is what decides whether the product has
    // gone.
    taskkill.args = {"/IM", std::string(system::product_exe_name), "/F"};
    (void)platform::run_to_completion(taskkill);

    const auto deadline = std::chrono::steady_clock::now() + close_wait_limit;
    while (system::is_product_running()) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(close_poll_interval);
    }
}

}  // namespace molvex::setup
