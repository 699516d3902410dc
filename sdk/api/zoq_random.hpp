// ZOQ SDK: Random generators.
#pragma once

// Array random elements and shuffles draw from the engine's default generator.
inline int zoq_default_random_index(int upper) { return ::random(0, upper); }
