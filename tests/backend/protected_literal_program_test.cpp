#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "support/scratch_directory.h"

namespace ZOQ::Compiler {
namespace {

// The decoder the generated code expects: the text encoded by the compiler
// behind its head, decoded on first use.
constexpr const char* decoder = R"cpp(
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include "monocypher.h"
#include "zoq_literal_key.hpp"

namespace zoq_literal_detail {
struct text_head {
    std::uint64_t marker[2], size, layout, check;
    std::array<std::uint64_t, 8> words;
    std::atomic<unsigned char> state;
};
template <std::size_t N> struct text {
    text_head head;
    char bytes[N + 1];
    const char* data() {
        if (head.state.exchange(1) == 0) {
            const auto key = zoq_literal_key::derive(head.words, unsigned(head.layout));
            const std::uint8_t nonce[12] = {};
            auto* at = reinterpret_cast<std::uint8_t*>(bytes);
            crypto_chacha20_ietf(at, at, N, key.data(), nonce, 0);
        }
        return bytes;
    }
};
}
)cpp";

int run(const std::string& command) { return std::system(command.c_str()); }

TEST(ProtectedLiteralProgram, PrintsItsTextWhichTheExecutableDoesNotHold) {
    ScratchDirectory scratch;
    const std::string secret = "Kept out of the executable: 42 \"quoted\"\n";
    GenerationContext context;
    context.release = true;
    write_file(scratch.path() / "program.cpp", std::string(decoder) + "int main() { std::fputs(" +
                                                   cpp_string_literal(secret, context) + ", stdout); std::fputs(" +
                                                   cpp_string_literal(secret, context) + ", stdout); }\n");
    const std::string sdk = std::string(ZOQ_SOURCE_DIR) + "/sdk";
    const std::string dir = scratch.path().string();
    ASSERT_EQ(run(std::string(ZOQ_HOST_CC) + " -O1 -c -I" + sdk + "/native/crypto " + sdk +
                  "/native/crypto/monocypher.c -o " + dir + "/monocypher.o"),
              0);
    ASSERT_EQ(run(std::string(ZOQ_HOST_CXX) + " -std=c++20 -O1 -I" + sdk + "/api -I" + sdk + "/native/crypto " + dir +
                  "/program.cpp " + dir + "/monocypher.o -o " + dir + "/program"),
              0);
    ASSERT_EQ(run(dir + "/program > " + dir + "/output.txt"), 0);
    EXPECT_EQ(read_file(scratch.path() / "output.txt"), secret + secret);
    const std::string executable = read_file(scratch.path() / "program");
    EXPECT_EQ(executable.find("Kept out of the executable"), std::string::npos);
    EXPECT_EQ(executable.find("executable: 42"), std::string::npos);
}

} // namespace
} // namespace ZOQ::Compiler
