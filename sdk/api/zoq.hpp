// ZOQ SDK: the main header of generated programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zoq_platform.hpp"
#include "zoq_services.hpp"
#include "zoq_atomic.hpp"
#include "zoq_msvc_sort.hpp"
#include "zoq_library.hpp"
#include "zoq_datastream.hpp"
#include "zoq_sound.hpp"
#include "zoq_serialization.hpp"
#if __has_include("zoq_plugins.hpp")
#include "zoq_plugins.hpp"
#endif
#include "zoq_time.hpp"
#include "zoq_timer_wheel.h"
#include "zoq_ui.hpp"
#include "zoq_input.hpp"
#include "zoq_keycodes.hpp"
#include "zoq_window_flags.hpp"
#include "zoq_algorithms.hpp"
#include "zoq_regexp.hpp"
#include "zoq_regexp_options.hpp"
#include "zoq_random.hpp"
#include "zoq_mail.hpp"
#include "zoq_internet.hpp"
#include "zoq_coroutine.hpp"
#include "zoq_physics.hpp"
#include "zoq_map.hpp"
#include "zoq_bindings.generated.hpp"
