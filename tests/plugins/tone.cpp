#include "tone.hpp"

int tone_level(int base) { return base * 2 + 1; }
