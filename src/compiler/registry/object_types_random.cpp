#include "registry/object_type_data.h"
#include "registry/object_type_families.h"

namespace ZOQ::Compiler {

void append_random_types(std::vector<ApiObjectType>& table) {
    std::vector<ApiFunction> shared;
    append_methods(shared, random_shared_rows);

    ApiObjectType generator;
    generator.name = "random_generator";
    generator.methods = shared;
    generator.is_interface = true;
    table.push_back(std::move(generator));

    ApiObjectType seedable;
    seedable.name = "random_interface";
    seedable.methods = std::move(shared);
    append_methods(seedable.methods, random_interface_rows);
    seedable.reference_type = true;
    table.push_back(std::move(seedable));

    for (std::string name : {"random_pcg", "random_well", "random_gamerand", "random_xorshift"}) {
        const bool wide = name == "random_xorshift";
        ApiObjectType type;
        type.name = name;
        type.bases = {"random_interface"};
        type.methods.push_back(make_method("void " + name + "()", "zoq_rng_construct"));
        type.methods.push_back(
            make_method("void " + name + (wide ? "(uint64 seed)" : "(uint seed)"), "zoq_rng_construct_seed"));
        if (wide) {
            type.methods.push_back(make_method("int64 next64()", "zoq_rng_next64"));
            type.methods.push_back(make_method("int64 range64(int64 min, int64 max)", "zoq_rng_range64"));
        }
        type.reference_type = true;
        table.push_back(std::move(type));
    }
}

} // namespace ZOQ::Compiler
