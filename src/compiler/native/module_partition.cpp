#include "native/module_partition.h"

#include "native/ir_digest.h"
#include "native/thread_budget.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/ADT/StringMap.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/CFG.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/GlobalAlias.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Support/xxhash.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>

namespace ZOQ::Compiler {

namespace {

// Below this many instructions the module is compiled whole: a split saves
// little there, and it changes what the optimiser inlines where. Above it, the
// part holding the script's main bounds the time; more parts take the rest off
// its thread.
constexpr size_t smallest_split = 6000;
// Unoptimised code is generated fast: its parts pay from twice that size.
constexpr size_t smallest_code_split = 12000;
constexpr size_t instructions_per_part = 6000;
constexpr unsigned most_parts = 8;
// Parts for large definitions: with the parts of small ones a unit makes at
// most 14, which the threads left to a unit's parts while the other compile
// worker runs a front end take in one round on 15 hardware threads and in two
// on 8, rather than leaving one part to run alone after the rest.
constexpr unsigned most_large_parts = 7;
// Threads that key a unit's parts: each digests the module's frame again.
constexpr unsigned key_threads = 4;
// Inline functions larger than this (before optimisation) are rarely inlined:
// each is owned by one part rather than optimised again in every part.
constexpr size_t largest_copy = 120;
// A class whose small members weigh more than this spreads them over the
// parts as other small definitions, rather than fill one part alone.
constexpr size_t largest_class = instructions_per_part / 2;

constexpr unsigned no_part = ~0u;

enum class Placement : uint8_t {
    owned,  // defined in one part: strong definitions, retained and constructor definitions
    copied, // defined in every part that refers to it
    local,  // internal with an identity: one part, the first that refers to it unless owned
};

struct Node {
    llvm::GlobalValue* value = nullptr;
    Placement placement = Placement::owned;
    bool root = false;       // defined in some part even when nothing refers to it
    bool first_part = false; // defined in the first part
    bool lendable = false;   // owned, and lent to the other parts that call it
    size_t cost = 1;
    std::vector<unsigned> references;
    llvm::DenseSet<unsigned> calls; // the references it calls directly off its cold paths
    bool called_cold = false;       // called directly on a cold path somewhere
    unsigned unit = 0;              // owned and local nodes that must share a part (alias and aliasee)
    unsigned home = no_part;
};

bool copyable_linkage(llvm::GlobalValue::LinkageTypes linkage) {
    using L = llvm::GlobalValue;
    return linkage == L::LinkOnceAnyLinkage || linkage == L::LinkOnceODRLinkage || linkage == L::WeakAnyLinkage ||
           linkage == L::WeakODRLinkage || linkage == L::InternalLinkage || linkage == L::PrivateLinkage;
}

// Whether every use of the value calls it: its address goes nowhere.
bool only_called(const llvm::GlobalValue& value) {
    for (const llvm::Use& use : value.uses()) {
        const auto* call = llvm::dyn_cast<llvm::CallBase>(use.getUser());
        if (!call || !call->isCallee(&use)) return false;
    }
    return true;
}

// An internal definition whose copies nobody can tell apart.
bool copyable_local(const llvm::GlobalValue& value) {
    if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value))
        return variable->isConstant() && variable->hasGlobalUnnamedAddr();
    return value.hasGlobalUnnamedAddr() || only_called(value);
}

// An inline function that is emitted wherever the parts refer to it: one that
// is never inlined, or whose address is taken (a virtual function, a callback),
// which the parts that only hold its address need not optimise. One with
// aliases stays with them.
bool stays_out_of_line(const llvm::Function& function) {
    for (const llvm::Use& use : function.uses())
        if (llvm::isa<llvm::GlobalAlias>(use.getUser())) return false;
    return function.hasFnAttribute(llvm::Attribute::NoInline) || !only_called(function);
}

// Blocks that run only on a rare path: those the entry reaches only through
// an unwind edge (cleanups, handlers) and those whose every path ends in
// `unreachable` (a throw, an abort).
llvm::DenseSet<const llvm::BasicBlock*> cold_blocks(const llvm::Function& function) {
    llvm::DenseSet<const llvm::BasicBlock*> normal;
    std::vector<const llvm::BasicBlock*> stack = {&function.getEntryBlock()};
    while (!stack.empty()) {
        const llvm::BasicBlock* block = stack.back();
        stack.pop_back();
        if (normal.insert(block).second)
            for (const llvm::BasicBlock* next : llvm::successors(block))
                if (!next->isEHPad()) stack.push_back(next);
    }
    llvm::DenseMap<const llvm::BasicBlock*, unsigned> open_edges;
    std::vector<const llvm::BasicBlock*> doomed;
    for (const llvm::BasicBlock& block : function) {
        if (llvm::isa<llvm::UnreachableInst>(block.getTerminator())) doomed.push_back(&block);
        open_edges[&block] = block.getTerminator()->getNumSuccessors();
    }
    for (size_t at = 0; at < doomed.size(); ++at)
        for (const llvm::BasicBlock* previous : llvm::predecessors(doomed[at]))
            if (--open_edges[previous] == 0) doomed.push_back(previous);
    llvm::DenseSet<const llvm::BasicBlock*> cold(doomed.begin(), doomed.end());
    for (const llvm::BasicBlock& block : function)
        if (!normal.contains(&block)) cold.insert(&block);
    return cold;
}

