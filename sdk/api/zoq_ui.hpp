// ZOQ SDK: Window, dialog, input and graphics members that need SDK types.
#pragma once

extern "C" void zoq_runtime_wait(int milliseconds);

// Pauses the program; native UI windows keep handling their events meanwhile.
inline void wait(int ms) { zoq_runtime_wait(ms); }
