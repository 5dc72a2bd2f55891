// molvex-pack: writes the generated page-table and payload sources of the build.
//   molvex-pack pages OUTPUT.cpp [--script KEY]... KEY=FILE...
//   molvex-pack payload OUTPUT.cpp EXECUTABLE
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pack/pack.h"

namespace {

// Prints the message to stderr after the tool's name and returns exit status 1, so each caller can
// end with `return fail(...)`.
int fail(const std::string& message) {
    std::fprintf(stderr, "molvex-pack: %s\n", message.c_str());
    return 1;
}

// The file is truncated first. The stream state is checked only after close(), so a failed open,
// write or final flush all give the same "cannot write" error. Returns 0 on success.
int write_output(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return fail(std::string("cannot write ") + path);
    return 0;
}

int pages(const char* output, int argc, char** argv) {
    std::vector<molvex::pack::PageSource> sources;
    std::vector<std::string> script_order;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A trailing "--script" with no key after it falls through to the KEY=FILE check and fails
        // there, because it has no "=".
        if (arg == "--script" && i + 1 < argc) {
            script_order.emplace_back(argv[++i]);
            continue;
        }
        const auto equals = arg.find('=');
        // Only the first "=" splits the argument, so the file part may itself contain "=".
        if (equals == std::string_view::npos || !arg.starts_with('/')) {
            return fail("expected KEY=FILE with a key that starts with \"/\", got " + std::string(arg));
        }
        sources.push_back({std::string(arg.substr(0, equals)), std::string(arg.substr(equals + 1))});
    }
    // Read, compression and script-order errors all come back as one message and leave the output
    // file unwritten.
    const auto source = molvex::pack::page_table_source(sources, script_order);
    if (!source) return fail(source.error());
    return write_output(output, *source);
}

int payload(const char* output, const char* executable) {
    const auto plain = molvex::pack::read_file(executable);
    if (!plain) return fail(plain.error());
    const auto packed = molvex::pack::pack_payload(*plain);
    if (!packed) return fail(packed.error());
    return write_output(output, molvex::pack::payload_source(*packed));
}

}  // namespace

int main(int argc, char** argv) {
    // argv[1] is read only when an OUTPUT argument follows it. "pages" accepts zero KEY=FILE
    // pairs, while "payload" needs exactly four words.
    const std::string_view mode = argc > 2 ? argv[1] : "";
    if (mode == "pages") return pages(argv[2], argc - 3, argv + 3);
    if (mode == "payload" && argc == 4) return payload(argv[2], argv[3]);
    return fail("usage: molvex-pack pages OUTPUT.cpp [--script KEY]... KEY=FILE... | payload OUTPUT.cpp EXECUTABLE");
}