// Skips a thunk's call offset: "h" <offset> "_", or "v" <offset> "_" <offset> "_".
bool skip_call_offset(llvm::StringRef& rest) {
    const unsigned offsets = rest.consume_front("h") ? 1 : rest.consume_front("v") ? 2 : 0;
    for (unsigned at = 0; at < offsets; ++at) {
        const size_t end = rest.find('_');
        if (end == llvm::StringRef::npos) return false;
        rest = rest.drop_front(end + 1);
    }
    return offsets > 0;
}

// The class that a mangled name's entity belongs to, by its first name: a
// member, a local entity of a member, a virtual table, type information or a
// thunk; names of no class stand for themselves.
llvm::StringRef class_of(llvm::StringRef name) {
    llvm::StringRef rest = name;
    if (!rest.consume_front("_Z")) return name;
    if (rest.consume_front("T")) {
        if (!rest.consume_front("V") && !rest.consume_front("I") && !rest.consume_front("S") &&
            !rest.consume_front("T") && !skip_call_offset(rest))
            return name;
    } else {
        rest.consume_front("Z");
    }
    if (rest.consume_front("N")) rest = rest.ltrim("rVKRO");
    size_t length = 0;
    if (rest.consumeInteger(10, length) || length == 0 || length > rest.size()) return name;
    return rest.take_front(length);
}

bool known_appending(llvm::StringRef name) {
    return name == "llvm.global_ctors" || name == "llvm.global_dtors" || name == "llvm.used" ||
           name == "llvm.compiler.used" || name == "llvm.global.annotations";
}

bool constructor_list(llvm::StringRef name) { return name == "llvm.global_ctors" || name == "llvm.global_dtors"; }

std::vector<llvm::Constant*> elements_of(const llvm::GlobalVariable& list) {
    std::vector<llvm::Constant*> elements;
    if (const auto* array = llvm::dyn_cast_or_null<llvm::ConstantArray>(list.getInitializer()))
        for (const llvm::Use& element : array->operands()) elements.push_back(llvm::cast<llvm::Constant>(element));
    return elements;
}

// Leaves a declaration where the part does not keep a definition. The
// declaration left for a local definition is returned: it must go unused.
llvm::GlobalValue* drop_definition(llvm::GlobalValue& value) {
    const bool local = value.hasLocalLinkage();
    llvm::GlobalValue* declaration = &value;
    if (auto* function = llvm::dyn_cast<llvm::Function>(&value)) {
        function->deleteBody();
        function->setComdat(nullptr);
    } else if (auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value)) {
        variable->setInitializer(nullptr);
        variable->setLinkage(llvm::GlobalValue::ExternalLinkage);
        variable->setComdat(nullptr);
    } else if (auto* alias = llvm::dyn_cast<llvm::GlobalAlias>(&value)) {
        llvm::Module& module = *alias->getParent();
        if (auto* type = llvm::dyn_cast<llvm::FunctionType>(alias->getValueType()))
            declaration = llvm::Function::Create(type, llvm::GlobalValue::ExternalLinkage, "", module);
        else
            declaration = new llvm::GlobalVariable(module, alias->getValueType(), false,
                                                   llvm::GlobalValue::ExternalLinkage, nullptr);
        declaration->setVisibility(alias->getVisibility());
        declaration->setDLLStorageClass(alias->getDLLStorageClass());
        declaration->setThreadLocalMode(alias->getThreadLocalMode());
        declaration->setUnnamedAddr(alias->getUnnamedAddr());
        declaration->setDSOLocal(alias->isDSOLocal());
        declaration->takeName(alias);
        alias->replaceAllUsesWith(declaration);
        alias->eraseFromParent();
    }
    return local ? declaration : nullptr;
}

void keep_entries(llvm::Module& module, llvm::GlobalVariable& list, const std::vector<bool>& keep) {
    std::vector<llvm::Constant*> kept;
    const std::vector<llvm::Constant*> elements = elements_of(list);
    for (size_t e = 0; e < elements.size() && e < keep.size(); ++e)
        if (keep[e]) kept.push_back(elements[e]);
    if (!kept.empty()) {
        auto* type = llvm::ArrayType::get(kept.front()->getType(), kept.size());
        auto* replacement = new llvm::GlobalVariable(module, type, list.isConstant(), list.getLinkage(),
                                                     llvm::ConstantArray::get(type, kept));
        replacement->copyAttributesFrom(&list);
        replacement->takeName(&list);
    }
    list.eraseFromParent();
}

bool erased_if_unused(llvm::GlobalValue& declaration) {
    declaration.removeDeadConstantUsers();
    if (!declaration.use_empty()) return false;
    declaration.eraseFromParent();
    return true;
}

// One part cut from a lazy read of the split module into the context.
Result<std::unique_ptr<llvm::Module>> cut_part(const ModulePartition& partition, unsigned part,
                                               llvm::LLVMContext& context) {
    // Function bodies are read only for the definitions the part keeps.
    llvm::Expected<std::unique_ptr<llvm::Module>> parsed =
        llvm::getLazyBitcodeModule(llvm::MemoryBufferRef(partition.bitcode.str(), "split module"), context);
    if (!parsed) return fail("the split module cannot be read: " + llvm::toString(parsed.takeError()));
    std::unique_ptr<llvm::Module> module = std::move(*parsed);
    if (Result<void> kept = keep_part(*module, partition, part); !kept) return fail(kept.error());
    return module;
}

