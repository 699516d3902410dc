/*
 * Admits a bounded number of threads to `extract` and runs it outside the lock, so reads overlap;
 * a failed read counts towards the last one too.
 */
#include "native/bitcode_readers.h"

#include <llvm/IR/Module.h>

#include <malloc.h>

namespace ZOQ::Compiler {

Result<std::unique_ptr<llvm::Module>> BitcodeReaders::read(unsigned part, llvm::LLVMContext& context) {
    std::unique_lock<std::mutex> lock(mutex);
    turn.wait(lock, [&] { return reading < at_once; });
    ++reading;
    lock.unlock();
    Result<std::unique_ptr<llvm::Module>> module = extract(partition, part, context);
    // Swapping releases the buffer itself; clear() would keep its capacity.
    if (--left == 0) llvm::SmallString<0>().swap(partition.bitcode);
    ::malloc_trim(0);
    lock.lock();
    --reading;
    turn.notify_one();
    return module;
}

} // namespace ZOQ::Compiler
