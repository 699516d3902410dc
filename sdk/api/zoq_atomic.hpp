// ZOQ SDK: The value-initialisation function and atomic types.
#pragma once

#include <atomic>