class Partitioner {
public:
    // For code generation only, every function is defined in one part and
    // none is lent. Small definitions go to parts by their name unless the
    // parts are only balanced (`balanced`).
    Partitioner(llvm::Module& module, bool code_only, bool balanced)
        : module(module), code_only(code_only), balanced(balanced) {}

    bool analyse() {
        // A split for code generation keeps the debug information: whole in
        // every part, and each function's own with the function.
        if (!module.getModuleInlineAsm().empty() || !module.ifuncs().empty() ||
            (!code_only && module.debug_compile_units_begin() != module.debug_compile_units_end()))
            return false;
        for (llvm::Function& function : module)
            for (const llvm::BasicBlock& block : function)
                if (block.hasAddressTaken()) return false;
        for (llvm::GlobalVariable& variable : module.globals()) {
            if (variable.hasAppendingLinkage() || variable.getName().starts_with("llvm.")) {
                if (!known_appending(variable.getName()) || !variable.hasAppendingLinkage()) return false;
                lists.push_back(&variable);
            }
        }
        for (llvm::Function& function : module)
            if (!function.isDeclaration()) add_node(function);
        for (llvm::GlobalVariable& variable : module.globals())
            if (!variable.isDeclaration() && !variable.hasAppendingLinkage()) add_node(variable);
        for (llvm::GlobalAlias& alias : module.aliases()) add_node(alias);
        if (!place_comdats() || !place_aliases() || !mark_roots()) return false;
        collect_references();
        if (!code_only) own_cold_called();
        return true;
    }

    // Large items go, largest first, to the part they add least to. Small
    // ones, which edits add and change most, go by their name (the members
    // of a class by their class's unless they weigh more than largest_class:
    // they call one another, and each part that held some of them would
    // borrow the others and copy what they inline) to parts of their own
    // when they make no more than an even share (one part for each part's
    // worth of them, at least two, so that an edit compiles again a part of
    // about that size), else to the parts that large ones left below an even
    // share: adding or changing a small definition moves no other (unless
    // their number of parts changes, or a class's members come to weigh more
    // or less than largest_class) and leaves the parts that large
    // definitions fill as they were.
    //
    // Items that hold an edited definition go to one part of their own,
    // the last, filled after the others: the parts around them keep what
    // they hold from one edit of those definitions to the next.
    void assign(unsigned parts, const std::vector<std::string>& edited) {
        edited_names.insert(edited.begin(), edited.end());
        std::vector<Item> items = root_items();
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.first_part != b.first_part ? a.first_part : a.cost > b.cost;
        });
        size_t total = 0, small_total = 0;
        for (const Item& item : items) {
            total += item.cost;
            if (!small(item)) continue;
            small_total += own_cost(item);
            class_weights[class_of(first_name(item))] += own_cost(item);
        }
        const unsigned large_parts = small_total > 0 && small_total * parts <= total ? parts - 1 : parts;
        if (large_parts < parts)
            parts =
                large_parts + static_cast<unsigned>(std::clamp<size_t>(
                                  (small_total + instructions_per_part - 1) / instructions_per_part, 2, most_parts));
        const unsigned edit_part = parts;
        const bool edits = std::ranges::any_of(items, [&](const Item& item) { return holds_edit(item); });
        contents.assign(parts + edits, std::vector<bool>(nodes.size(), false));
        imports = contents;
        std::vector<size_t> load(contents.size(), 0);
        std::vector<std::vector<bool>> estimate(contents.size(), std::vector<bool>(nodes.size(), false));
        starts.resize(contents.size());
        std::vector<unsigned> order, open;
        for (const Item& item : items) {
            if (small(item) && order.empty()) {
                order = parts_by_load(load);
                for (unsigned part : order)
                    if (part != edit_part &&
                        (large_parts < parts ? part >= large_parts : load[part] * parts < total || open.empty()))
                        open.push_back(part);
            }
            // An edited item weighs where it would be placed, so that the others are placed as without the edit.
            const unsigned best =
                small(item) ? open[name_hash(item) % open.size()] : least_loaded(item, load, estimate, large_parts);
            for (unsigned node : item.closure)
                if (!estimate[best][node]) load[best] += nodes[node].cost;
            for (unsigned node : item.closure) estimate[best][node] = true;
            const unsigned home = holds_edit(item) ? edit_part : best;
            for (unsigned node : item.members) set_home(node, home);
            starts[home].insert(starts[home].end(), item.members.begin(), item.members.end());
        }
        if (order.empty()) order = parts_by_load(load);
        heaviest = static_cast<unsigned>(std::max_element(load.begin(), load.end()) - load.begin());
        std::stable_partition(order.begin(), order.end(), [&](unsigned part) { return part != heaviest; });
        if (edits) {
            std::erase(order, edit_part);
            order.push_back(edit_part);
        }
        unit_members.assign(nodes.size(), {});
        for (unsigned n = 0; n < nodes.size(); ++n)
            if (nodes[n].placement != Placement::copied) unit_members[unit_of(n)].push_back(n);
        // The lighter parts fill first, so that they own the definitions that
        // parts share and the heaviest part only borrows them.
        for (unsigned part : order)
            for (unsigned node : starts[part]) fill(part, node);
    }

    ModulePartition emit() {
        promote();
        ModulePartition partition;
        for (Node& node : nodes) {
            if (!node.value->hasName()) node.value->setName("__zoq_unnamed");
            partition.definitions.push_back(node.value->getName().str());
        }
        for (const llvm::GlobalVariable* list : lists) partition.lists.push_back(list->getName().str());
        partition.heaviest = heaviest;
        // A part optimised from a split into more than two holds a small share
        // of the module and lives long; code-only parts are generated quickly
        // and each holds the module's whole debug information.
        partition.carried = !code_only && contents.size() > 2;
        for (unsigned part = 0; part < contents.size(); ++part) {
            PartContents kept{contents[part], imports[part], {}, {}};
            for (const llvm::GlobalVariable* list : lists) {
                std::vector<bool> entries;
                for (const llvm::Constant* element : elements_of(*list)) entries.push_back(keeps(part, *list, element));
                kept.entries.push_back(std::move(entries));
            }
            partition.parts.push_back(std::move(kept));
        }
        if (!balanced) key_parts(partition); // halves of a part are not cached apart
        return partition;
    }

