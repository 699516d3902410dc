/*
 * Takes 128-bit digests of the content of an LLVM module and of its values, so that addresses in
 * memory and the names of local values do not count. Each method lays what it covers into a byte
 * buffer and hashes it, and smaller digests go into larger ones. Types, constants, attribute
 * lists, declarations and metadata are digested once and kept in tables by address, so the module
 * must stay unchanged while the object is used. Anything the code cannot describe empties each
 * digest built on it, which the caller sees as an empty string.
 */
#include "native/ir_digest.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/DebugProgramInstruction.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalAlias.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/InlineAsm.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace ZOQ::Compiler {

namespace {

// 16 bytes, or none where the digests leave something out; held in place, as
// every instruction looks one up.
struct Digest {
    std::array<char, 16> bytes{};
    bool covered = false;

    // Stands for a part known to be absent, such as a variable's missing initializer. It counts as
    // covered, which an empty digest does not, so absence does not spoil the digest around it.
    static Digest zero() { return {{}, true}; }
    bool empty() const { return !covered; }
    bool operator<(const Digest& other) const { return bytes < other.bytes; }
    // The 16 raw bytes, not hexadecimal digits, so the text can hold null bytes.
    std::string text() const { return covered ? std::string(bytes.data(), bytes.size()) : std::string(); }
};

// The bytes a digest is taken of; a part left out empties the digest.
class Bytes {
public:
    // Each number takes eight bytes in the machine's own byte order, so neighbouring numbers
    // cannot run into each other.
    void number(uint64_t value) { text.append(reinterpret_cast<const char*>(&value), sizeof value); }
    // The length in front keeps neighbouring texts apart: ab then c gives 2, ab, 1, c, while a
    // then bc gives 1, a, 2, bc.
    void word(llvm::StringRef value) {
        number(value.size());
        text.append(value.data(), value.size());
    }
    // An empty digest passes its state on to this one. Its zero bytes are still added, but finish
    // then ignores the text.
    void digest(const Digest& value) {
        covered = covered && value.covered;
        text.append(value.bytes.data(), value.bytes.size());
    }
    // The width comes first, so an 8-bit 1 and a 16-bit 1 differ, and it also settles how many
    // words follow: a 128-bit value gives 128, its low word and its high word.
    void wide(const llvm::APInt& value) {
        number(value.getBitWidth());
        for (unsigned word = 0; word < value.getNumWords(); ++word) number(value.getRawData()[word]);
    }
    // Nothing sets this back, so one part left out empties the digest even when everything after
    // it is covered.
    void leave_out() { covered = false; }
    void reserve(size_t size) { text.reserve(size); }

    Digest finish() const {
        if (!covered) return {};
        const llvm::XXH128_hash_t hash = llvm::xxh3_128bits(llvm::arrayRefFromStringRef(text));
        Digest digest = Digest::zero();
        std::memcpy(digest.bytes.data(), &hash.low64, 8);
        std::memcpy(digest.bytes.data() + 8, &hash.high64, 8);
        return digest;
    }

private:
    std::string text;
    bool covered = true;
};

} // namespace

// Holds the digests taken so far and the work space of the walks. Calls change both, even those
// that seem just to ask for a value, so one object must not be used by two threads at once.
// Nothing is taken out of the tables of digests, so a value changed after its digest was taken
// would still get the old one.
class IrDigest::Digests {
public:
    // The names are held by kind number. A kind registered later than this lies beyond the list
    // and is digested with an empty name.
    explicit Digests(const llvm::Module& module) : module(module) { module.getContext().getMDKindNames(kinds); }

    Digest module_frame() {
        Bytes bytes;
        bytes.word(module.getTargetTriple().str());
        bytes.word(module.getDataLayoutStr());
        // Only the last part of the path is taken, so /a/unit.cpp and /b/unit.cpp add the same
        // word here.
        bytes.word(llvm::sys::path::filename(module.getSourceFileName()));
        for (const llvm::NamedMDNode& named : module.named_metadata()) {
            bytes.word(named.getName());
            bytes.number(named.getNumOperands());
            for (const llvm::MDNode* node : named.operands()) bytes.digest(metadata(node));
        }
        return bytes.finish();
    }

    // Adds to the signature what is attached to the value, such as a function's debug information.
    // The digests of attached metadata take values by signature alone, so this cannot come back to
    // the same declaration and loop.
    Digest declaration(const llvm::GlobalValue& value) {
        if (const auto found = declarations.find(&value); found != declarations.end()) return found->second;
        Bytes bytes;
        bytes.digest(signature(value));
        if (const auto* object = llvm::dyn_cast<llvm::GlobalObject>(&value)) {
            llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 4> attached;
            object->getAllMetadata(attached);
            attachments(attached, bytes);
        }
        return declarations[&value] = bytes.finish();
    }

