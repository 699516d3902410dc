#pragma once

// The tone plugin's native interface.
int tone_level_native(int base);