private:
    // Each part's key digests the module's frame, the definitions it holds
    // and those it borrows (each with the declarations it refers to), the
    // entries of the special lists it keeps and, with debug information,
    // which of the distinct nodes they reach are one. The parts are keyed on
    // threads from the build's budget, each with digests of its own that
    // start from those of the frame (and of the walk over the module's named
    // metadata), taken once.
    void key_parts(ModulePartition& partition) {
        const bool debug = module.debug_compile_units_begin() != module.debug_compile_units_end();
        IrDigest framed(module);
        const std::string frame = framed.module_frame();
        if (debug) framed.sharing({});
        std::atomic<unsigned> next = 0;
        run_on_threads(std::min(key_threads, unsigned(contents.size())), [&] {
            IrDigest digest(framed);
            std::vector<std::string> definitions(nodes.size());
            for (unsigned part = next++; part < contents.size(); part = next++)
                partition.parts[part].key = part_key(part, partition, digest, frame, definitions, debug);
        });
    }

    std::string part_key(unsigned part, const ModulePartition& partition, IrDigest& digest, const std::string& frame,
                         std::vector<std::string>& definitions, bool debug) {
        auto definition = [&](unsigned n) -> const std::string& {
            if (definitions[n].empty()) definitions[n] = digest.definition(*nodes[n].value);
            return definitions[n];
        };
        llvm::BLAKE3 key;
        bool covered = !frame.empty();
        key.update(frame);
        std::vector<const llvm::GlobalValue*> held;
        for (unsigned n = 0; n < nodes.size() && covered; ++n) {
            if (!contents[part][n] && !imports[part][n]) continue;
            key.update(llvm::StringRef(contents[part][n] ? "D" : "I"));
            key.update(definition(n));
            covered = !definition(n).empty();
            held.push_back(nodes[n].value);
        }
        if (debug && covered) {
            const std::string sharing = digest.sharing(held);
            key.update(sharing);
            covered = !sharing.empty();
        }
        for (size_t l = 0; l < lists.size() && covered; ++l) {
            key.update(lists[l]->getName());
            const std::vector<llvm::Constant*> elements = elements_of(*lists[l]);
            for (size_t e = 0; e < elements.size() && covered; ++e) {
                if (!partition.parts[part].entries[l][e]) continue;
                const std::string element = digest.constant(*elements[e]);
                key.update(element);
                covered = !element.empty();
            }
        }
        return covered ? llvm::toHex(key.final(), true) : "";
    }

    struct Item {
        std::vector<unsigned> members;
        std::vector<unsigned> closure; // members and what they copy
        size_t cost = 0;
        bool first_part = false;
    };

    static std::vector<unsigned> parts_by_load(const std::vector<size_t>& load) {
        std::vector<unsigned> order(load.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return load[a] < load[b]; });
        return order;
    }

    size_t own_cost(const Item& item) const {
        size_t cost = 0;
        for (unsigned n : item.members) cost += nodes[n].cost;
        return cost;
    }

    bool holds_edit(const Item& item) const {
        return !item.first_part && std::ranges::any_of(item.members, [&](unsigned n) {
            return edited_names.contains(nodes[n].value->getName());
        });
    }

    // An item whose own definitions are small, whatever it copies.
    bool small(const Item& item) const { return !balanced && !item.first_part && own_cost(item) <= largest_copy; }

    // The part among the first `parts` that the item adds least to.
    unsigned least_loaded(const Item& item, const std::vector<size_t>& load,
                          const std::vector<std::vector<bool>>& estimate, unsigned parts) const {
        unsigned best = 0;
        size_t best_load = SIZE_MAX;
        for (unsigned part = 0; part < (item.first_part ? 1u : parts); ++part) {
            size_t added = 0;
            for (unsigned node : item.closure)
                if (!estimate[part][node]) added += nodes[node].cost;
            if (load[part] + added < best_load) {
                best = part;
                best_load = load[part] + added;
            }
        }
        return best;
    }

    llvm::StringRef first_name(const Item& item) const { return nodes[item.members.front()].value->getName(); }

    uint64_t name_hash(const Item& item) const {
        const llvm::StringRef owner = class_of(first_name(item));
        return llvm::xxh3_64bits(class_weights.lookup(owner) <= largest_class ? owner : first_name(item));
    }

    void add_node(llvm::GlobalValue& value) {
        Node node;
        node.value = &value;
        node.unit = static_cast<unsigned>(nodes.size());
        const auto* function = llvm::dyn_cast<llvm::Function>(&value);
        if (function) node.cost += function->getInstructionCount();
        if (value.hasLocalLinkage())
            node.placement = copyable_local(value) && !(code_only && function) ? Placement::copied : Placement::local;
        else if (code_only)
            node.placement = Placement::owned;
        else if (function && value.hasLinkOnceLinkage() && node.cost > largest_copy)
            node.placement = Placement::owned;
        else if (function && value.hasLinkOnceODRLinkage() && stays_out_of_line(*function))
            node.lendable = !function->hasFnAttribute(llvm::Attribute::NoInline); // and owned
        else if (value.hasLinkOnceLinkage() || value.hasWeakODRLinkage() || value.hasAvailableExternallyLinkage())
            node.placement = Placement::copied;
        else
            node.placement = Placement::owned;
        node.root = node.placement == Placement::owned || value.hasWeakODRLinkage();
        index[&value] = static_cast<unsigned>(nodes.size());
        nodes.push_back(node);
        if (!value.hasLocalLinkage()) name_digest += value.getName().str() + '\n';
        if (unit_name.empty() && value.hasExternalLinkage()) unit_name = value.getName().str();
    }

    // Members of a group are copied together, exactly as several units do.
    bool place_comdats() {
        llvm::DenseMap<const llvm::Comdat*, std::vector<unsigned>> members;
        for (unsigned n = 0; n < nodes.size(); ++n)
            if (const auto* object = llvm::dyn_cast<llvm::GlobalObject>(nodes[n].value))
                if (const llvm::Comdat* comdat = object->getComdat()) members[comdat].push_back(n);
        for (auto& [comdat, group] : members) {
            if (comdat->getSelectionKind() != llvm::Comdat::Any) return false;
            if (group.size() == 1 && nodes[group.front()].value->hasLinkOnceLinkage() &&
                nodes[group.front()].placement == Placement::owned)
                continue;
            if (code_only) {
                for (unsigned n : group) {
                    if (nodes[n].placement == Placement::copied) nodes[n].placement = Placement::local;
                    join(group.front(), n);
                }
                continue;
            }
            for (unsigned n : group) {
                if (!copyable_linkage(nodes[n].value->getLinkage())) return false;
                nodes[n].placement = Placement::copied;
                nodes[n].root = nodes[n].value->hasWeakLinkage();
            }
            for (unsigned n : group)
                for (unsigned mate : group)
                    if (mate != n) comdat_mates[n].push_back(mate);
        }
        return true;
    }

    bool place_aliases() {
        for (llvm::GlobalAlias& alias : module.aliases()) {
            const llvm::GlobalObject* object = alias.getAliaseeObject();
            if (!object || object->isDeclaration()) return false;
            Node& node = nodes[index.at(&alias)];
            const Node& target = nodes[index.at(object)];
            if (node.placement == Placement::copied && alias.hasLocalLinkage() && target.placement != Placement::copied)
                node.placement = Placement::local;
            if (node.placement == Placement::copied && target.placement != Placement::copied) return false;
            if (node.placement != Placement::copied && target.placement != Placement::copied)
                join(index.at(&alias), index.at(object));
        }
        return true;
    }

    bool mark_roots() {
        for (llvm::GlobalVariable* list : lists) {
            if (list->getName() == "llvm.global.annotations") continue;
            const bool constructors = constructor_list(list->getName());
            for (llvm::Constant* element : elements_of(*list)) {
                if (!constructors) {
                    mark_root(element->stripPointerCasts(), false);
                    continue;
                }
                const auto* entry = llvm::dyn_cast<llvm::ConstantStruct>(element);
                if (!entry || entry->getNumOperands() != 3) return false;
                mark_root(entry->getOperand(1)->stripPointerCasts(), true);
                mark_root(entry->getOperand(2)->stripPointerCasts(), true);
            }
        }
        return true;
    }

    void mark_root(const llvm::Value* value, bool first_part) {
        const auto* global = llvm::dyn_cast<llvm::GlobalValue>(value);
        if (!global) return;
        const auto found = index.find(global);
        if (found == index.end()) return;
        nodes[found->second].root = true;
        nodes[found->second].first_part = nodes[found->second].first_part || first_part;
    }

    void collect_references() {
        for (unsigned n = 0; n < nodes.size(); ++n) {
            llvm::DenseSet<const llvm::Value*> seen;
            std::vector<unsigned>& references = nodes[n].references;
            auto add = [&](auto&& self, const llvm::Value* value) -> void {
                if (!value || !seen.insert(value).second) return;
                if (const auto* global = llvm::dyn_cast<llvm::GlobalValue>(value)) {
                    const auto found = index.find(global);
                    if (found != index.end() && found->second != n) references.push_back(found->second);
                } else if (const auto* constant = llvm::dyn_cast<llvm::Constant>(value)) {
                    for (const llvm::Use& operand : constant->operands()) self(self, operand.get());
                }
            };
            const llvm::GlobalValue* value = nodes[n].value;
            if (const auto* function = llvm::dyn_cast<llvm::Function>(value)) {
                if (function->hasPersonalityFn()) add(add, function->getPersonalityFn());
                if (function->hasPrefixData()) add(add, function->getPrefixData());
                if (function->hasPrologueData()) add(add, function->getPrologueData());
                const llvm::DenseSet<const llvm::BasicBlock*> cold = cold_blocks(*function);
                for (const llvm::BasicBlock& block : *function)
                    for (const llvm::Instruction& instruction : block) {
                        for (const llvm::Use& operand : instruction.operands())
                            if (llvm::isa<llvm::Constant>(operand.get())) add(add, operand.get());
                        if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
                            if (const auto* callee = llvm::dyn_cast<llvm::GlobalValue>(call->getCalledOperand()))
                                if (const auto found = index.find(callee); found != index.end()) {
                                    if (cold.contains(&block))
                                        nodes[found->second].called_cold = true;
                                    else
                                        nodes[n].calls.insert(found->second);
                                }
                    }
            } else if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(value)) {
                add(add, variable->getInitializer());
            } else if (const auto* alias = llvm::dyn_cast<llvm::GlobalAlias>(value)) {
                add(add, alias->getAliasee());
            }
            const auto mates = comdat_mates.find(n);
            if (mates != comdat_mates.end())
                for (unsigned mate : mates->second)
                    if (seen.insert(nodes[mate].value).second) references.push_back(mate);
        }
    }

    // An inline function called on a cold path, where the optimiser inlines
    // little, mostly stays out of line there: one part emits it, the parts
    // that call it off cold paths borrow it for inlining and the others only
    // declare it.
    void own_cold_called() {
        for (unsigned n = 0; n < nodes.size(); ++n) {
            Node& node = nodes[n];
            const auto* function = llvm::dyn_cast<llvm::Function>(node.value);
            if (!node.called_cold || node.placement != Placement::copied || !function ||
                !function->hasLinkOnceODRLinkage() || comdat_mates.contains(n) || !only_called(*function))
                continue;
            node.placement = Placement::owned;
            node.lendable = true;
        }
    }

    unsigned unit_of(unsigned n) {
        while (nodes[n].unit != n) n = nodes[n].unit = nodes[nodes[n].unit].unit;
        return n;
    }

    void join(unsigned a, unsigned b) {
        a = unit_of(a);
        b = unit_of(b);
        if (a != b) nodes[std::max(a, b)].unit = std::min(a, b);
    }

    std::vector<Item> root_items() {
        std::vector<Item> items;
        llvm::DenseMap<unsigned, unsigned> item_of_unit;
        for (unsigned n = 0; n < nodes.size(); ++n) {
            if (nodes[n].placement == Placement::copied) {
                if (nodes[n].root) items.push_back({{n}, {}, 0, nodes[n].first_part});
                continue;
            }
            const unsigned unit = unit_of(n);
            const auto [found, added] = item_of_unit.try_emplace(unit, static_cast<unsigned>(items.size()));
            if (added) items.push_back({});
            items[found->second].members.push_back(n);
        }
        // A unit of local nodes alone is placed where it is first referred to.
        std::vector<Item> roots;
        for (Item& item : items) {
            bool root = false;
            for (unsigned n : item.members) {
                root = root || nodes[n].root;
                item.first_part = item.first_part || nodes[n].first_part;
            }
            if (!root) continue;
            item.closure = closure_of(item.members);
            for (unsigned n : item.closure) item.cost += nodes[n].cost;
            roots.push_back(std::move(item));
        }
        return roots;
    }

    std::vector<unsigned> closure_of(const std::vector<unsigned>& members) {
        std::vector<unsigned> closure = members;
        llvm::DenseSet<unsigned> seen(members.begin(), members.end());
        for (size_t at = 0; at < closure.size(); ++at)
            for (unsigned next : nodes[closure[at]].references)
                if (nodes[next].placement != Placement::owned && seen.insert(next).second) closure.push_back(next);
        return closure;
    }

    void set_home(unsigned n, unsigned part) {
        if (nodes[n].placement != Placement::copied) nodes[n].home = part;
    }

    // A small strong function, or an inline function that stays out of line,
    // is lent to the other parts that call it off their cold paths, for
    // inlining only: its owner alone emits it. Parts that only hold its
    // address or call it on cold paths get a declaration.
    bool importable(const Node& node) const {
        if (code_only) return false;
        const auto* function = llvm::dyn_cast<llvm::Function>(node.value);
        return node.lendable ||
               (function && function->hasExternalLinkage() && !function->hasComdat() && node.cost <= largest_copy);
    }

    void fill(unsigned part, unsigned start) {
        std::vector<std::pair<unsigned, bool>> stack = {{start, false}}; // node, reached by a call
        auto push_references = [&](const Node& node) {
            for (unsigned next : node.references)
                if (!contents[part][next]) stack.emplace_back(next, node.calls.contains(next));
        };
        while (!stack.empty()) {
            const auto [n, called] = stack.back();
            stack.pop_back();
            if (contents[part][n]) continue;
            Node& node = nodes[n];
            if (node.placement != Placement::copied) {
                if (node.home == no_part)
                    for (unsigned member : unit_members[unit_of(n)]) {
                        nodes[member].home = part;
                        stack.emplace_back(member, false);
                    }
                if (node.home != part) {
                    promoted.insert(n);
                    if (!called || !importable(node) || imports[part][n]) continue;
                    imports[part][n] = true;
                    push_references(node);
                    continue;
                }
            }
            contents[part][n] = true;
            push_references(node);
        }
    }

    // Internal definitions with an identity that several parts refer to get
    // one hidden definition under a name no other unit uses: its suffix comes
    // from the unit's first strong definition, which no other unit of a link
    // can define, and stays when functions are added or changed (else from
    // all the names the unit defines). An inline function owned by one part
    // and called from others is kept there.
    void promote() {
        const std::string suffix =
            ".zoq." + llvm::utohexstr(llvm::xxh3_64bits(unit_name.empty() ? name_digest : unit_name));
        for (unsigned n = 0; n < nodes.size(); ++n) {
            llvm::GlobalValue* value = nodes[n].value;
            if (!promoted.contains(n)) continue;
            if (value->hasLinkOnceLinkage())
                value->setLinkage(value->hasLinkOnceODRLinkage() ? llvm::GlobalValue::WeakODRLinkage
                                                                 : llvm::GlobalValue::WeakAnyLinkage);
            if (!value->hasLocalLinkage()) continue;
            value->setName((value->hasName() ? value->getName().str() : std::string("local")) + suffix);
            value->setLinkage(llvm::GlobalValue::ExternalLinkage);
            value->setVisibility(llvm::GlobalValue::HiddenVisibility);
            value->setDSOLocal(true);
        }
    }

    static const llvm::GlobalValue* as_global(const llvm::Value* value) {
        return llvm::dyn_cast_or_null<llvm::GlobalValue>(value ? value->stripPointerCasts() : nullptr);
    }

    bool defined_in(unsigned part, const llvm::Value* value) const {
        const llvm::GlobalValue* global = as_global(value);
        if (!global) return false;
        const auto found = index.find(global);
        return found != index.end() && contents[part][found->second];
    }

    // Entries of the special lists stay with the definitions they name; the
    // constructors run from the first part, as from the whole module.
    bool keeps(unsigned part, const llvm::GlobalVariable& list, const llvm::Constant* element) const {
        if (!constructor_list(list.getName())) {
            const llvm::Value* value = element->stripPointerCasts();
            const auto* global = llvm::dyn_cast<llvm::GlobalValue>(value);
            return defined_in(part, value) || (part == 0 && global && global->isDeclaration());
        }
        const auto* entry = llvm::cast<llvm::ConstantStruct>(element);
        if (!defined_in(part, entry->getOperand(1)))
            return part == 0 && !index.contains(as_global(entry->getOperand(1)));
        return part == 0 || defined_in(part, entry->getOperand(2));
    }

    llvm::Module& module;
    const bool code_only;
    const bool balanced;
    std::vector<Node> nodes;
    llvm::DenseMap<const llvm::GlobalValue*, unsigned> index;
    llvm::DenseMap<unsigned, std::vector<unsigned>> comdat_mates;
    std::vector<llvm::GlobalVariable*> lists;
    std::string name_digest;
    std::string unit_name; // the first strong definition
    std::vector<std::vector<bool>> contents;
    std::vector<std::vector<bool>> imports;
    std::vector<std::vector<unsigned>> starts;
    std::vector<std::vector<unsigned>> unit_members;
    llvm::DenseSet<unsigned> promoted;
    llvm::StringSet<> edited_names;
    llvm::StringMap<size_t> class_weights; // of the small items, by class_of their first name
    unsigned heaviest = 0;
};

