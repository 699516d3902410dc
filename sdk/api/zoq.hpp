// ZOQ SDK: the main header of generated programs.
//
// Top-level declarations start at column 0: the compiler reads the names that scripts may use
// from those lines.
#pragma once

// Build identification; program builds define these on the command line, "zoq --cc" builds do not.
#ifndef ZOQ_BUILD_VERSION
#define ZOQ_BUILD_VERSION "0.0.0-local"
#endif
#ifndef ZOQ_BUILD_VERSION_MAJOR
// Each macro has its own guard, so a build may define some of them and take the defaults for the
// rest. The three zeros match the "0.0.0-local" above; change them together.
#define ZOQ_BUILD_VERSION_MAJOR 0
#endif
#ifndef ZOQ_BUILD_VERSION_MINOR
#define ZOQ_BUILD_VERSION_MINOR 0
#endif
#ifndef ZOQ_BUILD_VERSION_PATCH
#define ZOQ_BUILD_VERSION_PATCH 0
#endif
#ifndef ZOQ_BUILD_VERSION_TYPE
// The same word as the suffix of the default version text.
#define ZOQ_BUILD_VERSION_TYPE "local"
#endif
#ifndef ZOQ_BUILD_VERSION_COMMIT_HASH
#define ZOQ_BUILD_VERSION_COMMIT_HASH ""
#endif
#ifndef ZOQ_BUILD_VERSION_BUILD_TIME
#define ZOQ_BUILD_VERSION_BUILD_TIME ""
#endif
#ifndef ZOQ_BUILD_VERSION_BUILD_TIMESTAMP
// An unsigned number, unlike the build time above, which is text.
#define ZOQ_BUILD_VERSION_BUILD_TIMESTAMP 0u
#endif

#include <algorithm>
#include <any>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zoq_literal_key.hpp"
#include "zoq_msvc_sort.hpp"
#include "zoq_platform.hpp"
#include "zoq_services.hpp"

#include "zoq_basics.hpp"
#include "zoq_string.hpp"
#include "zoq_execution.hpp"
#include "zoq_handles.hpp"
#include "zoq_owned_values.hpp"
#include "zoq_arithmetic.hpp"
#include "zoq_arrays.hpp"
#include "zoq_dynamic_values.hpp"
#include "zoq_class_support.hpp"
#include "zoq_printing.hpp"
#include "zoq_characters.hpp"
#include "zoq_foreach.hpp"
#include "zoq_delegates.hpp"
#include "zoq_protected_literals.hpp"
#include "zoq_packs.hpp"
#include "zoq_start_up.hpp"
#include "zoq_engine_objects.hpp"

#include "zoq_physics.hpp"
#include "zoq_atomic.hpp"
#include "zoq_datastream.hpp"
#include "zoq_library.hpp"
#include "zoq_random.hpp"
#include "zoq_serialization.hpp"
#include "zoq_sound.hpp"
#if __has_include("zoq_plugins.hpp")
#include "zoq_plugins.hpp"
#endif
#include "zoq_time.hpp"
#include "zoq_internet.hpp"
// Without the script-module layer, program imports raise at run time.
#ifndef ZOQ_DYNAMIC_SCRIPTING
namespace ZOQ_Scripting_Internal {
// A partial specialization for function types: program_import<int(float)> gives R = int and P =
// float. It needs the primary template declared by an earlier include, and it exists only while
// ZOQ_DYNAMIC_SCRIPTING is undefined.
template <class R, class... P>
struct program_import<R(P...)> {
    // Accepts any first argument and any further ones without checking them against P, so a
    // program with imports still compiles and the failure comes only when an import is called.
    template <class N, class... A>
    static R call(N, A&&...) {
        // Control must not come back from this call, since no value is returned for a non-void R.
        // The call depends on no template parameter, so zoq_raise has to be declared by the
        // includes above this point.
        zoq_raise("script modules are unavailable");
    }
};
} // namespace ZOQ_Scripting_Internal
#endif
#include "zoq_bindings.generated.hpp"
#include "zoq_algorithms.hpp"
#include "zoq_coroutine.hpp"
#include "zoq_input.hpp"
#include "zoq_keycodes.hpp"
#include "zoq_mail.hpp"
#include "zoq_map.hpp"
#include "zoq_regexp.hpp"
#include "zoq_regexp_options.hpp"
#include "zoq_timer_wheel.h"
#include "zoq_ui.hpp"
#include "zoq_window_flags.hpp"
