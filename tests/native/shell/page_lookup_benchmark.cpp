// Serving one request from the page table: lookup, brotli decode, and for HTML the policy header.
#include <benchmark/benchmark.h>

#include "config/page_table.h"
#include "config/security.h"
#include "shell/page_lookup.h"

namespace {

using namespace molvex;

void serve(benchmark::State& state, std::string_view path) {
    // The table is built once, outside the timed loop.
    const shell::PageTable table = config::page_table();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const shell::PageFile* file = shell::find_page_file(table, path);
        auto body = shell::decode_page_file(*file);
        if (shell::is_html_page(*file)) {
            // The policy header is built only for HTML files, so the font case skips it and the
            // index case pays for it on every request.
            benchmark::DoNotOptimize(shell::html_content_security_policy(config::content_security_policy, table));
        }
        bytes += body->size();
        benchmark::DoNotOptimize(body);
    }
    // Sums the decoded sizes so the benchmark reports throughput of plain bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ServeLargestFont(benchmark::State& state) { serve(state, "/fonts/GeistMono-Variable.woff2"); }
void BM_ServeIndexHtml(benchmark::State& state) { serve(state, "/"); }

BENCHMARK(BM_ServeLargestFont);
BENCHMARK(BM_ServeIndexHtml);

}  // namespace

BENCHMARK_MAIN();
