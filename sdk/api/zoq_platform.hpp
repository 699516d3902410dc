// ZOQ SDK: Platform layer: system headers and the operating-system services the SDK needs.
#pragma once

#include <cstddef>
#include <cstdint>
