/*
 * Appends 3 million numbers and commas to an SDK string, then counts each "99" in it.
 */
#include "api/zoq.hpp"
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "strings.zoq", true);
    string s;
    for (int i = 0; i < 3000000; i++) {
        s += i;
        s += string(",", 1);
    }
    int count = 0;
    int at = zoq_deref(s).find(string("99", 2), 0);
    while (at >= 0) {
        count++;
        // Searching on from the next character counts "999" twice. The text has 22,888,890
        // characters, so positions fit an int.
        at = zoq_deref(s).find(string("99", 2), ::zoq_numeric_cast<uint>(at + 1));
    }
    ::println(zoq_deref(s).length(), count);
    return 0;
}
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
