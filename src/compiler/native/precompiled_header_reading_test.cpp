#include "native/embedded_compiler.h"
#include "support/scratch_directory.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";

// Declaration chains that run from the header into the unit: partial
// specialisations chosen in both, declarations the unit defines, an explicit
// specialisation the header declares, a class the unit derives from.
const std::string header = R"(
template <class T> struct kind { static constexpr int value = 1; };
template <class T> struct kind<T*> { static constexpr int value = 2; };
template <class T> struct kind<const T*> { static constexpr int value = 3; };
template <class T, class U> struct kind<T (*)(U)> { static constexpr int value = 4; };
inline int header_kinds() { return kind<int*>::value + kind<const char*>::value; }
int defined_by_unit(int);
inline int calls_unit() { return defined_by_unit(1); }
template <class T> int twice(T value) { return value + value; }
template <> int twice<int>(int value);
struct shape { virtual ~shape() = default; virtual int sides() const { return 0; } };
)";

const std::string unit = R"(
static_assert(kind<long*>::value == 2 && kind<const long*>::value == 3 && kind<int (*)(char)>::value == 4);
static_assert(kind<int*>::value == 2 && kind<long>::value == 1);
int defined_by_unit(int value) { return value + kind<short*>::value; }
template <> int twice<int>(int value) { return 2 * value; }
struct square : shape { int sides() const override { return 4; } };
int probe(const shape& s) { return header_kinds() + calls_unit() + twice(3) + twice(1.5) + s.sides(); }
int make() { return probe(square()); }
)";

// A unit compiled with its source functions collected reads the header through
// the lazier source; without, through the reader itself. The objects agree.
TEST(PrecompiledHeaderReading, TheUnitCompilesToTheSameObject) {
    ScratchDirectory scratch;
    const std::string header_path = (scratch / "zoq.hpp").string(), pch = (scratch / "zoq.pch").string();
    write_file(header_path, header);
    std::string output;
    ASSERT_EQ(run_embedded_compiler(driver, {"-std=c++20", "-x", "c++-header", header_path, "-o", pch}, output, {}), 0)
        << output;

    const std::string source = (scratch / "unit.cpp").string();
    const auto compile = [&](const std::string& object, std::vector<std::string>* source_functions) {
        std::string messages;
        const int result =
            run_embedded_compiler(driver, {"-std=c++20", "-include-pch", pch, "-c", source, "-o", object}, messages,
                                  {{source, unit, false}}, source_functions);
        EXPECT_EQ(result, 0) << messages;
        return read_file(object);
    };
    std::vector<std::string> source_functions;
    const std::string lazily = compile((scratch / "lazily.o").string(), &source_functions);
    const std::string plainly = compile((scratch / "plainly.o").string(), nullptr);
    EXPECT_FALSE(lazily.empty());
    EXPECT_EQ(lazily, plainly);
}

} // namespace
} // namespace ZOQ::Compiler
