// Prints the time to build the global function table from its row texts.

#include "registry/global_function_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

// Times 200 builds of the table one after another and reports the fastest and the mean, with the
// row count of the last build.
int main() {
    using clock = std::chrono::steady_clock;
    constexpr int runs = 200;
    double best = 1e9, total = 0;
    size_t rows = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = clock::now();
        // Each run starts from an empty vector, and freeing it falls outside the measured time
        // because ms is read first.
        std::vector<ZOQ::Compiler::ApiFunction> table;
        ZOQ::Compiler::build_global_function_table(table);
        double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        rows = table.size();
        best = std::min(best, ms);
        total += ms;
    }
    std::printf("global function table: %zu rows, build best %.3f ms, mean %.3f ms over %d runs\n", rows, best,
                total / runs, runs);
}
