// The statement budget in the shape of generated code with statement ticks: a
// budget that runs out suspends the script through its try blocks, a nested
// budget is its own, and code within its budget is unaffected.
#define ZOQ_STATEMENT_BUDGET
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

namespace {

int caught = 0;

// for (int i = 0; i < n; i++) { total += i; } inside try { } catch { caught++; }
int64 count_up(int n) {
    ::zoq_function_scope zoq_function_scope_guard("int64 count_up(int)", "count_up", "budget.zoq", true);
    ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 1, 1);
    int64 total = 0;
    try {
        ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 3, 5);
        for (int i = 0; (ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 3, 21), i < n); i++) {
            ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 4, 9);
            total += i;
        }
    } catch (const ::ZOQ_StatementBudget::suspended&) {
        throw;
    } catch (...) {
        ::zoq_capture_exception_info();
        caught++;
    }
    return total;
}

} // namespace

int main() {
    int64 total = 0;
    // Each pass ticks twice (condition and body); a call of 10 passes ticks 23 times in all.
    check(::ZOQ_StatementBudget::run(23, [&] { total = count_up(10); }) && total == 45, "a call within its budget");
    check(!::ZOQ_StatementBudget::run(22, [&] { total = count_up(10); }), "one statement over the budget");
    check(caught == 0, "the suspension passes the script's try block");
    check(::ZOQ_StatementBudget::run(0, [&] { total = count_up(100000); }) && total == 4999950000, "no limit");
    bool inner = true;
    check(::ZOQ_StatementBudget::run(1000,
                                     [&] {
                                         inner = ::ZOQ_StatementBudget::run(5, [&] { count_up(10); });
                                         total = count_up(10);
                                     }) &&
              !inner && total == 45,
          "a nested budget is its own and the outer one goes on");
    check(count_up(1000) == 499500 && ::ZOQ_StatementBudget::current.limit == 0, "no budget outside a run");
    std::printf(failures ? "%d failures\n" : "statement budget passed\n", failures);
    return failures ? 1 : 0;
}
