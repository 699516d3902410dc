#include "bridge/array_codec_text.h"
#include "bridge/bridge_generation.h"

#include "registry/api_type_kinds.h"
#include "registry/module_namespaces.h"

#include <algorithm>
#include <map>

namespace ZOQ::Compiler {

namespace {

std::vector<std::string> pool_names(const std::string& t) {
    return {"__zoq_api_pool_" + t, "__zoq_api_spare_" + t, "__zoq_api_put_" + t, "__zoq_api_get_" + t,
            "__zoq_api_drop_" + t};
}

bool gets_pool(const BridgeGeneration& g, const ApiObjectType& row) {
    if (row.name.empty() || row.is_interface || row.value_type) return false;
    std::string unqualified = unqualify_api_name(row.name);
    if (row.name.find("::") != std::string::npos && unqualified == row.name) return false;
    if (row.name == "any" || row.name == "dictionary" || row.name == "dictionaryIter") return false;
    const ApiTypeKindEntry* entry = find_api_type_kind(unqualified);
    return entry && entry->kind == 1 && g.needed_type_names.count(unqualified);
}

void select_pooled_types(BridgeGeneration& g) {
    for (const ApiObjectType& row : *g.object_types) {
        if (!gets_pool(g, row)) continue;
        std::string t = std::to_string(g.pooled_type_list.size() + 1);
        std::vector<std::string> names = pool_names(t);
        bool excluded =
            std::any_of(names.begin(), names.end(), [&](const std::string& name) { return g.is_excluded(name); });
        // An excluded type keeps its code so that the codes after it stay.
        g.pooled_type_list.push_back(excluded ? nullptr : &row);
        if (!excluded) g.context.pooled_types.emplace(row.name, static_cast<int32_t>(g.pooled_type_list.size()));
    }
}

// Per type code, the positions of the pooled types derived from it, deepest first.
std::vector<std::vector<size_t>> derived_type_lists(const BridgeGeneration& g) {
    std::map<std::string, const ApiObjectType*> by_name;
    for (const ApiObjectType& row : *g.object_types) by_name.emplace(row.name, &row);
    std::vector<std::vector<size_t>> derived(g.pooled_type_list.size() + 1);
    std::vector<size_t> depth(g.pooled_type_list.size(), 0);
    for (size_t i = 0; i < g.pooled_type_list.size(); ++i) {
        if (!g.pooled_type_list[i]) continue;
        std::vector<const ApiObjectType*> visited = {g.pooled_type_list[i]};
        for (size_t at = 0; at < visited.size(); ++at) {
            for (const std::string& base : visited[at]->bases) {
                auto row = by_name.find(base);
                if (row == by_name.end() || std::find(visited.begin(), visited.end(), row->second) != visited.end())
                    continue;
                visited.push_back(row->second);
                auto pooled = g.context.pooled_types.find(base);
                if (pooled != g.context.pooled_types.end()) derived[pooled->second].push_back(i);
            }
        }
        depth[i] = visited.size();
    }
    for (std::vector<size_t>& list : derived)
        std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) { return depth[a] > depth[b]; });
    return derived;
}

