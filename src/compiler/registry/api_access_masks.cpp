#include "registry/api_access_masks.h"

namespace ZOQ::Compiler {

const std::unordered_map<std::string, uint32_t>& api_access_mask_map() {
    static const std::unordered_map<std::string, uint32_t> map = [] {
        std::unordered_map<std::string, uint32_t> masks;
        for (const ApiAccessMaskEntry& entry : api_access_mask_entries()) masks.emplace(entry.name, entry.mask);
        return masks;
    }();
    return map;
}

} // namespace ZOQ::Compiler
