// A stand-in for Molvex: runs until it is ended; "--revert-all" undoes nothing and succeeds.
#include <chrono>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--revert-all") return 0;
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