    // The declaration, then the body, initializer or aliasee. Functions referred to in there count
    // by their declarations, so a change in the body of a called function leaves the caller's
    // digest alone as long as its declaration stays the same. A kind of value with none of these
    // parts, such as an ifunc, gives an empty digest. Unlike a declaration's, the result is not
    // kept.
    Digest definition(const llvm::GlobalValue& value) {
        Bytes bytes;
        bytes.digest(declaration(value));
        if (const auto* function = llvm::dyn_cast<llvm::Function>(&value))
            function_body(*function, bytes);
        else if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value))
            bytes.digest(variable->hasInitializer() ? constant(variable->getInitializer()) : Digest::zero());
        else if (const auto* alias = llvm::dyn_cast<llvm::GlobalAlias>(&value))
            bytes.digest(constant(alias->getAliasee()));
        else
            bytes.leave_out();
        return bytes.finish();
    }

    // Which of the distinct nodes met on a walk from the module's named
    // metadata and from the values' attachments, instructions and records are
    // one and the same, which the digests, taken of content, do not tell. The
    // walk from the named metadata, the same for all values, is taken once.
    Digest sharing(const std::vector<const llvm::GlobalValue*>& values) {
        if (!named_walk) {
            named_walk.emplace();
            Bytes bytes;
            for (const llvm::NamedMDNode& named : module.named_metadata())
                for (const llvm::MDNode* node : named.operands()) walk(*named_walk, node, bytes);
            named_walk->digest = bytes.finish();
        }
        // Copied, since the walk below adds to the numbering and each call has to go on from the
        // same state. The numbers come from the order of meeting, so the order of the values
        // counts as well.
        SharingWalk state = *named_walk;
        Bytes bytes;
        bytes.digest(state.digest);
        llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 4> attached;
        auto walk_attachments = [&](const auto& holder) {
            attached.clear();
            holder.getAllMetadata(attached);
            for (const auto& attachment : attached) walk(state, attachment.second, bytes);
        };
        for (const llvm::GlobalValue* value : values) {
            if (const auto* object = llvm::dyn_cast<llvm::GlobalObject>(value)) walk_attachments(*object);
            const auto* function = llvm::dyn_cast<llvm::Function>(value);
            if (!function) continue;
            for (const llvm::BasicBlock& block : *function)
                for (const llvm::Instruction& instruction : block) {
                    if (instruction.hasMetadata()) walk_attachments(instruction);
                    for (const llvm::DbgRecord& record : instruction.getDbgRecordRange()) {
                        walk(state, record.getDebugLoc().getAsMDNode(), bytes);
                        if (const auto* label = llvm::dyn_cast<llvm::DbgLabelRecord>(&record)) {
                            walk(state, label->getRawLabel(), bytes);
                            continue;
                        }
                        const auto& variable = llvm::cast<llvm::DbgVariableRecord>(record);
                        const bool assign = variable.isDbgAssign();
                        // Null operands and those that are not nodes, such as a plain value as
                        // location, are passed over by walk. The address, its expression and the
                        // identifier belong to assignment records alone.
                        for (const llvm::Metadata* operand :
                             {variable.getRawLocation(), static_cast<llvm::Metadata*>(variable.getRawVariable()),
                              static_cast<llvm::Metadata*>(variable.getRawExpression()),
                              assign ? variable.getRawAddress() : nullptr,
                              assign ? static_cast<llvm::Metadata*>(variable.getRawAddressExpression()) : nullptr,
                              assign ? variable.getRawAssignID() : nullptr})
                            walk(state, operand, bytes);
                    }
                }
        }
        return bytes.finish();
    }

