/*
 * Runs a whole bridge generation over one BridgeGeneration object that every step reads and
 * extends. The API type names within reach of the request are gathered first and widened until
 * nothing new turns up; enum names, exclusions and funcdef directives are then recorded, the emit
 * steps write the wrappers, and the tables are published last. Later steps use what earlier ones
 * stored, so their order is part of the contract. The table of built-in funcdefs feeds both the
 * type names and the directives.
 */
#include "bridge/generate_subscript_bridge.h"

#include "bridge/bridge_reach.h"
#include "registry/api_member_metadata.h"
#include "registry/api_type_kinds.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {

bool BridgeGeneration::any_excluded(std::initializer_list<std::string> names) const {
    for (const std::string& name : names)
        if (is_excluded(name)) return true;
    return false;
}

// One shared bit is enough: a mask of 6 reaches a request of 2 but not one of 1. A request of -1
// becomes all ones, so it takes every mask except 0.
bool BridgeGeneration::reaches(uint32_t access_mask) const {
    return (access_mask & static_cast<uint32_t>(request.access_mask)) != 0;
}

void BridgeGeneration::emit(const std::string& owner, const std::string& code, const std::string& kind,
                            const std::string& entry) {
    emit_bridge_function({result, published_entries}, owner, code, kind, entry);
}

// Built on the first call and shared by reference afterwards. The number in a row is the access
// mask that goes into its directive, and the rows' order is the order of the directive lines.
const std::vector<BuiltinFuncdef>& builtin_funcdef_table() {
    static const std::vector<BuiltinFuncdef> table = {
        {"float physics_raycast_callback(const raycast_info&in info)", 1},
        {"void physics_collision_callback(const physics_collision_callback_data& data)", 1},
        {"void physics_overlap_callback(const physics_overlap_callback_data& data)", 1},
        {"bool coordinate_map_filter_callback(coordinate_map_area@ area)", 128},
        {"int pathfinder_callback(int x, int y, int z, any@ callback_data = null)", 8192},
        {"int pathfinder_callback_ex(int x, int y, int z, int parent_x, int parent_y, int parent_z, any@ callback_data "
         "= null)",
         8192},
        {"int pathfinder_callback_legacy(int x, int y, int parent_x, int parent_y, string user_data)", 8192},
        {"void android_permission_request_callback(string permission, bool granted, string user_data)", 4096},
        {"void audio_engine_processing_callback(audio_engine@ engine, memory_buffer<float>& data, uint64 frames)", 8},
        {"void thread_callback(dictionary@ args)", 4096},
        {"uint timer_callback(string timer_id, string user_data)", 1024},
        {"void system_tray_callback(system_tray_menu_item@ item)", 2048},
    };
    return table;
}