class ReleaseChain {
public:
    void add(const std::string& code, const std::string& drop) {
        text_ += (text_.empty() ? "if" : " else if") + std::string(" (c == ") + code + ") " + drop + "(id);";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void emit_handle_array_codecs(BridgeGeneration& g, const std::string& type, const std::string& t) {
    std::string enc = "__zoq_api_enc_h" + t, dec = "__zoq_api_dec_h" + t;
    if (g.any_excluded({enc, dec})) return;
    g.emit(enc, array_encoder_text(enc, type + "@", "\"\" + __zoq_api_put_" + t + "(a[i])"));
    g.emit(dec, array_decoder_text(dec, type + "@",
                                   "r.insert_last(__zoq_api_get_" + t +
                                       "(uint64(parse_int(s.substr(colon + 1, length)))));"));
    g.context.array_codecs.insert("h" + t);
}

void emit_pool_block(BridgeGeneration& g, size_t p, const std::vector<size_t>& derived, ReleaseChain& chain) {
    const std::string& type = g.pooled_type_list[p]->name;
    std::string t = std::to_string(p + 1);
    std::string tries, dispatch;
    for (size_t q : derived) {
        const std::string& d_type = g.pooled_type_list[q]->name;
        std::string d = std::to_string(q + 1), n = "__zoq_api_downcast_" + t + "_" + d;
        g.emit(n, "scriptcpp " + d_type + "@ " + n + "(" + type + "@ value, " + d_type +
                      "@ target_type) { return ::zoq_cast<std::decay_t<decltype(target_type)>>(value); }");
        tries += "{ " + d_type + "@ x = " + n + "(o, null); if (x !is null) return __zoq_api_put_" + d + "(x); } ";
        dispatch += "if (uint(id >> 32) == " + d + ") return __zoq_api_get_" + d + "(id); ";
    }
    std::string pool = "__zoq_api_pool_" + t, spare = "__zoq_api_spare_" + t;
    std::string new_id = "return (uint64(" + t + ") << 32) | uint64(";
    g.emit(pool, type + "@[] " + pool + ";");
    g.emit(spare, "uint[] " + spare + ";");
    g.emit("__zoq_api_put_" + t, "uint64 __zoq_api_put_" + t + "(" + type + "@ o) { if (o is null) return 0; " + tries +
                                     "for (uint s = 0; s < " + pool + ".length(); s++) if (" + pool + "[s] is o) " +
                                     new_id + "s + 1); uint slot = " + pool + ".length(); if (" + spare +
                                     ".length() > 0) { slot = " + spare + "[" + spare + ".length() - 1]; " + spare +
                                     ".remove_last(); @" + pool + "[slot] = o; } else " + pool + ".insert_last(o); " +
                                     new_id + "slot + 1); }");
    g.emit("__zoq_api_get_" + t, type + "@ __zoq_api_get_" + t + "(uint64 id) { " + dispatch +
                                     "uint slot = uint(id & 0xffffffff); if (uint(id >> 32) != " + t +
                                     " || slot == 0 || slot > " + pool + ".length()) return null; return " + pool +
                                     "[slot - 1]; }");
    g.emit("__zoq_api_drop_" + t, "void __zoq_api_drop_" + t +
                                      "(uint64 id) { uint slot = uint(id & 0xffffffff); if (slot == 0 || slot > " +
                                      pool + ".length() || " + pool + "[slot - 1] is null) return; @" + pool +
                                      "[slot - 1] = null; " + spare + ".insert_last(slot - 1); }");
    chain.add(t, "__zoq_api_drop_" + t);
    emit_handle_array_codecs(g, type, t);
    const ApiTypeKindEntry* entry = find_api_type_kind(unqualify_api_name(type));
    g.directive_text += "//@zoq-type " + std::to_string(static_cast<uint32_t>(entry->access_mask)) + " " + type + "\n";
}

void emit_release_dispatcher(BridgeGeneration& g, ReleaseChain& chain) {
    for (const auto& [code, drop] : g.release_list) chain.add(code, drop);
    g.emit("__zoq_api_program_ref_release", "scriptcpp void __zoq_api_program_ref_release(uint64 id) { "
                                            "ZOQ_Scripting_Internal::program_ref_release(id); }");
    chain.add("4294967295", "__zoq_api_program_ref_release");
    g.emit("__zoq_api_release", "void __zoq_api_release(uint64 id) { uint c = uint(id >> 32); " + chain.text() + " }",
           "release", "");
}

} // namespace

void emit_object_type_pools(BridgeGeneration& g) {
    select_pooled_types(g);
    std::vector<std::vector<size_t>> derived = derived_type_lists(g);
    ReleaseChain chain;
    for (size_t p = 0; p < g.pooled_type_list.size(); ++p)
        if (g.pooled_type_list[p]) emit_pool_block(g, p, derived[p + 1], chain);
    emit_release_dispatcher(g, chain);
}

} // namespace ZOQ::Compiler