private:
    // A real alignment is at least 1, so 0 is free for none.
    static uint64_t alignment(llvm::MaybeAlign align) { return align ? align->value() : 0; }

    // A sharing walk: the distinct nodes met, numbered by first meeting, and
    // the other nodes seen.
    struct SharingWalk {
        llvm::DenseMap<const llvm::MDNode*, unsigned> met;
        // LLVM keeps one uniqued node for equal content, so these get no number and are walked
        // once, for the distinct nodes below them.
        llvm::DenseSet<const llvm::MDNode*> seen;
        Digest digest; // of the walk from the named metadata
    };

    // Goes through the nodes below the root depth first, on a stack of its own so that long chains
    // cannot exhaust the call stack. If the first distinct node met is one loop node shared by two
    // instructions, it adds its number 0 twice; two nodes of equal content add 0 and 1 instead.
    // The stack is empty again on return.
    void walk(SharingWalk& state, const llvm::Metadata* root, Bytes& bytes) {
        if (const auto* node = llvm::dyn_cast_or_null<llvm::MDNode>(root)) pending.push_back(node);
        while (!pending.empty()) {
            const llvm::MDNode* node = pending.back();
            pending.pop_back();
            if (node->isDistinct()) {
                // The size is read before the node goes in, so the first node gets 0. The number
                // is written on every meeting, the content and what lies below on the first.
                const auto [place, added] = state.met.try_emplace(node, unsigned(state.met.size()));
                bytes.number(place->second);
                if (!added) continue;
                bytes.digest(metadata(node));
            } else if (!state.seen.insert(node).second) {
                continue;
            }
            // The last one pushed is taken first, so pushing in reverse visits the operands in
            // their own order.
            for (const llvm::MDOperand& operand : llvm::reverse(node->operands()))
                if (const auto* next = llvm::dyn_cast_or_null<llvm::MDNode>(operand.get())) pending.push_back(next);
        }
    }

    // A declaration without its attachments: all metadata takes of a value it
    // refers to, since the value's attachments may lead back to that metadata.
    Digest signature(const llvm::GlobalValue& value) {
        Bytes bytes;
        // A plain data constant goes without its name here; its content comes in through constant
        // or definition.
        bytes.word(plain_data(value) ? "" : value.getName());
        bytes.number(value.getValueID());
        bytes.digest(type(value.getValueType()));
        // The list fixes the order, and each property adds one number even when it is zero, so
        // none can be taken for another.
        for (unsigned property :
             {unsigned(value.getLinkage()), unsigned(value.getVisibility()), unsigned(value.getDLLStorageClass()),
              unsigned(value.getUnnamedAddr()), unsigned(value.isDSOLocal()), unsigned(value.getThreadLocalMode()),
              value.getAddressSpace(), unsigned(value.hasSanitizerMetadata())})
            bytes.number(property);
        if (const auto* object = llvm::dyn_cast<llvm::GlobalObject>(&value)) {
            bytes.word(object->getSection());
            bytes.word(object->getPartition());
            const llvm::Comdat* comdat = object->getComdat();
            bytes.word(comdat ? comdat->getName() : "");
            bytes.number(comdat ? unsigned(comdat->getSelectionKind()) : 0);
        }
        if (const auto* function = llvm::dyn_cast<llvm::Function>(&value)) {
            bytes.number(alignment(function->getAlign()));
            bytes.number(function->getCallingConv());
            bytes.digest(attributes(function->getAttributes()));
            bytes.word(function->hasGC() ? function->getGC() : "");
        } else if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value)) {
            bytes.number(alignment(variable->getAlign()));
            bytes.number(variable->isConstant());
            bytes.number(variable->isExternallyInitialized());
            bytes.digest(attribute_set(variable->getAttributes()));
            const std::optional<llvm::CodeModel::Model> model = variable->getCodeModel();
            // One is added because the first code model has the number 0, which here means that
            // none is set.
            bytes.number(model ? unsigned(*model) + 1 : 0);
        }
        return bytes.finish();
    }

    // Kinds go in by name, since the number of a kind that is not built into LLVM depends on the
    // order in which the context met it.
    void attachments(const llvm::SmallVectorImpl<std::pair<unsigned, llvm::MDNode*>>& attached, Bytes& bytes) {
        bytes.number(attached.size());
        for (const auto& [kind, node] : attached) {
            bytes.word(kind < kinds.size() ? kinds[kind] : "");
            bytes.digest(metadata(node));
        }
    }

    // Two structures of the same layout get the same digest, as a structure's name is not taken.
    // The recursion over contained types ends because LLVM pointers are opaque and do not lead
    // back to a type.
    Digest type(const llvm::Type* type) {
        if (const auto found = types.find(type); found != types.end()) return found->second;
        Bytes bytes;
        bytes.number(type->getTypeID());
        if (const auto* integer = llvm::dyn_cast<llvm::IntegerType>(type)) bytes.number(integer->getBitWidth());
        if (const auto* function = llvm::dyn_cast<llvm::FunctionType>(type)) bytes.number(function->isVarArg());
        if (const auto* pointer = llvm::dyn_cast<llvm::PointerType>(type)) bytes.number(pointer->getAddressSpace());
        if (const auto* array = llvm::dyn_cast<llvm::ArrayType>(type)) bytes.number(array->getNumElements());
        if (const auto* vector = llvm::dyn_cast<llvm::VectorType>(type))
            bytes.number(vector->getElementCount().getKnownMinValue());
        if (const auto* structure = llvm::dyn_cast<llvm::StructType>(type)) {
            bytes.number(structure->isPacked());
            bytes.number(structure->isOpaque());
        }
        if (const auto* target = llvm::dyn_cast<llvm::TargetExtType>(type)) {
            bytes.word(target->getName());
            for (unsigned parameter : target->int_params()) bytes.number(parameter);
        }
        bytes.number(type->getNumContainedTypes());
        for (const llvm::Type* contained : type->subtypes()) bytes.digest(this->type(contained));
        // The entry is made after the contained types are done. Those calls add to the table as
        // well, so a reference taken into it earlier could dangle.
        return types[type] = bytes.finish();
    }

    Digest attribute_set(llvm::AttributeSet set) {
        Bytes bytes;
        for (const llvm::Attribute& attribute : set) {
            // A type attribute is digested by its type and not as text, since the text would bring
            // in the name of a structure.
            if (attribute.isTypeAttribute()) {
                bytes.number(attribute.getKindAsEnum());
                bytes.digest(attribute.getValueAsType() ? type(attribute.getValueAsType()) : Digest::zero());
            } else {
                bytes.word(attribute.getAsString());
            }
        }
        return bytes.finish();
    }

    // LLVM keeps one copy of equal attribute lists, so the raw pointer serves as the key. The
    // index tells the function, its result and its parameters apart.
    Digest attributes(llvm::AttributeList list) {
        if (const auto found = attribute_lists.find(list.getRawPointer()); found != attribute_lists.end())
            return found->second;
        Bytes bytes;
        for (unsigned index : list.indexes()) {
            bytes.number(index);
            bytes.digest(attribute_set(list.getAttributes(index)));
        }
        return attribute_lists[list.getRawPointer()] = bytes.finish();
    }

    // Private constants of plain data stand for their content, so that the
    // numbers their names take in the module do not count.
    static bool plain_data(const llvm::GlobalValue& value) {
        // The conditions together let the name go: no other module can refer to a private name,
        // the address is declared not to matter, and plain constant data holds no references to
        // other values. A table of function addresses is not plain data and keeps its name.
        const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value);
        return variable && variable->hasPrivateLinkage() && variable->isConstant() &&
               variable->hasGlobalUnnamedAddr() && variable->hasInitializer() &&
               llvm::isa<llvm::ConstantData>(variable->getInitializer());
    }

