// ZOQ SDK: Sort and heap algorithms that give the same element order on every platform.
#pragma once

#include <cstddef>
#include <utility>
