#include "tone.hpp"

int zoq_tone_level(int base) { return base * 2 + 1; }