public:
    // Metadata (`in_metadata`) takes only the signature of the values it
    // refers to, so that no walk of metadata starts inside another.
    Digest constant(const llvm::Constant* value, bool in_metadata = false) {
        // A global inside a constant is digested by signature in metadata and by declaration
        // elsewhere, so one constant can have two digests and needs two tables.
        llvm::DenseMap<const llvm::Constant*, Digest>& known = in_metadata ? metadata_constants : constants;
        if (const auto found = known.find(value); found != known.end()) return found->second;
        Bytes bytes;
        bytes.number(value->getValueID());
        bytes.digest(type(value->getType()));
        if (const auto* global = llvm::dyn_cast<llvm::GlobalValue>(value)) {
            if (plain_data(*global)) {
                const auto* variable = llvm::cast<llvm::GlobalVariable>(global);
                // The variable's own name does not count, so .str.3 and .str.7 of the same type,
                // text and alignment give the same digest.
                bytes.digest(constant(variable->getInitializer(), in_metadata));
                bytes.number(alignment(variable->getAlign()));
            } else {
                bytes.digest(in_metadata ? signature(*global) : declaration(*global));
            }
        } else if (const auto* integer = llvm::dyn_cast<llvm::ConstantInt>(value)) {
            bytes.wide(integer->getValue());
        } else if (const auto* real = llvm::dyn_cast<llvm::ConstantFP>(value)) {
            // The bit pattern tells 0.0 from -0.0 and keeps the payload of a NaN.
            bytes.wide(real->getValueAPF().bitcastToAPInt());
        } else if (const auto* data = llvm::dyn_cast<llvm::ConstantDataSequential>(value)) {
            bytes.word(data->getRawDataValues());
        } else if (llvm::isa<llvm::ConstantAggregate>(value)) {
            operands(*value, bytes, in_metadata);
        } else if (const auto* expression = llvm::dyn_cast<llvm::ConstantExpr>(value)) {
            bytes.number(expression->getOpcode());
            bytes.number(expression->getRawSubclassOptionalData());
            if (const auto* address = llvm::dyn_cast<llvm::GEPOperator>(expression)) {
                bytes.digest(type(address->getSourceElementType()));
                bytes.number(address->getNoWrapFlags().getRaw());
                const std::optional<llvm::ConstantRange> range = address->getInRange();
                bytes.number(range.has_value());
                if (range) {
                    bytes.wide(range->getLower());
                    bytes.wide(range->getUpper());
                }
            }
            // A mask element can be -1 for a lane without a value; widened with its sign it stays
            // apart from the real indices.
            if (expression->getOpcode() == llvm::Instruction::ShuffleVector)
                for (int element : expression->getShuffleMask()) bytes.number(uint64_t(int64_t(element)));
            operands(*value, bytes, in_metadata);
        } else if (!llvm::isa<llvm::ConstantPointerNull, llvm::ConstantAggregateZero, llvm::UndefValue,
                              llvm::ConstantTokenNone, llvm::ConstantTargetNone>(value)) {
            // The kinds named in the condition say everything through their kind and type, written
            // above. Any other constant that no branch takes, such as a block's address, empties
            // the digest.
            bytes.leave_out();
        }
        return known[value] = bytes.finish();
    }

