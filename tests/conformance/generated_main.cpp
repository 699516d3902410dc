// zoq whose analysis and C++ generation are replaced by the hand-written C++ of
// harness/hello.zoq, so that the conformance check's build mode runs end to end (every
// target and mode, the run, the comparison and the plain-text literal check) before the
// back end exists.
#include "driver/phases/build_phases.h"
#include "driver/cli/program_main.h"

using namespace ZOQ::Compiler;

namespace {

const char* const hello_program = R"zoq(#include "api/zoq.hpp"
#include <cstdlib>
#include <exception>
static const char* __zoq_literals_0() {
    static constinit ::zoq_literal_detail::text<13> zoq_text{{{::zoq_literal_key::text_marker[0], ::zoq_literal_key::text_marker[1]}, 13, 0,
        ::zoq_literal_key::text_check("\x1e\xdd\x8c\xc1\xcf\xdd\x1d\xe7\x2f\x2f\x06\x81\x53", 13, {}, 0), {}, {0}},
        "\x1e\xdd\x8c\xc1\xcf\xdd\x1d\xe7\x2f\x2f\x06\x81\x53"};
    return zoq_text.data();
}
static int zoq_main() {
    zoq_function_scope zoq_function_scope_guard("int main()", "main", "hello.zoq", true);
    ::println(string(__zoq_literals_0(), 12));
    return 4;
}
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    int zoq_exit_code = 0;
    try {
        zoq_main_entry.require_admitted();
        zoq_exit_code = zoq_main();
    } catch (...) {
        ::zoq_capture_exception_info();
        zoq_exit_code = ZOQ_Fatal::report_unhandled_exception();
    }
    ZOQ_Runtime_Exit::run_on_exit();
    ZOQ_Runtime_Exit::finish_program();
    return ::zoq_program_exit_status(zoq_exit_code);
}
int main(int argc, char** argv) {
    ZOQ_Fatal::install();
    std::set_terminate(ZOQ_Fatal::on_terminate);
    return ::zoq_run_program(argc, argv, &zoq_program_entry);
}
)zoq";

} // namespace

int main(int argc, char** argv) {
    CompilerPhases& phases = compiler_phases();
    phases.reuse_generated = false;
    phases.analyse = [](BuildRecords&) { return true; };
    phases.generate = [](BuildRecords& build) {
        build.native_input.name = "hello";
        build.native_input.main_text = hello_program;
        return true;
    };
    return program_main(argc, argv, false);
}
