// Prints the time to build the object-type table from its row texts.

#include "registry/object_type_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

int main() {
    using clock = std::chrono::steady_clock;
    // The object count and best time are kept apart from the mean, so one slow run, such as a
    // first one with cold caches, shifts only the mean.
    constexpr int runs = 100;
    double best = 1e9, total = 0;
    size_t types = 0, methods = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = clock::now();
        std::vector<ZOQ::Compiler::ApiObjectType> table = ZOQ::Compiler::build_object_type_table();
        // The clock stops here, so neither counting the methods nor destroying the table is timed.
        double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        types = table.size();
        // Reset on each run; otherwise the printed count would be the sum over 100 tables.
        methods = 0;
        for (const auto& type : table) methods += type.methods.size();
        best = std::min(best, ms);
        total += ms;
    }
    std::printf("object-type table: %zu types, %zu methods, build best %.3f ms, mean %.3f ms over %d runs\n", types,
                methods, best, total / runs, runs);
}
