/*
 * Fills the one build record from macros, positionally, so the values must keep the field order of
 * BuildInfo.
 */
#include "base/build_info.h"

#include "build_info_values.h"

namespace ZOQ::Compiler {

const BuildInfo build_info{
    ZOQ_VERSION, ZOQ_VERSION_MAJOR, ZOQ_VERSION_MINOR, ZOQ_VERSION_PATCH,
    "stable",    ZOQ_COMMIT_HASH,   ZOQ_BUILD_TIME,    ZOQ_BUILD_TIMESTAMP,
};

} // namespace ZOQ::Compiler
