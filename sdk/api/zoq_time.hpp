// ZOQ SDK: Timespan, datetime and calendar types.
#pragma once

#include <cstdint>
