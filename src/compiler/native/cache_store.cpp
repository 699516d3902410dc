#include "native/cache_store.h"

#include <atomic>
#include <string>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

bool store_cache_file(const fs::path& destination, const std::function<bool(const fs::path&)>& write) {
    // The counter names the temporaries of this process's builds and threads apart; the process
    // id keeps processes apart.
    static std::atomic<uint64_t> counter{0};
    const fs::path temporary =
        destination.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    std::error_code error;
    if (write(temporary)) {
        fs::rename(temporary, destination, error);
        if (!error) return true;
    }
    fs::remove(temporary, error);
    return false;
}

} // namespace ZOQ::Compiler
