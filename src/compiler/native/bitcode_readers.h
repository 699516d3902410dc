#pragma once

#include "base/result.h"
#include "native/module_partition.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace ZOQ::Compiler {

// The parts still to read what they keep from a split's bitcode, which goes
// once the last has read it (some 50 MB of a 5 MB unit's split). Each read
// holds the split's declarations and initialisers in a context of its own
// while it lasts: no more than four read at a time, and what a read freed
// goes back to the system before its part is compiled. `extract` reads one
// part (extract_part).
class BitcodeReaders {
public:
    using Extract =
        std::function<Result<std::unique_ptr<llvm::Module>>(const ModulePartition&, unsigned, llvm::LLVMContext&)>;
    BitcodeReaders(ModulePartition& partition, size_t readers, Extract extract = extract_part)
        : partition(partition), left(readers), extract(std::move(extract)) {}
    Result<std::unique_ptr<llvm::Module>> read(unsigned part, llvm::LLVMContext& context);

private:
    static constexpr unsigned at_once = 4;
    ModulePartition& partition;
    std::atomic<size_t> left;
    const Extract extract;
    std::mutex mutex;
    std::condition_variable turn;
    unsigned reading = 0;
};

} // namespace ZOQ::Compiler