private:
    void operands(const llvm::Constant& value, Bytes& bytes, bool in_metadata) {
        bytes.number(value.getNumOperands());
        for (const llvm::Use& operand : value.operands())
            bytes.digest(constant(llvm::cast<llvm::Constant>(operand), in_metadata));
    }

    // A node's digest covers its kind, its fields and the digests of what it
    // refers to. Nodes that refer to one another (a type and its members, a
    // loop and its own identifier) are digested together, laid out from the
    // one whose own content comes first; each stands for that layout and its
    // place in it.
    Digest metadata(const llvm::Metadata* value) {
        // Empty digests are kept as well, so a node that cannot be covered is not tried again.
        if (const auto found = nodes.find(value); found != nodes.end()) return found->second;
        if (const auto* node = llvm::dyn_cast<llvm::MDNode>(value)) {
            // Mostly every node it refers to has its digest already.
            if (llvm::all_of(node->operands(), [&](const llvm::MDOperand& operand) {
                    const auto* next = llvm::dyn_cast_or_null<llvm::MDNode>(operand.get());
                    return !next || (next != node && nodes.contains(next));
                }))
                return nodes[value] = own_content(*node, no_group);
            // Some operand has no digest yet, or the node refers to itself. digest_graph gives a
            // digest to each node reachable from here that lacks one, this node included.
            digest_graph(*node);
            return nodes[value];
        }
        // Strings and constants end up here. A function's local value means nothing without that
        // function's numbering, so it is left out; record_location and local_operand deal with it
        // before they turn to this method.
        Bytes bytes;
        bytes.number(value->getMetadataID());
        if (const auto* text = llvm::dyn_cast<llvm::MDString>(value))
            bytes.word(text->getString());
        else if (const auto* constant_value = llvm::dyn_cast<llvm::ConstantAsMetadata>(value))
            bytes.digest(constant(constant_value->getValue(), true));
        else
            bytes.leave_out();
        return nodes[value] = bytes.finish();
    }

    // Digests the nodes reachable from the root that have none yet, one
    // strongly connected group at a time, each after those it refers to
    // (Tarjan's order, without recursion).
    void digest_graph(const llvm::MDNode& root) {
        // The stack and the path are empty again after each walk and need no clearing. These
        // members can be shared because no walk starts inside another: digest_group finds the
        // nodes outside its group in the table, and constants in metadata take globals by
        // signature.
        found_at.clear();
        lowest.clear();
        open.clear();
        auto discover = [&](const llvm::MDNode* node) {
            const unsigned at = unsigned(found_at.size());
            found_at[node] = lowest[node] = at;
            open.insert(node);
            stack.push_back(node);
            path.push_back({node, 0});
        };
        discover(&root);
        while (!path.empty()) {
            // Copied out of the path first, as discover can move the path's elements when it
            // grows.
            const llvm::MDNode* node = path.back().node;
            if (path.back().operand < node->getNumOperands()) {
                const auto* next = llvm::dyn_cast_or_null<llvm::MDNode>(node->getOperand(path.back().operand++).get());
                if (!next || nodes.contains(next)) continue;
                if (!found_at.contains(next))
                    discover(next);
                else if (open.contains(next))
                    lowest[node] = std::min(lowest[node], found_at[next]);
                continue;
            }
            path.pop_back();
            if (!path.empty()) lowest[path.back().node] = std::min(lowest[path.back().node], lowest[node]);
            // A node that reaches nothing older than itself closes its group. With a type A (0)
            // and its member B (1) that refers back to A, the lowest of B falls to 0 and B stays
            // open; A keeps 0, closes the group and takes both off the stack.
            if (lowest[node] != found_at[node]) continue;
            std::vector<const llvm::MDNode*> group;
            do {
                group.push_back(stack.back());
                open.erase(stack.back());
                stack.pop_back();
            } while (group.back() != node);
            digest_group(group);
        }
    }

    // Each member is first digested with the references inside the group just marked, since their
    // digests do not exist yet. The members are then laid out in one order, and the digest of the
    // whole layout together with a member's place becomes its digest. Nodes outside the group that
    // it refers to must have their digests already.
    void digest_group(const std::vector<const llvm::MDNode*>& group) {
        const llvm::MDNode& first = *group.front();
        if (group.size() == 1 &&
            llvm::none_of(first.operands(), [&](const llvm::MDOperand& operand) { return operand.get() == &first; })) {
            nodes[&first] = own_content(first, no_group);
            return;
        }
        llvm::DenseMap<const llvm::MDNode*, unsigned> place; // in the layout, from 1; 0 while not laid out
        for (const llvm::MDNode* node : group) place[node] = 0;
        llvm::DenseMap<const llvm::MDNode*, Digest> own;
        const llvm::MDNode* start = nullptr;
        for (const llvm::MDNode* node : group) {
            const Digest content = own_content(*node, place);
            // Each member's digest covers the whole group, so one member that cannot be covered
            // empties them all.
            if (content.empty()) {
                for (const llvm::MDNode* member : group) nodes[member] = {};
                return;
            }
            // The start is chosen by content, not by address or number of discovery. Among equal
            // contents the first in the group is kept.
            if (!start || content < own[start]) start = node;
            own[node] = content;
        }
        std::vector<const llvm::MDNode*> layout = {start};
        place[start] = 1;
        // The layout grows while it is read, hence the index. Following the operands reaches every
        // member, since in a strongly connected group each one leads to all others.
        for (size_t at = 0; at < layout.size(); ++at)
            for (const llvm::MDOperand& operand : layout[at]->operands())
                if (const auto member = place.find(llvm::dyn_cast_or_null<llvm::MDNode>(operand.get()));
                    member != place.end() && member->second == 0) {
                    layout.push_back(member->first);
                    member->second = unsigned(layout.size());
                }
        Bytes whole;
        // For A and B that refer to each other, with A first, this gives A's content, 2, B's
        // content, 1. The numbers restore the references that own_content just marked.
        for (const llvm::MDNode* node : layout) {
            whole.digest(own[node]);
            for (const llvm::MDOperand& operand : node->operands())
                if (const auto member = place.find(llvm::dyn_cast_or_null<llvm::MDNode>(operand.get()));
                    member != place.end())
                    whole.number(member->second);
        }
        const Digest layout_digest = whole.finish();
        for (const llvm::MDNode* node : layout) {
            Bytes bytes;
            bytes.digest(layout_digest);
            bytes.number(place[node]);
            nodes[node] = bytes.finish();
        }
    }

    // What a node holds; the nodes of its own group (`group`) are only marked.
    Digest own_content(const llvm::MDNode& node, const llvm::DenseMap<const llvm::MDNode*, unsigned>& group) {
        // The numbers 0, 1 and 2 ahead of the operands mean null, inside the group and digested.
        // An operand marked 1 adds nothing more, so this content does not depend on digests still
        // to be made.
        Bytes bytes;
        bytes.number(node.getMetadataID());
        bytes.number(node.isDistinct());
        if (fields(node, bytes)) return bytes.finish();
        bytes.number(node.getNumOperands());
        for (const llvm::MDOperand& operand : node.operands()) {
            const auto* member = llvm::dyn_cast_or_null<llvm::MDNode>(operand.get());
            if (!operand) {
                bytes.number(0);
            } else if (member && group.contains(member)) {
                bytes.number(1);
            } else {
                bytes.number(2);
                bytes.digest(metadata(operand));
            }
        }
        return bytes.finish();
    }

    // A node's fields beside its operands; true when they cover the node whole.
    bool fields(const llvm::MDNode& node, Bytes& bytes) {
        if (llvm::isa<llvm::MDTuple>(node)) return false;
        if (const auto* location = llvm::dyn_cast<llvm::DILocation>(&node)) {
            for (uint64_t field :
                 {uint64_t(location->getLine()), uint64_t(location->getColumn()), uint64_t(location->isImplicitCode()),
                  location->getAtomGroup(), uint64_t(location->getAtomRank())})
                bytes.number(field);
            // The scope and the place of inlining are operands of the node and follow in
            // own_content.
            return false;
        }
        if (const auto* expression = llvm::dyn_cast<llvm::DIExpression>(&node)) {
            bytes.number(expression->getNumElements());
            for (uint64_t element : expression->getElements()) bytes.number(element);
            return false;
        }
        // A source file's checksum is left out, as the part cache leaves it
        // out of a part's bitcode: an edit elsewhere in the file keeps it.
        if (const auto* file = llvm::dyn_cast<llvm::DIFile>(&node)) {
            for (const llvm::MDString* text : {file->getRawFilename(), file->getRawDirectory(), file->getRawSource()}) {
                bytes.number(text != nullptr);
                bytes.word(text ? text->getString() : "");
            }
            const auto checksum = file->getRawChecksum();
            bytes.number(checksum ? unsigned(checksum->Kind) + 1 : 0);
            return true;
        }
        // Any other node as its text shows every field; the nodes it refers
        // to show as their addresses, which are masked.
        std::string text;
        llvm::raw_string_ostream out(text);
        node.print(out);
        std::string masked;
        masked.reserve(text.size());
        // The text between the signs around an address is skipped, so <0x5f3a> becomes <>: the
        // index is set just before the closing sign, which the next round adds. Addresses change
        // from run to run, and the nodes behind them are covered by their digests in own_content.
        for (size_t at = 0; at < text.size(); ++at) {
            masked += text[at];
            if (text.compare(at, 3, "<0x") != 0) continue;
            const size_t end = text.find('>', at);
            if (end == std::string::npos) break;
            at = end - 1;
        }
        bytes.word(masked);
        return false;
    }

    // Lays down the body in its own order with each local value as a number, so the names of
    // arguments, blocks and instructions do not count.
    void function_body(const llvm::Function& function, Bytes& bytes) {
        // The three go in by position, with zero digests for those that are absent, so that prefix
        // data cannot pass for prologue data.
        for (const llvm::Constant* extra : {function.hasPersonalityFn() ? function.getPersonalityFn() : nullptr,
                                            function.hasPrefixData() ? function.getPrefixData() : nullptr,
                                            function.hasPrologueData() ? function.getPrologueData() : nullptr})
            bytes.digest(extra ? constant(extra) : Digest::zero());
        // Kept from one function to the next, as their tables are.
        locals.clear();
        distinct.clear();
        bytes.reserve(function.getInstructionCount() * 96);
        // The size is read before the new entry is made, so numbers run from 0. All of them are
        // given before the body is digested, since branches and phi nodes can refer ahead. With
        // two arguments, the first block is 2 and its first instruction 3.
        for (const llvm::Argument& argument : function.args()) locals[&argument] = unsigned(locals.size());
        for (const llvm::BasicBlock& block : function) {
            locals[&block] = unsigned(locals.size());
            for (const llvm::Instruction& instruction : block) locals[&instruction] = unsigned(locals.size());
        }
        for (const llvm::BasicBlock& block : function) {
            // The length tells where the block ends, so the same instructions divided otherwise
            // into blocks give another digest.
            bytes.number(block.size());
            for (const llvm::Instruction& instruction : block) {
                bytes.number(llvm::range_size(instruction.getDbgRecordRange()));
                for (const llvm::DbgRecord& record : instruction.getDbgRecordRange()) debug_record(record, bytes);
                bytes.number(instruction.getOpcode());
                bytes.digest(type(instruction.getType()));
                bytes.number(instruction.getRawSubclassOptionalData());
                special_state(instruction, bytes);
                bytes.number(instruction.getNumOperands());
                for (const llvm::Use& operand : instruction.operands()) local_operand(operand.get(), bytes);
                // A phi's incoming blocks are not among its operands and have to be added.
                if (const auto* phi = llvm::dyn_cast<llvm::PHINode>(&instruction))
                    for (const llvm::BasicBlock* incoming : phi->blocks()) bytes.number(locals.lookup(incoming));
                if (!instruction.hasMetadata()) {
                    bytes.number(0);
                    continue;
                }
                llvm::SmallVector<std::pair<unsigned, llvm::MDNode*>, 4> attached;
                instruction.getAllMetadata(attached);
                attachments(attached, bytes);
                // Which instructions share a distinct node (one loop's branches).
                for (const auto& attachment : attached)
                    if (attachment.second->isDistinct())
                        bytes.number(distinct.try_emplace(attachment.second, unsigned(distinct.size())).first->second);
            }
        }
    }

    // A variable's or label's record before an instruction.
    void debug_record(const llvm::DbgRecord& record, Bytes& bytes) {
        bytes.number(record.getRecordKind());
        bytes.digest(record.getDebugLoc() ? metadata(record.getDebugLoc().get()) : Digest::zero());
        if (const auto* label = llvm::dyn_cast<llvm::DbgLabelRecord>(&record)) {
            bytes.digest(metadata(label->getRawLabel()));
            return;
        }
        const auto& variable = llvm::cast<llvm::DbgVariableRecord>(record);
        bytes.number(unsigned(variable.getType()));
        record_location(variable.getRawLocation(), bytes);
        bytes.digest(metadata(variable.getRawVariable()));
        bytes.digest(metadata(variable.getRawExpression()));
        if (!variable.isDbgAssign()) return;
        record_location(variable.getRawAddress(), bytes);
        bytes.digest(metadata(variable.getRawAddressExpression()));
        // The instruction the record stands for shares its distinct identifier.
        const auto* identifier = llvm::cast<llvm::MDNode>(variable.getRawAssignID());
        // The table is shared with the attachments of instructions, so a record and the store it
        // belongs to show the same number, whichever is met first. The identifier has no content
        // that could tell it from another.
        bytes.number(distinct.try_emplace(identifier, unsigned(distinct.size())).first->second);
    }

    // The first number tells the form: 0 none, 1 a local value by its number, 2 a list, digested
    // entry by entry, 3 other metadata such as a constant. A local value that is not in this
    // function's table empties the digest.
    void record_location(const llvm::Metadata* location, Bytes& bytes) {
        if (const auto* local = llvm::dyn_cast_or_null<llvm::LocalAsMetadata>(location)) {
            const auto found = locals.find(local->getValue());
            if (found == locals.end()) bytes.leave_out();
            bytes.number(1);
            bytes.number(found == locals.end() ? 0 : found->second);
        } else if (const auto* list = llvm::dyn_cast_or_null<llvm::DIArgList>(location)) {
            bytes.number(2);
            bytes.number(list->getArgs().size());
            for (const llvm::ValueAsMetadata* argument : list->getArgs()) record_location(argument, bytes);
        } else if (location) {
            bytes.number(3);
            bytes.digest(metadata(location));
        } else {
            bytes.number(0);
        }
    }

    // The table is asked first, which settles arguments, blocks and instructions. The leading
    // number keeps the forms apart, so local number 5 cannot be taken for something else.
    // Constants include the globals and functions used, which count by declaration, or by content
    // for plain data.
    void local_operand(const llvm::Value* value, Bytes& bytes) {
        if (const auto found = locals.find(value); found != locals.end()) {
            bytes.number(1);
            bytes.number(found->second);
        } else if (const auto* constant_value = llvm::dyn_cast<llvm::Constant>(value)) {
            bytes.number(2);
            bytes.digest(constant(constant_value));
        } else if (const auto* wrapped = llvm::dyn_cast<llvm::MetadataAsValue>(value)) {
            bytes.number(3);
            if (const auto* local = llvm::dyn_cast<llvm::LocalAsMetadata>(wrapped->getMetadata())) {
                const auto found = locals.find(local->getValue());
                if (found == locals.end()) bytes.leave_out();
                bytes.number(found == locals.end() ? 0 : found->second);
            } else {
                bytes.digest(metadata(wrapped->getMetadata()));
            }
        } else if (const auto* assembly = llvm::dyn_cast<llvm::InlineAsm>(value)) {
            bytes.number(4);
            bytes.word(assembly->getAsmString());
            bytes.word(assembly->getConstraintString());
            bytes.number(assembly->hasSideEffects());
            bytes.number(assembly->isAlignStack());
            bytes.number(assembly->getDialect());
            bytes.number(assembly->canThrow());
            bytes.digest(type(assembly->getFunctionType()));
        } else {
            bytes.leave_out();
        }
    }

    // What an instruction holds beside its opcode, type, flags and operands.
    void special_state(const llvm::Instruction& instruction, Bytes& bytes) {
        // Volatility, alignment, ordering and scope go in as four numbers for each kind of memory
        // access. An instruction that no branch below matches adds nothing, so a kind with state
        // beyond its operands needs a branch of its own here.
        auto memory = [&](bool is_volatile, llvm::Align align, llvm::AtomicOrdering ordering,
                          llvm::SyncScope::ID scope) {
            for (uint64_t property : {uint64_t(is_volatile), align.value(), uint64_t(ordering), uint64_t(scope)})
                bytes.number(property);
        };
        if (const auto* alloca = llvm::dyn_cast<llvm::AllocaInst>(&instruction)) {
            bytes.digest(type(alloca->getAllocatedType()));
            for (uint64_t property :
                 {uint64_t(alloca->isUsedWithInAlloca()), uint64_t(alloca->isSwiftError()), alloca->getAlign().value()})
                bytes.number(property);
        } else if (const auto* load = llvm::dyn_cast<llvm::LoadInst>(&instruction)) {
            memory(load->isVolatile(), load->getAlign(), load->getOrdering(), load->getSyncScopeID());
        } else if (const auto* store = llvm::dyn_cast<llvm::StoreInst>(&instruction)) {
            memory(store->isVolatile(), store->getAlign(), store->getOrdering(), store->getSyncScopeID());
        } else if (const auto* fence = llvm::dyn_cast<llvm::FenceInst>(&instruction)) {
            memory(false, llvm::Align(), fence->getOrdering(), fence->getSyncScopeID());
        } else if (const auto* exchange = llvm::dyn_cast<llvm::AtomicCmpXchgInst>(&instruction)) {
            memory(exchange->isVolatile(), exchange->getAlign(), exchange->getSuccessOrdering(),
                   exchange->getSyncScopeID());
            bytes.number(exchange->isWeak());
            bytes.number(uint64_t(exchange->getFailureOrdering()));
        } else if (const auto* update = llvm::dyn_cast<llvm::AtomicRMWInst>(&instruction)) {
            memory(update->isVolatile(), update->getAlign(), update->getOrdering(), update->getSyncScopeID());
            bytes.number(update->getOperation());
        } else if (const auto* compare = llvm::dyn_cast<llvm::CmpInst>(&instruction)) {
            bytes.number(compare->getPredicate());
            if (const auto* integer = llvm::dyn_cast<llvm::ICmpInst>(compare)) bytes.number(integer->hasSameSign());
        } else if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
            bytes.number(call->getCallingConv());
            bytes.digest(attributes(call->getAttributes()));
            bytes.digest(type(call->getFunctionType()));
            // Bundle inputs are among the call's operands already; the tag and the count tell
            // which of them belong to which bundle.
            bytes.number(call->getNumOperandBundles());
            for (unsigned at = 0; at < call->getNumOperandBundles(); ++at) {
                const llvm::OperandBundleUse bundle = call->getOperandBundleAt(at);
                bytes.word(bundle.getTagName());
                bytes.number(bundle.Inputs.size());
            }
            if (const auto* plain = llvm::dyn_cast<llvm::CallInst>(call)) bytes.number(plain->getTailCallKind());
            if (const auto* jump = llvm::dyn_cast<llvm::CallBrInst>(call)) bytes.number(jump->getNumIndirectDests());
        } else if (const auto* insert = llvm::dyn_cast<llvm::InsertValueInst>(&instruction)) {
            // The indices are plain numbers in the instruction, not operands.
            for (unsigned index : insert->indices()) bytes.number(index);
        } else if (const auto* extract = llvm::dyn_cast<llvm::ExtractValueInst>(&instruction)) {
            for (unsigned index : extract->indices()) bytes.number(index);
        } else if (const auto* shuffle = llvm::dyn_cast<llvm::ShuffleVectorInst>(&instruction)) {
            for (int element : shuffle->getShuffleMask()) bytes.number(uint64_t(int64_t(element)));
        } else if (const auto* address = llvm::dyn_cast<llvm::GetElementPtrInst>(&instruction)) {
            // An opaque pointer does not tell what it points to, so the type that scales the
            // indices is added.
            bytes.digest(type(address->getSourceElementType()));
            bytes.number(address->getNoWrapFlags().getRaw());
        } else if (const auto* landing = llvm::dyn_cast<llvm::LandingPadInst>(&instruction)) {
            bytes.number(landing->isCleanup());
        }
    }

    const llvm::Module& module;
    llvm::SmallVector<llvm::StringRef, 64> kinds;
    llvm::DenseMap<const llvm::Type*, Digest> types;
    llvm::DenseMap<const llvm::Constant*, Digest> constants, metadata_constants;
    llvm::DenseMap<const llvm::Metadata*, Digest> nodes;
    // Stays empty; it is passed to own_content for a node digested alone, so that no operand is
    // marked as a group member.
    const llvm::DenseMap<const llvm::MDNode*, unsigned> no_group;
    // The walk of digest_graph, kept from one to the next.
    struct Visit {
        const llvm::MDNode* node;
        unsigned operand;
    };
    llvm::DenseMap<const llvm::MDNode*, unsigned> found_at, lowest;
    llvm::DenseSet<const llvm::MDNode*> open;
    std::vector<const llvm::MDNode*> stack;
    std::vector<Visit> path;
    llvm::DenseMap<const llvm::GlobalValue*, Digest> declarations;
    llvm::DenseMap<void*, Digest> attribute_lists;
    llvm::DenseMap<const llvm::Value*, unsigned> locals;    // of the function being digested, numbered
    llvm::DenseMap<const llvm::MDNode*, unsigned> distinct; // its distinct attachments, by first use
    std::optional<SharingWalk> named_walk;
    std::vector<const llvm::MDNode*> pending; // of a sharing walk
};

IrDigest::IrDigest(const llvm::Module& module) : digests(std::make_unique<Digests>(module)) {}

// The copy takes over the digests known so far and then goes its own way. Both refer to the same
// module, which has to outlive them.
IrDigest::IrDigest(const IrDigest& other) : digests(std::make_unique<Digests>(*other.digests)) {}

// Defined here, where Digests is complete, as the unique pointer's destructor needs.
IrDigest::~IrDigest() = default;

std::string IrDigest::module_frame() { return digests->module_frame().text(); }

std::string IrDigest::declaration(const llvm::GlobalValue& value) { return digests->declaration(value).text(); }

std::string IrDigest::definition(const llvm::GlobalValue& value) { return digests->definition(value).text(); }

std::string IrDigest::constant(const llvm::Constant& value) { return digests->constant(&value).text(); }

std::string IrDigest::sharing(const std::vector<const llvm::GlobalValue*>& values) {
    return digests->sharing(values).text();
}

} // namespace ZOQ::Compiler
