// The front-end exclusion loop of the script-module glue: for the full engine
// API and for a program that gives its modules the general and file groups,
// prints the glue's size, the attempts until it analyses, the time of each
// attempt and the names left out.

#include <chrono>
#include <cstdio>
#include <string>

#include "bridge/bridge_exclusions.h"

using namespace ZOQ::Compiler;

namespace {

void measure(const char* label, int32_t access_mask) {
    BridgeRequest request;
    request.access_mask = access_mask;
    const auto start = std::chrono::steady_clock::now();
    const CheckedBridgeGlue checked = exclude_unanalysable_glue(request, "bench.zoq");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %9zu bytes %7zu lines  %2d attempts  %7.3f s per attempt  %4zu left out\n", label,
                checked.glue.text.size(), checked.glue.line_owners.size(), checked.attempts, seconds / checked.attempts,
                checked.excluded_names.size());
}

} // namespace

int main() {
    measure("full API (mask -1)", -1);
    measure("general and files (mask 3)", 3);
    return 0;
}
