/*
 * Runs a particle simulation on SDK objects: the entry function fills an array with 1000 handles,
 * steps each object 15,000 times through a virtual method and prints the sum of the coordinates.
 * Each constructor and step call opens a function scope, which adds to the measured work.
 */
#include "api/zoq.hpp"
class Particle : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Particle;
    static constexpr bool zoq_script_gc = false;
    struct __zoq_base_construct_tag {};
    // Leaves the fields at 0; the four starting values arrive through __zoq_construct.
    explicit Particle(__zoq_base_construct_tag) {}
    ~Particle() override {
        // The flag is set before the chain runs, so code in the chain already sees the object as
        // finalized, and an object finalized earlier skips it here.
        if (!zoq_source_finalized) {
            zoq_source_finalized = true;
            ZOQ_NativeExecution::finalize_source_chain(*this);
        }
    }
    void __zoq_finalize() {}
    void __zoq_construct(double x, double y, double vx, double vy) {
        zoq_function_scope zoq_function_scope_guard("Particle::Particle(double, double, double, double)", "Particle",
                                                    "particles.zoq", true);
        zoq_field_x = x;
        zoq_field_y = y;
        zoq_field_vx = vx;
        zoq_field_vy = vy;
    }
    virtual void step() {
        zoq_function_scope zoq_function_scope_guard("void Particle::step()", "step", "particles.zoq", true);
        zoq_field_x += zoq_field_vx;
        zoq_field_y += zoq_field_vy;
        if (zoq_field_x < 0 || zoq_field_x > 100) zoq_field_vx = -zoq_field_vx;
        if (zoq_field_y < 0 || zoq_field_y > 100) zoq_field_vy = -zoq_field_vy;
    }
    double zoq_field_x = 0, zoq_field_y = 0, zoq_field_vx = 0, zoq_field_vy = 0;
};
// An explicit specialization must be declared before the first use that would instantiate the
// template for Particle, so it stays above the entry function.
template <>
struct zoq_class_name<Particle> {
    static constexpr const char* value = "Particle";
};
static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "particles.zoq", true);
    zoq_array<zoq_handle<Particle>> all;
    // For i = 8 the arguments are x = 8, y = 56, vx = 3 * 0.5 - 1 = 0.5 and vy = 2 * 0.7 - 0.7 =
    // 0.7.
    for (int i = 0; i < 1000; i++)
        zoq_deref(all).insert_last(
            zoq_make_handle<Particle>(double(::zoq_modulo(i, 100)), double(::zoq_modulo(i * 7, 100)),
                                      ::zoq_modulo(i, 5) * 0.5 - 1, ::zoq_modulo(i, 3) * 0.7 - 0.7));
    for (int t = 0; t < 15000; t++)
        for (uint i = 0; i < zoq_deref(all).length(); i++) zoq_deref(zoq_deref(all)[i]).step();
    double sum = 0;
    for (uint i = 0; i < zoq_deref(all).length(); i++)
        sum += zoq_deref(zoq_deref(all)[i]).zoq_field_x + zoq_deref(zoq_deref(all)[i]).zoq_field_y;
    ::println(sum);
    return 0;
}
int main(int argc, char** argv) { return ::zoq_run_program(argc, argv, &zoq_program_entry); }
