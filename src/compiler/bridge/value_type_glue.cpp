/*
 * Decides how each needed value type crosses the bridge and emits the script code that supports
 * it. The list of types is built first, and a type's position in it becomes the number in its
 * generated names. Copyable types get two probes and an entry in value_types; the others get a box
 * class, a pool of handles and an entry in held_value_types. emit_value_member_wrappers reads both
 * maps, so this step has to come before it.
 */
#include "bridge/bridge_generation.h"

#include "bridge/bridge_reach.h"
#include "registry/api_member_metadata.h"
#include "registry/api_type_kinds.h"
#include "registry/module_namespaces.h"

#include <algorithm>
#include <stdexcept>

namespace ZOQ::Compiler {

namespace {

const ApiTypeKindEntry& type_kind_entry(const std::string& name) {
    const ApiTypeKindEntry* entry = find_api_type_kind(unqualify_api_name(name));
    if (!entry) throw std::out_of_range("unordered_map::at");
    return *entry;
}

void build_value_type_list(BridgeGeneration& g) {
    for (const ApiMemberRow& row : api_value_members()) {
        const ApiTypeKindEntry* entry = find_api_type_kind(row.type);
        if (!entry || entry->kind == 1) continue;
        if (!g.handle_object_types.count(qualified_api_type_name(*entry))) continue;
        // Many rows can share a type, so repeats are filtered out and the order of first
        // appearance is kept.
        if (std::find(g.value_type_list.begin(), g.value_type_list.end(), row.type) == g.value_type_list.end())
            g.value_type_list.push_back(row.type);
    }
}

// Copy and size probes: a trivially copyable type crosses by value.
void emit_probes(BridgeGeneration& g, const std::string& v, const std::string& index, uint32_t access_mask) {
    std::string copy_probe = "__zoq_api_vtriv_" + index, size_probe = "__zoq_api_vsize_" + index;
    g.emit(copy_probe, "scriptcpp void " + copy_probe + "(const " + v + " &in v) { zoq_api_trivially_copyable(v); }");
    // Leaving here also leaves out the value_types entry, without which the type's members are not
    // wrapped by value.
    if (g.is_excluded(size_probe)) return;
    g.emit(size_probe, v + " " + size_probe + "(" + v + " v) { return v; }", "value",
           std::to_string(access_mask) + " " + v + "\t@@SIZE@@");
    g.context.value_types.insert(v);
}

// A one-element box and its handle pool for a type that is not copied.
void emit_box(BridgeGeneration& g, const std::string& v, const std::string& tn, size_t i, uint32_t access_mask) {
    // A handle holds c in its upper 32 bits and the slot plus one in its lower 32. For i = 2 the
    // first object gets 0x4000000200000001, and a lower half of 0 is never a valid slot.
    std::string n = std::to_string(i), c = std::to_string(0x40000000u + i);
    std::string box = "__zoq_api_box_" + n, pool = "__zoq_api_hpool_" + n, spare = "__zoq_api_hspare_" + n;
    std::string put = "__zoq_api_hput_" + n, get = "__zoq_api_hget_" + n, drop = "__zoq_api_hdrop_" + n;
    // These pieces refer to each other by name, so excluding one drops them all, along with the
    // type's map entries.
    if (g.any_excluded({box, pool, spare, put, get, drop})) return;
    // Common start of get and drop, with the condition left open: get closes it at once, drop adds
    // a test of its own.
    std::string slot_checks = "(uint64 id) { uint slot = uint(id & 0xffffffff); if (uint(id >> 32) != " + c +
                              " || slot == 0 || slot > " + pool + ".length()";
    g.emit(box, "class " + box + " { " + tn + "[] items; }");
    g.emit(pool, box + "@[] " + pool + ";");
    g.emit(spare, "uint[] " + spare + ";");
    // A spare slot is reused before the pool grows. The spare list holds zero-based slots, hence
    // the slot + 1 in the returned id.
    g.emit(put, "uint64 " + put + "(" + box + "@ o) { uint slot = " + pool + ".length(); if (" + spare +
                    ".length() > 0) { slot = " + spare + "[" + spare + ".length() - 1]; " + spare +
                    ".remove_last(); @" + pool + "[slot] = o; } else " + pool + ".insert_last(o); return (uint64(" + c +
                    ") << 32) | uint64(slot + 1); }");
    g.emit(get, box + "@ " + get + slot_checks + ") return null; return " + pool + "[slot - 1]; }");
    // The null test stops a repeated drop from listing the same slot as spare twice, which would
    // later give two objects one place.
    g.emit(drop, "void " + drop + slot_checks + " || " + pool + "[slot - 1] is null) return; @" + pool +
                     "[slot - 1] = null; " + spare + ".insert_last(slot - 1); }");
    g.release_list.emplace_back(c, drop);
    std::string hval = "__zoq_api_hval_" + n, hvalue = "__zoq_api_hvalue_" + n;
    if (!g.is_excluded(hval))
        g.emit(hval, "uint64 " + hval + "(const " + tn + " &in v) { " + box + " b; b.items.insert_last(v); return " +
                         put + "(b); }");
    if (!g.is_excluded(hvalue)) g.emit(hvalue, tn + " " + hvalue + "(uint64 id) { return " + get + "(id).items[0]; }");
    g.directive_text += "//@zoq-held " + std::to_string(access_mask) + " " + tn + "\n";
    // Wrappers name the box functions by the value-type index, not the type code.
    g.context.held_value_types[v] = {static_cast<int32_t>(i), tn};
    // The type is entered under its qualified name as well, so that either spelling finds the box.
    g.context.held_value_types[tn] = {static_cast<int32_t>(i), tn};
}

} // namespace

void emit_value_type_glue(BridgeGeneration& g) {
    build_value_type_list(g);
    for (size_t i = 0; i < g.value_type_list.size(); ++i) {
        const std::string& v = g.value_type_list[i];
        const ApiTypeKindEntry& entry = type_kind_entry(v);
        // A type that is not needed still uses up its index, so numbers follow the list and may
        // have gaps.
        if (!g.needed_type_names.count(unqualify_api_name(v))) continue;
        std::string tn = qualified_api_type_name(entry);
        uint32_t access_mask = static_cast<uint32_t>(entry.access_mask);
        // The by-value path also requires the qualified and listed names to be equal. An excluded
        // copy probe sends the type to the box path.
        if (g.copyable_object_types.count(tn) && tn == v && !g.is_excluded("__zoq_api_vtriv_" + std::to_string(i)))
            emit_probes(g, v, std::to_string(i), access_mask);
        else
            emit_box(g, v, tn, i, access_mask);
    }
}

} // namespace ZOQ::Compiler