// The analysis and the assignment only read the module; emit changes it.
ModulePartition split(llvm::Module& module, unsigned parts, bool code_only, bool balanced,
                      const std::vector<std::string>& edited = {}, const std::function<void()>& beside = {}) {
    Partitioner partitioner(module, code_only, balanced);
    bool analysed = false;
    const std::function<void()> read = [&] {
        analysed = parts >= 2 && partitioner.analyse();
        if (analysed) partitioner.assign(parts, edited);
    };
    if (beside)
        run_beside(beside, read);
    else
        read();
    return analysed ? partitioner.emit() : ModulePartition{};
}

} // namespace

size_t module_instruction_count(const llvm::Module& module) {
    size_t count = 0;
    for (const llvm::Function& function : module) count += function.getInstructionCount();
    return count;
}

unsigned module_part_count(size_t instructions, bool code_only) {
    if (instructions < (code_only ? smallest_code_split : smallest_split)) return 1;
    return static_cast<unsigned>(std::clamp<size_t>(instructions / instructions_per_part, 2, most_large_parts));
}

ModulePartition partition_module(llvm::Module& module, unsigned parts, const std::vector<std::string>& edited,
                                 const std::function<void()>& beside) {
    return split(module, parts, false, false, edited, beside);
}

ModulePartition partition_code(llvm::Module& module, unsigned parts, bool balanced,
                               const std::vector<std::string>& edited) {
    return split(module, parts, true, balanced, edited);
}

