// Prints the time of the check that an installed toolchain is intact, the
// check every process makes once before it uses the installation (the first
// run is that of a process; later runs find the manifest in memory).
//   zoq_toolchain_check_bench <toolchain folder> [runs]
#include "native/toolchain_manifest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <toolchain folder> [runs]\n", argv[0]);
        return 64;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto damaged = ZOQ::Compiler::find_damaged_file(argv[1]);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (damaged) {
            std::fprintf(stderr, "damaged: %s\n", damaged->c_str());
            return 1;
        }
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("toolchain check: first %.2f ms; %d runs, median %.2f ms, fastest %.2f ms, slowest %.2f ms\n", first,
                runs, times[times.size() / 2], times.front(), times.back());
}
