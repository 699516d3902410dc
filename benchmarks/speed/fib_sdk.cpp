/*
 * Computes fib(35) through the SDK: each call opens a function scope and records a location before
 * it recurses, so that bookkeeping is part of the measured work.
 */
#include "api/zoq.hpp"
static int fib(int n) {
    zoq_function_scope zoq_function_scope_guard("int fib(int)", "fib", "fib.zoq", true);
    zoq_function_scope_guard.location(2, 20);
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "fib.zoq", true);
    ::println(fib(35));
    return 0;
}
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
