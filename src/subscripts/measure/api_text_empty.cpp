// The measuring engine's API text where the library is built without the
// registry's generator (the Windows library: zoq measures with the Linux one).
#include <cstddef>

extern const char* const zoq_measure_api_pieces[] = {""};
extern const std::size_t zoq_measure_api_piece_count = 0;