namespace {

// Adds to `added` without clearing it, so a caller can carry one flag through many signatures. The
// |= operator has no short circuit: names are still collected once the flag is true, which ||
// would prevent.
void collect_signature_types(std::unordered_set<std::string>& names, const ApiFunction& function, bool& added) {
    added |= collect_named_api_types(names, function.return_type);
    for (const ApiParameter& parameter : function.parameters) added |= collect_named_api_types(names, parameter.type);
}

void seed_needed_types(BridgeGeneration& g) {
    auto& names = g.needed_type_names;
    // The test for -1 is not redundant, since it also admits kinds whose mask is 0, which
    // reaches() refuses.
    for (const ApiTypeKindEntry& entry : api_type_kinds())
        if (g.request.access_mask == -1 || g.reaches(static_cast<uint32_t>(entry.access_mask)))
            names.emplace(entry.name);
    for (const std::string& text : g.request.type_texts) collect_named_api_types(names, text);
    // Funcdefs are taken without a mask test, so the types in their signatures are collected even
    // for a narrow request.
    for (const BuiltinFuncdef& funcdef : builtin_funcdef_table()) collect_named_api_types(names, funcdef.declaration);
    bool ignored = false;
    for (const ApiFunction& function : *qualified_global_function_table())
        if (g.reaches(api_function_access_bits(function))) collect_signature_types(names, function, ignored);
    for (const ApiGlobalPropertyRow& row : api_global_property_rows())
        if (g.reaches(row.access_mask)) collect_named_api_types(names, row.text);
}

// One pass over the member tables and object types, adding the types that the needed ones mention.
// A type added late in the pass may own rows that were already passed by, so the caller repeats
// the pass until it returns false.
bool close_needed_types_once(BridgeGeneration& g) {
    auto& names = g.needed_type_names;
    bool added = false;
    for (const ApiMemberRow& row : api_value_members())
        if (names.count(row.type)) added |= collect_named_api_types(names, row.declaration);
    // Members of string count even when no collected text has named string itself.
    for (const ApiMemberRow& row : api_object_members())
        if (row.type == "string" || names.count(row.type)) added |= collect_named_api_types(names, row.declaration);
    for (const ApiObjectType& type : *g.object_types) {
        // The set is searched by unqualified name, so the namespace has to come off the table's
        // name first.
        if (!names.count(unqualify_api_name(type.name))) continue;
        for (const std::string& base : type.bases) added |= collect_named_api_types(names, base);
        for (const ApiField& field : type.fields) added |= collect_named_api_types(names, field.type);
        for (const ApiFunction& method : type.methods) collect_signature_types(names, method, added);
    }
    return added;
}

void prepare_type_context(BridgeGeneration& g, const std::vector<std::string>& excluded_names) {
    for (const ApiEnum& enumeration : *api_enums()) {
        g.context.enum_types.insert(enumeration.name);
        g.context.registry_enum_types.insert(enumeration.name);
        size_t colon = enumeration.name.rfind("::");
        if (colon == std::string::npos) continue;
        std::string short_name = enumeration.name.substr(colon + 2);
        // An enum a::mode can also be found as mode. If b::mode follows in the table, emplace
        // fails and mode keeps standing for a::mode, so table order settles clashes between short
        // names. The registry set receives full names only.
        if (g.context.enum_qualified_names.emplace(short_name, enumeration.name).second)
            g.context.enum_types.insert(short_name);
    }
    g.excluded.insert(excluded_names.begin(), excluded_names.end());
}

void collect_funcdef_directives(BridgeGeneration& g) {
    for (const BuiltinFuncdef& funcdef : builtin_funcdef_table())
        g.funcdef_directive_lines += "//@zoq-funcdef " + std::to_string(funcdef.access_mask) + " " +
                                     qualify_identifiers(funcdef.declaration) + "\n";
}

// Interfaces get no handles; types without value assignment are not copied.
void sort_object_types(BridgeGeneration& g) {
    for (const ApiObjectType& type : *g.object_types) {
        if (type.is_interface) continue;
        g.handle_object_types.insert(type.name);
        if (!type.no_value_assign) g.copyable_object_types.insert(type.name);
    }
}

} // namespace

BridgeResult generate_subscript_bridge(const std::vector<std::string>& excluded_names, const BridgeRequest& request) {
    BridgeGeneration g;
    g.request = request;
    g.object_types = object_type_table();
    seed_needed_types(g);
    // The closure must be finished before the emit steps run, because a type found later would
    // come too late for the wrappers already written.
    while (close_needed_types_once(g)) {}
    prepare_type_context(g, excluded_names);
    collect_funcdef_directives(g);
    emit_primitive_array_codecs(g);
    sort_object_types(g);
    emit_value_type_glue(g);
    emit_object_type_pools(g);
    find_supported_callbacks(g);
    emit_value_member_wrappers(g);
    emit_object_member_wrappers(g);
    emit_global_wrappers(g);
    publish_bridge_generation(g);
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // text would be copied. Publishing takes g as a whole and therefore has to come before this.
    return std::move(g.result);
}

} // namespace ZOQ::Compiler
