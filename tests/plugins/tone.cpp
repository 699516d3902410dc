/*
 * Doubles the base and adds one, so a base of 3 gives 7.
 */
#include "tone.hpp"

int tone_level_native(int base) { return base * 2 + 1; }
