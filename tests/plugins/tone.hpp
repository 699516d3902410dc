#pragma once

// The tone plugin's native interface.
int zoq_tone_level(int base);