void write_partition_bitcode(const llvm::Module& module, ModulePartition& partition) {
    partition.bitcode.clear();
    llvm::raw_svector_ostream out(partition.bitcode); // written in place, not through a buffer of its own
    llvm::WriteBitcodeToFile(module, out);
}

Result<void> keep_part(llvm::Module& module, const ModulePartition& partition, unsigned part) {
    const PartContents& contents = partition.parts.at(part);
    std::vector<llvm::GlobalValue*> values;
    for (const std::string& name : partition.definitions) {
        values.push_back(module.getNamedValue(name));
        if (!values.back()) return fail("the split module lost '" + name + "'");
    }
    for (size_t l = 0; l < partition.lists.size(); ++l)
        if (llvm::GlobalVariable* list = module.getGlobalVariable(partition.lists[l], true))
            keep_entries(module, *list, contents.entries[l]);
    std::vector<llvm::GlobalValue*> dropped_locals;
    for (size_t n = 0; n < values.size(); ++n) {
        if (contents.definitions[n]) continue;
        if (contents.imports[n]) {
            values[n]->setLinkage(llvm::GlobalValue::AvailableExternallyLinkage);
            llvm::cast<llvm::Function>(values[n])->setComdat(nullptr);
            continue;
        }
        if (llvm::GlobalValue* local = drop_definition(*values[n])) dropped_locals.push_back(local);
    }
    if (llvm::Error error = module.materializeAll())
        return fail("the split module cannot be read: " + llvm::toString(std::move(error)));
    for (llvm::GlobalValue* local : dropped_locals) {
        local->removeDeadConstantUsers();
        if (!local->use_empty())
            return fail("part " + std::to_string(part) + " refers to '" + local->getName().str() +
                        "' without defining it");
        local->eraseFromParent();
    }
    return {};
}

