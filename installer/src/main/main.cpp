// Molvex Setup: installs, updates and removes Molvex.
#include "config/page_table.h"
#include "main/startup.h"

int main() { molvex::app::run_setup(molvex::config::page_table()); }
