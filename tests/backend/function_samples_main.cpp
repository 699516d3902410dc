// Runs the emitted functions: an ordered call with a default argument, an
// &out reset, a lambda through a template and a numeric conversion.
#include "function_samples.cpp"

#include <cstdio>

int main() {
    ZOQ_NativeExecution::entry entry;
    entry.require_admitted();
    const int status = static_cast<int>(zoq_main());
    std::printf("status %d\n", status);
    return 0;
}
