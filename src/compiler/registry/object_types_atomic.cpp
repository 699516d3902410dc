#include "registry/object_type_data.h"
#include "registry/object_type_families.h"

namespace ZOQ::Compiler {
namespace {

// Type name and element type of the generated atomics.
constexpr std::pair<const char*, const char*> atomic_members[] = {
    {"atomic_int", "int"},
    {"atomic_uint", "uint"},
    {"atomic_int8", "int8"},
    {"atomic_uint8", "uint8"},
    {"atomic_int16", "int16"},
    {"atomic_uint16", "uint16"},
    {"atomic_int32", "int32"},
    {"atomic_uint32", "uint32"},
    {"atomic_int64", "int64"},
    {"atomic_uint64", "uint64"},
    {"atomic_bool", "bool"},
    {"atomic_float", "float"},
    {"atomic_double", "double"},
    {"atomic_signed_lock_free", "int64"},
    {"atomic_unsigned_lock_free", "uint64"},
};

constexpr const char* memory_order = "memory_order order = MEMORY_ORDER_SEQ_CST";

ApiObjectType atomic_type(const std::string& name, const std::string& t) {
    const std::string o = memory_order;
    const std::string native = "zoq_atomic_";
    std::vector<ApiFunction> m{
        make_method("void " + name + "()", native + "construct"),
        make_method("bool is_lock_free()", native + "is_lock_free"),
        make_method("bool get_is_always_lock_free()", native + "is_always_lock_free", method_accessor),
        make_method("void store(" + t + " value, " + o + ")", native + "store"),
        make_method(t + " load(" + o + ")", native + "load"),
        make_method(t + " opAssign(" + t + " value)", native + "assign"),
        make_method(t + " opImplConv()", native + "convert"),
        make_method(t + " exchange(" + t + " desired, " + o + ")", native + "exchange"),
        make_method("void wait(" + t + " old, " + o + ")", native + "wait"),
        make_method("void notify_one()", native + "notify_one"),
        make_method("void notify_all()", native + "notify_all"),
    };
    for (std::string exchange : {"compare_exchange_weak", "compare_exchange_strong"}) {
        const std::string head = "bool " + exchange + "(" + t + "&inout expected, " + t + " desired, ";
        m.push_back(make_method(head + o + ")", native + exchange));
        m.push_back(make_method(head + "memory_order success, memory_order failure)", native + exchange));
    }
    auto operators = [&](std::initializer_list<const char*> assigns, std::initializer_list<const char*> fetches) {
        for (std::string op : assigns) m.push_back(make_method(t + " " + op + "(" + t + " value)", native + op));
        for (std::string op : fetches)
            m.push_back(make_method(t + " " + op + "(" + t + " value, " + o + ")", native + op));
    };
    if (t != "bool") {
        operators({"opAddAssign", "opSubAssign"}, {"fetch_add", "fetch_sub"});
        if (t != "float" && t != "double") {
            operators({"opAndAssign", "opOrAssign", "opXorAssign"}, {"fetch_and", "fetch_or", "fetch_xor"});
            for (std::string op : {"opPreInc", "opPreDec"}) m.push_back(make_method(t + " " + op + "()", native + op));
            for (std::string op : {"opPostInc", "opPostDec"})
                m.push_back(make_method(t + " " + op + "(" + t + " ignored)", native + op));
        }
    }
    ApiObjectType type;
    type.name = name;
    type.methods = std::move(m);
    type.value_type = true;
    return type;
}

} // namespace

void append_atomic_types(std::vector<ApiObjectType>& table) {
    for (auto [name, element] : atomic_members) table.push_back(atomic_type(name, element));
    table.push_back(make_object_type(atomic_flag_type));
}

} // namespace ZOQ::Compiler
