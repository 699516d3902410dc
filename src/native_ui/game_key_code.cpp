/*
 * Translates key codes through a table of ranges: the first range that contains the code gives its
 * starting value plus the offset, and a code outside them all gives 0.
 */
#include "game_key_code.h"

namespace ZOQ::NativeUi {

namespace {

// Both ends are inclusive; a single key has the same first and last.
struct KeyRange {
    int first;
    int last;
    int game_first;
};

constexpr KeyRange key_ranges[] = {
    {'A', 'Z', 4},  {'a', 'z', 4},    {'1', '9', 30}, {'0', '0', 39}, {13, 13, 40},   {27, 27, 41},   {8, 8, 42},
    {9, 9, 43},     {' ', ' ', 44},   {'-', '-', 45}, {'=', '=', 46}, {'[', '[', 47}, {']', ']', 48}, {'\\', '\\', 49},
    {';', ';', 51}, {'\'', '\'', 52}, {'`', '`', 53}, {',', ',', 54}, {'.', '.', 55}, {'/', '/', 56}, {340, 351, 58},
    {322, 322, 73}, {313, 313, 74},   {366, 366, 75}, {127, 127, 76}, {312, 312, 77}, {367, 367, 78}, {316, 316, 79},
    {314, 314, 80}, {317, 317, 81},   {315, 315, 82}, {370, 370, 88}, {325, 333, 89}, {324, 324, 98},
};

} // namespace

// For example, 'c' is two places after 'a' and gives 4 + 2 = 6, the same as 'C'. '3' gives 30 + 2
// = 32, while '0' has its own entry because its code, 39, follows that of '9'.
int game_key_code(int wx_key_code) {
    for (const KeyRange& range : key_ranges) {
        if (wx_key_code >= range.first && wx_key_code <= range.last)
            return range.game_first + wx_key_code - range.first;
    }
    return 0;
}

} // namespace ZOQ::NativeUi
