// The real start-up with the check page of tests/e2e/page in place of the wizard: this program
// links that page's table instead of the embedded one, and changes nothing else.
#include "config/page_table.h"
#include "main/startup.h"

int main() { molvex::app::run_setup(molvex::config::page_table()); }
