#include "native/embedded_compiler.h"
#include "support/scratch_directory.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";

struct Case {
    const char* name;
    std::vector<std::string> flags;
};

// A unit compiled with its source functions collected gets its no-builtin
// attributes through the stand-in; without, from code generation itself. The
// objects agree, and the attributes still keep library calls.
TEST(BuiltinAttributes, TheUnitCompilesToTheSameObject) {
    // pow and sqrt stay calls only under their no-builtin attributes.
    const std::string unit = R"(extern "C" double sqrt(double);
extern "C" double pow(double, double);
struct box { double side; ~box(); };
double area(double x) { box b{x}; return pow(x, 2.0) + sqrt(16.0) + b.side; }
double (*pick())(double) { return sqrt; }
)";
    // Optimised, the object goes through the split compile; with debug
    // information, through the compiler's own back end.
    const Case cases[] = {
        {"split compile", {"-O2", "-fno-builtin-sqrt", "-fno-builtin-pow"}},
        {"own back end", {"-O2", "-g", "-fno-builtin-sqrt", "-fno-builtin-pow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string source = (scratch / "unit.cpp").string();
        const auto compile = [&](const std::string& object, std::vector<std::string>* source_functions) {
            std::vector<std::string> line = c.flags;
            line.insert(line.end(), {"-std=c++20", "-c", source, "-o", object});
            std::string messages;
            EXPECT_EQ(run_embedded_compiler(driver, line, messages, {{source, unit, false}}, source_functions), 0)
                << messages;
            return read_file(object);
        };
        std::vector<std::string> source_functions;
        const std::string deferred = compile((scratch / "deferred.o").string(), &source_functions);
        const std::string plain = compile((scratch / "plain.o").string(), nullptr);
        EXPECT_NE(plain.find("pow"), std::string::npos);
        EXPECT_EQ(deferred, plain);
    }
}

} // namespace
} // namespace ZOQ::Compiler
