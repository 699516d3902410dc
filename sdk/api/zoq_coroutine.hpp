// ZOQ SDK: Co-routines and sleep.
#pragma once

// "sleep" names the script's sleep, not the C library's.
inline void zoq_sleep(uint milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
#define sleep zoq_sleep
