// Unpacking speed and memory of extract_payload, against a plain inflate + hash + write loop.
//
// The payload is real machine code: the host's shared libraries, concatenated and cut to size.
// Files go to a host temporary folder through its Z:\ name, so no machine needs seeding.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixture_payload.h"
#include "platform/standin/machine.h"
#include "setup/payload.h"

namespace {

namespace fs = std::filesystem;
using molvex::setup::chunk_size;
using molvex::testing::FixturePayload;

// Concatenates ELF shared libraries in sorted name order, skips any file without the ELF magic,
// and cuts the last one to fit. Throws if the libraries together are smaller than size. Sorting
// fixes the order, so a given size yields the same bytes on the same host.
std::vector<std::uint8_t> machine_code(std::size_t size) {
    std::vector<fs::path> libraries;
    for (const auto& entry : fs::directory_iterator("/usr/lib/x86_64-linux-gnu")) {
        if (entry.is_regular_file() && entry.path().string().find(".so") != std::string::npos) {
            libraries.push_back(entry.path());
        }
    }
    std::sort(libraries.begin(), libraries.end());
    std::vector<std::uint8_t> out;
    for (const auto& library : libraries) {
        std::ifstream in(library, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 4 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F') continue;
        // Copies at most the bytes still missing, so out never grows past size.
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), size - out.size())));
        if (out.size() == size) return out;
    }
    throw std::runtime_error("not enough shared libraries for the payload");
}

// Builds each payload once per size and keeps it in a function-local map, which keeps that work
// out of the timed loops. The returned reference stays valid because map entries never move.
const FixturePayload& payload_of(std::size_t size) {
    static std::map<std::size_t, FixturePayload> payloads;
    auto found = payloads.find(size);
    if (found == payloads.end()) found = payloads.emplace(size, molvex::testing::make_payload(machine_code(size))).first;
    return found->second;
}

// A host temporary folder that is removed with all its contents on destruction. windows holds the
// same folder's Windows-style name, which is what extract_payload is given.
struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/molvex-bench-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        host = pattern;
        windows = molvex::platform::standin::windows_path(host);
    }
    ~Scratch() { fs::remove_all(host); }
    std::string host;
    std::string windows;
};

// Counts the progress callbacks into chunks, and turns a failed extraction into an exception that
// stops the benchmark.
void extract_once(const FixturePayload& payload, const std::string& folder, std::chrono::milliseconds pause,
                  std::int64_t& chunks) {
    chunks = 0;
    auto result = molvex::setup::extract_payload([&](std::string_view, double) { ++chunks; }, folder,
                                                 payload.view(), pause);
    if (!result) throw std::runtime_error(result.error());
}

void BM_ExtractPayload(benchmark::State& state, std::chrono::milliseconds pause) {
    const FixturePayload& payload = payload_of(static_cast<std::size_t>(state.range(0)));
    Scratch scratch;
    std::int64_t chunks = 0;
    // The same folder is reused on every iteration, so each extraction overwrites the files of the
    // previous one.
    for (auto _ : state) extract_once(payload, scratch.windows, pause, chunks);
    state.counters["chunks"] = static_cast<double>(chunks);
    // Bytes processed are the uncompressed size, range(0), for each iteration, the same measure
    // the plain loop uses.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same work written plainly against zlib, OpenSSL and the file system.
void BM_PlainInflateHashWrite(benchmark::State& state) {
    const FixturePayload& payload = payload_of(static_cast<std::size_t>(state.range(0)));
    Scratch scratch;
    const std::string file = scratch.host + "/Molvex.exe.new";
    std::vector<std::uint8_t> buffer(chunk_size);
    for (auto _ : state) {
        // Does the same work in one pass: inflate into a buffer of chunk_size bytes at a time,
        // hash each chunk and write it out.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        z_stream stream{};
        // Negative window bits make zlib read payload.deflate as raw deflate data with no zlib
        // header.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(payload.deflate.data());
        stream.avail_in = static_cast<uInt>(payload.deflate.size());
        EVP_MD_CTX* sha = EVP_MD_CTX_new();
        EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            // Inflates until the buffer is full or the stream ends. Any other return code throws.
            while (stream.avail_out > 0 && (rc = inflate(&stream, Z_NO_FLUSH)) == Z_OK) {
            }
            if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("inflate");
            const std::size_t n = buffer.size() - stream.avail_out;
            EVP_DigestUpdate(sha, buffer.data(), n);
            if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) throw std::runtime_error("write");
        }
        unsigned char digest[32];
        EVP_DigestFinal_ex(sha, digest, nullptr);
        EVP_MD_CTX_free(sha);
        inflateEnd(&stream);
        ::close(fd);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Peak memory of one extraction: the growth of the resident set of a child process that does
// nothing else, the payload already in memory before it starts.
void BM_ExtractPeakMemory(benchmark::State& state) {
    const FixturePayload& payload = payload_of(static_cast<std::size_t>(state.range(0)));
    Scratch scratch;
    std::int64_t chunks = 0;
    // A first run in the parent loads the code and pages it needs before forking, so the child's
    // growth covers only the extraction.
    extract_once(payload, scratch.windows, std::chrono::milliseconds(0), chunks);  // loads the code it runs
    long growth_kb = 0;
    for (auto _ : state) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
        pid_t child = ::fork();
        // ru_maxrss is in kilobytes on Linux. The child sends its difference to the parent through
        // the pipe, and _exit skips destructors such as Scratch's in the forked copy.
        if (child == 0) {
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            extract_once(payload, scratch.windows, std::chrono::milliseconds(0), chunks);
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            long grown = after.ru_maxrss - before.ru_maxrss;
            (void)!::write(pipe_fds[1], &grown, sizeof grown);
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        // A short read means the child ended before writing, which is reported as an exception.
        if (::read(pipe_fds[0], &growth_kb, sizeof growth_kb) != sizeof growth_kb) throw std::runtime_error("child");
        ::close(pipe_fds[0]);
        ::waitpid(child, nullptr, 0);
    }
    state.counters["peak_growth_kb"] = static_cast<double>(growth_kb);
}

// The uncompressed payload size in bytes. Most cases run at this size and at ten times it.
constexpr std::int64_t molvex_size = 5'133'824;

BENCHMARK_CAPTURE(BM_ExtractPayload, no_pause, std::chrono::milliseconds(0))
    ->Arg(molvex_size)->Arg(10 * molvex_size)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainInflateHashWrite)->Arg(molvex_size)->Arg(10 * molvex_size)->Unit(benchmark::kMillisecond)->UseRealTime();
// Measures extraction with default_chunk_pause between chunks, at the single base size.
BENCHMARK_CAPTURE(BM_ExtractPayload, with_pause, molvex::setup::default_chunk_pause)
    ->Arg(molvex_size)->Unit(benchmark::kMillisecond)->UseRealTime();
// Runs a single iteration, since each measurement forks a child. The counter keeps the growth
// reported by the last child.
BENCHMARK(BM_ExtractPeakMemory)->Arg(molvex_size)->Arg(10 * molvex_size)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
