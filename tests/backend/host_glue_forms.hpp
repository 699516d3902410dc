// The declarations that the two host glue forms of host_glue.golden name: the
// small program's functions and classes, and the library's bridge functions.
#pragma once

#include "zoq.hpp"

#ifdef ZOQ_USER_FORM
namespace game {
class Point : public zoq_managed_object {
public:
    Point() = default;
    Point(float, float) {}
    float length() const { return 0; }
    int x = 0;
    string name;
    zoq_array<int> marks;
};
int score(int a, int b);
} // namespace game
class Item : public zoq_managed_object {};
int zoq_main();
void move(zoq_handle<::game::Point> p);
#else
struct pool_item {};
struct packed_vec {
    float x = 0;
};
struct held_item {};
pool_item __zoq_api_get_sound(uint64);
uint64 __zoq_api_put_sound(const pool_item&);
packed_vec __zoq_api_dec_vec(const string&);
string __zoq_api_enc_vec(const packed_vec&);
held_item __zoq_api_hvalue_7(uint64);
uint64 __zoq_api_hval_7(const held_item&);
packed_vec __zoq_api_vsize_8(packed_vec);
void __zoq_api_release(uint64);
float __zoq_api_length(const packed_vec&);
#endif