Result<void> check_part(const llvm::Module& module, unsigned part) {
    std::string problems;
    llvm::raw_string_ostream out(problems);
    if (llvm::verifyModule(module, &out))
        return fail("part " + std::to_string(part) + " of the split module is malformed: " + problems);
    return {};
}

void canonicalize_part_names(llvm::Module& module) {
    module.setSourceFileName(llvm::sys::path::filename(module.getSourceFileName()));
    std::vector<std::pair<llvm::StructType*, std::string>> types;
    for (llvm::StructType* type : module.getIdentifiedStructTypes()) {
        if (!type->hasName()) continue;
        llvm::StringRef name = type->getName();
        const llvm::StringRef base = name.rtrim("0123456789");
        types.emplace_back(type, (base.size() < name.size() && base.ends_with(".") ? base.drop_back() : name).str());
        type->setName("");
    }
    llvm::StringMap<unsigned> uses;
    for (auto& [type, name] : types) type->setName(name + ".p" + std::to_string(uses[name]++));
    unsigned index = 0;
    for (llvm::GlobalValue& value : llvm::make_early_inc_range(module.global_values())) {
        if (!value.isDeclaration()) {
            if (value.hasPrivateLinkage()) value.setName("__zoq_private." + llvm::Twine(index++));
            continue;
        }
        if (erased_if_unused(value)) continue;
        // An array declared with its bounds, as the part that defines it
        // leaves it, is declared without them, as another unit would declare it.
        auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value);
        const auto* array = variable ? llvm::dyn_cast<llvm::ArrayType>(variable->getValueType()) : nullptr;
        if (!array || array->getNumElements() == 0) continue;
        auto* unbounded = new llvm::GlobalVariable(
            module, llvm::ArrayType::get(array->getElementType(), 0), variable->isConstant(), variable->getLinkage(),
            nullptr, "", variable, variable->getThreadLocalMode(), variable->getAddressSpace());
        unbounded->copyAttributesFrom(variable);
        unbounded->takeName(variable);
        variable->replaceAllUsesWith(unbounded);
        variable->eraseFromParent();
    }
}

