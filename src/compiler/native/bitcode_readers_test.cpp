#include "native/bitcode_readers.h"

#include <gtest/gtest.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {
namespace {

// Eight parts read at once: each read waits, a while at most, for a fifth
// reader beside it. No more than four read at a time, four do read together,
// and the split's bitcode stays until the last part is read.
TEST(BitcodeReaders, FourPartsReadAtOnceAndTheLastFreesTheBitcode) {
    constexpr unsigned parts = 8;
    ModulePartition partition;
    partition.bitcode = "bitcode";
    std::mutex mutex;
    std::condition_variable entered;
    unsigned inside = 0, most = 0;
    bool read_without_bitcode = false;
    BitcodeReaders readers(partition, parts,
                           [&](const ModulePartition& read, unsigned part, llvm::LLVMContext& context) {
                               std::unique_lock<std::mutex> lock(mutex);
                               read_without_bitcode |= read.bitcode.empty();
                               most = std::max(most, ++inside);
                               entered.notify_all();
                               entered.wait_for(lock, std::chrono::milliseconds(300), [&] { return inside > 4; });
                               --inside;
                               return Result<std::unique_ptr<llvm::Module>>(
                                   std::make_unique<llvm::Module>("part" + std::to_string(part), context));
                           });
    std::vector<llvm::LLVMContext> contexts(parts);
    std::vector<std::string> names(parts);
    std::vector<std::thread> threads;
    for (unsigned part = 0; part < parts; ++part)
        threads.emplace_back([&, part] {
            Result<std::unique_ptr<llvm::Module>> module = readers.read(part, contexts[part]);
            if (module) names[part] = (*module)->getName().str();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most, 4u);
    EXPECT_FALSE(read_without_bitcode);
    EXPECT_TRUE(partition.bitcode.empty());
    for (unsigned part = 0; part < parts; ++part) EXPECT_EQ(names[part], "part" + std::to_string(part));
}

} // namespace
} // namespace ZOQ::Compiler
