/*
 * Sorts 100 rounds of 20,000 pseudo-random ints in one reused SDK array, with element access,
 * division and casts done by SDK helpers.
 */
#include "api/zoq.hpp"
static void quicksort(zoq_array<int>& a, int low, int high) {
    zoq_function_scope zoq_function_scope_guard("void quicksort(int[]&, int, int)", "quicksort", "sort.zoq", true);
    while (low < high) {
        int pivot = zoq_deref(a)[::zoq_divide(low + high, 2)];
        int i = low, j = high;
        while (i <= j) {
            while (zoq_deref(a)[i] < pivot) i++;
            while (zoq_deref(a)[j] > pivot) j--;
            // Equal indexes also swap and step, so that i and j cross and the loop ends.
            if (i <= j) {
                int t = zoq_deref(a)[i];
                zoq_deref(a)[i] = zoq_deref(a)[j];
                zoq_deref(a)[j] = t;
                i++;
                j--;
            }
        }
        // Only the smaller part takes a recursive call, and with it a new function scope.
        if (j - low < high - i) {
            quicksort(a, low, j);
            low = i;
        } else {
            quicksort(a, i, high);
            high = j;
        }
    }
}
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "sort.zoq", true);
    uint seed = 1;
    zoq_array<int> a;
    for (int round = 0; round < 100; round++) {
        zoq_deref(a).resize(0);
        for (int i = 0; i < 20000; i++) {
            // Unsigned arithmetic wraps modulo 2^32. The first seed is 1103527590, which gives the
            // element 4310654; after the shift 24 bits remain, so the cast to int fits.
            seed = seed * 1103515245u + 12345u;
            zoq_deref(a).insert_last(::zoq_numeric_cast<int>(::zoq_shift_right_logical(seed, 8)));
        }
        quicksort(a, 0, ::zoq_numeric_cast<int>(zoq_deref(a).length()) - 1);
    }
    ::println(a[0], a[10000], a[19999]);
    return 0;
}
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
