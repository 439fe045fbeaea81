// Runs a fuzz target without libFuzzer: on the files named on the command
// line, then (unless --seeds-only comes first) on a fixed number of
// pseudo-random inputs from a fixed seed, so the targets build and run under
// the ordinary test suite. "--runs N" first sets that number (20000
// otherwise), for targets whose inputs take long.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    // --seeds-only: run the named files and nothing else.
    int first = 1;
    int runs = 20000;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::atoi(argv[2]);
        first += 2;
    }
    const bool seeds_only = argc > first && std::strcmp(argv[first], "--seeds-only") == 0;
    if (seeds_only) ++first;
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    if (seeds_only) {
        if (first == argc) {
            std::fprintf(stderr, "no seed files named\n");
            return 1;
        }
        std::printf("%d seeds, no fault\n", argc - first);
        return 0;
    }
    std::mt19937 rng(20261210);
    std::vector<uint8_t> buf;
    for (int i = 0; i < runs; ++i) {
        buf.resize(rng() % 1200);
        for (uint8_t& b : buf) b = uint8_t(rng());
        // Often make the packets look real, so deeper paths are reached.
        for (size_t off = 2; off + 12 <= buf.size(); off += 64) {
            if (rng() % 2) buf[off] = uint8_t((buf[off] & 0xF0) | 2);
            if (rng() % 2) buf[off + 8] = uint8_t((buf[off + 8] & 0xFC) | (rng() % 3));
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%d inputs, no fault\n", runs);
    return 0;
}
