// The built page table: every page file and both fonts, byte for byte, and the script hash list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "config/page_table.h"
#include "pack/pack.h"
#include "shell/page_lookup.h"

namespace molvex::config {
namespace {

namespace fs = std::filesystem;

// MOLVEX_SOURCE_DIR is a build-defined macro giving the root of the source tree.
const fs::path source_dir = MOLVEX_SOURCE_DIR;

// Every regular file under installer/ui is keyed by its relative path with forward slashes and a
// leading slash, e.g. installer/ui/js/lib.js becomes "/js/lib.js".
std::map<std::string, fs::path> expected_sources() {
    std::map<std::string, fs::path> sources;
    const fs::path ui = source_dir / "installer/ui";
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
        if (entry.is_regular_file()) sources["/" + entry.path().lexically_relative(ui).generic_string()] = entry.path();
    }
    const fs::path fonts = source_dir / "node_modules/geist/dist/fonts";
    // The two fonts come from the geist package folders but are keyed under /fonts.
    sources["/fonts/Geist-Variable.woff2"] = fonts / "geist-sans/Geist-Variable.woff2";
    sources["/fonts/GeistMono-Variable.woff2"] = fonts / "geist-mono/GeistMono-Variable.woff2";
    return sources;
}

TEST(PageTable, HoldsEveryPageFileAndBothFonts) {
    const auto sources = expected_sources();
    const shell::PageTable table = page_table();
    // Equal counts plus every table key being found mean the table holds exactly the expected
    // files, provided its keys are distinct.
    ASSERT_EQ(table.files.size(), sources.size());
    for (const shell::PageFile& file : table.files) {
        SCOPED_TRACE(file.key);
        const auto source = sources.find(std::string(file.key));
        ASSERT_NE(source, sources.end());
        // decode_page_file turns the stored entry back into bytes, which must equal the source
        // file's bytes.
        EXPECT_EQ(shell::decode_page_file(file).value(), pack::read_file(source->second).value());
    }
}

TEST(PageTable, ScriptHashesMatchTheScriptsInTheTable) {
    const shell::PageTable table = page_table();
    // The hash list has a fixed order, which is not alphabetical.
    const std::string_view order[] = {"/js/setup.js", "/js/icons.js", "/js/lib.js", "/js/theme.js"};
    ASSERT_EQ(table.script_hashes.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        const shell::PageFile* script = shell::find_page_file(table, order[i]);
        ASSERT_NE(script, nullptr);
        // The key check makes sure find_page_file returned this exact file rather than another
        // match.
        ASSERT_EQ(script->key, order[i]);
        const std::string_view hash = table.script_hashes[i];
        // 53 = opening quote 1 + "sha256-" 7 + a 44-character Base64 digest of 32 bytes + closing
        // quote 1.
        EXPECT_EQ(hash.size(), 53u);
        EXPECT_EQ(hash, pack::script_hash_source(shell::decode_page_file(*script).value()));
    }
}

}  // namespace
}  // namespace molvex::config