Result<std::unique_ptr<llvm::Module>> extract_part(const ModulePartition& partition, unsigned part,
                                                   llvm::LLVMContext& context) {
    // The read builds every declaration, type and initialiser of the split
    // module, which stay in the context as long as it lives: a carried part is
    // cut in a context of its own and carried into the caller's as bitcode,
    // its use lists (whose order the passes follow) kept.
    if (!partition.carried) return cut_part(partition, part, context);
    llvm::SmallString<0> bitcode;
    {
        llvm::LLVMContext reading;
        Result<std::unique_ptr<llvm::Module>> cut = cut_part(partition, part, reading);
        if (!cut) return fail(cut.error());
        for (llvm::GlobalValue& value : llvm::make_early_inc_range((*cut)->global_values()))
            if (value.isDeclaration()) erased_if_unused(value);
        llvm::raw_svector_ostream out(bitcode);
        llvm::WriteBitcodeToFile(**cut, out, /*ShouldPreserveUseListOrder=*/true);
    }
    llvm::Expected<std::unique_ptr<llvm::Module>> carried =
        llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode.str(), "split module"), context);
    if (!carried) return fail("a part of the split module cannot be read back: " + llvm::toString(carried.takeError()));
    return std::move(*carried);
}

} // namespace ZOQ::Compiler
