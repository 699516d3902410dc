/*
 * Counts the primes up to 20 million in an SDK bool array, going through zoq_deref for each
 * element.
 */
#include "api/zoq.hpp"
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "sieve.zoq", true);
    const uint n = 20000000;
    zoq_array<bool> composite(n + 1);
    uint count = 0;
    for (uint i = 2; i <= n; i++) {
        if (zoq_deref(composite)[i]) continue;
        count++;
        // j never passes 40 million, so the uint cannot wrap.
        for (uint j = i * 2; j <= n; j += i) zoq_deref(composite)[j] = true;
    }
    ::println(count);
    return 0;
}
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
