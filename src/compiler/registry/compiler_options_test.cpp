#include "registry/compiler_options.h"

#include <gtest/gtest.h>
#include <thread>

using namespace ZOQ::Compiler;

TEST(CompilerOptions, NewThreadSeesDefaults) {
    compiler_options().max_stack_size = 99;
    compiler_options().module_namespaces["sound"] = "audio";
    std::thread other([] {
        const CompilerOptions& o = compiler_options();
        EXPECT_EQ(o.max_stack_size, 0);
        EXPECT_EQ(o.max_nested_calls, 10000);
        EXPECT_EQ(o.init_stack_size, 4096);
        EXPECT_EQ(o.property_accessor_mode, 3);
        EXPECT_TRUE(o.engine_properties.empty());
        EXPECT_TRUE(o.module_namespaces.empty());
        compiler_options().heredoc_trim_mode = 2;
    });
    other.join();
    EXPECT_EQ(compiler_options().max_stack_size, 99);
    EXPECT_EQ(compiler_options().heredoc_trim_mode, 1);
    init_compiler_options(compiler_options());
    EXPECT_EQ(compiler_options().max_stack_size, 0);
    EXPECT_TRUE(compiler_options().module_namespaces.empty());
}
