#include "native/unit_patch.h"

#include "native/cache_store.h"
#include "native/part_cache.h"

#include <llvm/ADT/SmallString.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/AutoUpgrade.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Module.h>
#include <llvm/Linker/Linker.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <map>
#include <set>

namespace ZOQ::Compiler {

namespace {

// A top-level piece of a unit text: from the end of the previous one through
// the line break after a `;` or `}` at the top level.
struct Item {
    std::string_view text;
    size_t line = 0;         // its first line in the text
    bool definition = false; // ends with a closing brace
    bool patchable = true; // a definition that holds at namespace level no template, inline definition or declaration,
                           // and no preprocessor line but line directives
    // Left out of a patch while unchanged: a patchable definition of external
    // linkage, or an inline definition that is always emitted (so that the
    // unit defines it). Any other definition is kept whole.
    bool omissible = true;
    bool inline_definition = false; // holds one at namespace level
    std::string heads;              // what it holds at namespace level: all of it but the bodies of its braces
};

bool identifier_char(char c) { return llvm::isAlnum(c) || c == '_'; }

std::string_view trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// What a definition's head says of where the definition stands.
struct HeadWords {
    // It may stand in several units, each its own: the patch could not replace the unit's.
    bool inline_definition = false;
    // Only as an inline function that is emitted wherever it is defined.
    bool retained_inline = false;
    bool internal = false; // of internal linkage, which a patch cannot refer to in the unit
};

HeadWords head_words(std::string_view head) {
    const bool used = head.find("__attribute__((used") != std::string_view::npos ||
                      head.find("[[gnu::used]]") != std::string_view::npos;
    std::string_view before_brace = head.substr(0, head.rfind('{'));
    while (!before_brace.empty() && llvm::isSpace(before_brace.back())) before_brace.remove_suffix(1);
    bool inline_word = false, other_inline = false, internal = before_brace == "namespace";
    for (size_t at = 0; at < head.size();) {
        size_t end = at;
        while (end < head.size() && identifier_char(head[end])) ++end;
        const std::string_view word = head.substr(at, end - at);
        inline_word |= word == "inline";
        other_inline |= word == "template" || word == "constexpr" || word == "consteval";
        internal |= word == "static";
        at = end == at ? at + 1 : end;
    }
    return {inline_word || other_inline, inline_word && used && !other_inline, internal};
}

class ItemScanner {
public:
    explicit ItemScanner(std::string_view text) : text(text) {}

    std::optional<std::vector<Item>> items() {
        while (at < text.size()) {
            if (line_start() && !preprocessor_line()) return std::nullopt;
            if (at < text.size() && !code_char()) return std::nullopt;
        }
        if (!braces.empty() || parentheses != 0) return std::nullopt;
        if (start < text.size()) close_item(text.size());
        return std::move(result);
    }

private:
    bool line_start() const { return at == 0 || text[at - 1] == '\n'; }

    // Skips a preprocessor line; false when it runs past the text's end.
    bool preprocessor_line() {
        size_t first = at;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
        if (first >= text.size() || text[first] != '#') return true;
        const size_t end = text.find('\n', first);
        if (end == std::string_view::npos) return false;
        if (inner == 0 && !text.substr(first).starts_with("#line ")) current.patchable = current.omissible = false;
        at = end;
        return true;
    }

    // Past a literal or comment starting at `at`; false when it does not end.
    bool skip_to(std::string_view end, bool escapes) {
        for (size_t i = at; i < text.size(); ++i) {
            if (escapes && text[i] == '\\') {
                ++i;
                continue;
            }
            if (text.substr(i).starts_with(end)) {
                lines += size_t(std::count(text.begin() + at, text.begin() + i, '\n'));
                at = i + end.size();
                return true;
            }
        }
        return false;
    }

    bool code_char() {
        const char c = text[at];
        const char before = at > 0 ? text[at - 1] : '\0';
        const size_t from = at;
        if (c == '"' && before == 'R' && (at < 2 || !identifier_char(text[at - 2]))) {
            const size_t open = text.find('(', at);
            if (open == std::string_view::npos) return false;
            const std::string end = ")" + std::string(text.substr(at + 1, open - at - 1)) + "\"";
            at = open + 1;
            return skip_to(end, false) && head_span(from);
        }
        if (c == '"' || (c == '\'' && !llvm::isDigit(before))) {
            ++at;
            return skip_to(std::string_view(&text[from], 1), true) && head_span(from);
        }
        if (c == '/' && at + 1 < text.size() && (text[at + 1] == '/' || text[at + 1] == '*')) {
            if (text[at + 1] == '/') {
                at = std::min(text.find('\n', at), text.size());
                return true;
            }
            at += 2;
            return skip_to("*/", false);
        }
        ++at;
        switch (c) {
        case '{':
            open_brace();
            break;
        case '}':
            if (braces.empty()) return false;
            if (!braces.back()) --inner;
            braces.pop_back();
            head(c);
            if (inner == 0) statement.clear();
            last = c;
            break;
        case '(':
        case '[':
            ++parentheses, head(c), last = c;
            break;
        case ')':
        case ']':
            --parentheses, head(c), last = c;
            break;
        case ';':
            head(c);
            if (inner == 0) end_statement();
            last = c;
            break;
        case '\n':
            ++lines;
            head(c);
            if (braces.empty() && parentheses == 0 && (last == ';' || last == '}')) close_item(at);
            break;
        default:
            head(c);
            if (!llvm::isSpace(c)) last = c;
        }
        return true;
    }

    void open_brace() {
        head('{');
        if (inner == 0) {
            const std::string_view opened = trimmed(statement);
            const HeadWords words = head_words(opened);
            if (words.inline_definition) current.patchable = false, current.inline_definition = true;
            if ((words.inline_definition && !words.retained_inline) || words.internal) current.omissible = false;
            const bool level = opened.starts_with("namespace") || opened.starts_with("extern");
            braces.push_back(level);
            if (!level) ++inner;
            statement.clear();
        } else {
            braces.push_back(false);
            ++inner;
        }
        last = '{';
    }

    // A declaration beside definitions would be lost with them.
    void end_statement() {
        current.patchable = current.omissible = false;
        statement.clear();
    }

    // Text at namespace level goes to the item's heads.
    void head(char c) {
        if (inner != 0) return;
        current.heads += c;
        statement += c;
    }
    bool head_span(size_t from) {
        last = text[from];
        if (inner != 0) return true;
        current.heads += text.substr(from, at - from);
        statement += text.substr(from, at - from);
        return true;
    }

    void close_item(size_t end) {
        current.text = text.substr(start, end - start);
        current.line = start_line;
        current.definition = last == '}';
        result.push_back(std::move(current));
        current = {};
        start = end;
        start_line = lines;
        last = '\0';
    }

    std::string_view text;
    size_t at = 0, start = 0, lines = 0, start_line = 0;
    std::vector<bool> braces; // open braces, each whether it is at namespace level
    int inner = 0;            // open braces that are not
    int parentheses = 0;
    char last = '\0'; // the last character that could end an item
    std::string statement;
    Item current;
    std::vector<Item> result;
};

// The text without its line directives: where it stands, not what it holds.
std::string without_line_directives(std::string_view text) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string_view line = text.substr(at, end - at);
        if (!trimmed(line).starts_with("#line ")) kept += line;
        at = end;
    }
    return kept;
}

std::string line_breaks(std::string_view text) {
    return std::string(size_t(std::count(text.begin(), text.end(), '\n')), '\n');
}

} // namespace

std::optional<std::string> unit_patch_text(std::string_view old_text, std::string_view new_text, bool lines_recorded) {
    const std::optional<std::vector<Item>> old_items = ItemScanner(old_text).items();
    const std::optional<std::vector<Item>> new_items = ItemScanner(new_text).items();
    if (!old_items || !new_items || old_items->size() != new_items->size()) return std::nullopt;
    std::string patch;
    size_t changed = 0, definitions = 0;
    for (size_t at = 0; at < new_items->size(); ++at) {
        const Item& before = (*old_items)[at];
        const Item& item = (*new_items)[at];
        if (item.definition) definitions += item.text.size();
        const bool same = before.text == item.text;
        const bool moved = same || without_line_directives(before.text) == without_line_directives(item.text);
        if ((same && before.line == item.line) || (moved && !lines_recorded)) {
            patch += item.definition && item.omissible ? line_breaks(item.text) : std::string(item.text);
            continue;
        }
        // Moved, it is compiled whole in its new lines, unless it holds an
        // inline definition, which could not replace the unit's. Changed, it
        // must be a definition the patch replaces.
        if (moved ? item.inline_definition
                  : !before.definition || !item.definition || !before.patchable || !item.patchable || !item.omissible ||
                        before.heads != item.heads)
            return std::nullopt;
        patch += item.text;
        changed += item.text.size();
    }
    if (changed == 0 || 10 * (definitions - changed) < definitions) return std::nullopt;
    return patch;
}

namespace {

bool strong(const llvm::GlobalValue& value) {
    return !value.isDeclaration() && !value.hasLocalLinkage() && !value.isDiscardableIfUnused() &&
           !value.hasAppendingLinkage();
}

// A local static of one of the named functions, or of a lambda in one.
bool local_static_of(llvm::StringRef name, const std::set<std::string>& functions) {
    if (!name.consume_front("_ZGVZ") && !name.consume_front("_ZZ")) return false;
    while (name.consume_front("Z")) {}
    return std::any_of(functions.begin(), functions.end(), [&](const std::string& function) {
        return name.starts_with(llvm::StringRef(function).drop_front(2));
    });
}

// What the patch may hold beside its functions: constants without identity,
// variables shared by name with the unit, and the local statics of the
// functions it replaces; no initialisers of its own and no inline assembly.
Result<void> check_patch(const llvm::Module& patch, const std::set<std::string>& replaced) {
    if (!patch.getModuleInlineAsm().empty()) return fail("the patch holds inline assembly");
    for (const llvm::GlobalVariable& variable : patch.globals()) {
        if (variable.isDeclaration() || variable.getName() == "llvm.used" || variable.getName() == "llvm.compiler.used")
            continue;
        if (variable.hasAppendingLinkage()) return fail("the patch holds " + variable.getName().str());
        if (variable.hasLocalLinkage() ? (variable.isConstant() && variable.hasAtLeastLocalUnnamedAddr()) ||
                                             local_static_of(variable.getName(), replaced)
                                       : !strong(variable))
            continue;
        return fail("the patch defines the variable " + variable.getName().str());
    }
    if (!patch.aliases().empty() || !patch.ifuncs().empty()) return fail("the patch defines aliases");
    return {};
}

// The value a list entry is about: an initialiser's key, an annotation's
// value; none for an initialiser without key.
const llvm::GlobalValue* entry_subject(llvm::StringRef list, const llvm::Constant& entry) {
    const unsigned operand = list == "llvm.global.annotations" ? 0 : 2;
    if (entry.getNumOperands() <= operand) return nullptr;
    return llvm::dyn_cast<llvm::GlobalValue>(entry.getOperand(operand)->stripPointerCasts());
}

// The patch's dynamic initialisers are the unit's: the texts share what
// precedes and surrounds the definitions, and what the definitions hold at
// namespace level is unchanged. Those of inline variables are dropped where
// the unit defines the variable too, and annotations where the unit
// annotates the same value; one new to the unit fails the patch.
Result<void> drop_unit_lists(llvm::Module& patch, const llvm::Module& unit) {
    for (const char* name : {"llvm.global_ctors", "llvm.global_dtors", "llvm.global.annotations"}) {
        llvm::GlobalVariable* list = patch.getGlobalVariable(name);
        if (!list) continue;
        if (auto* elements = llvm::dyn_cast_or_null<llvm::ConstantArray>(list->getInitializer()))
            for (const llvm::Use& element : elements->operands()) {
                const auto* entry = llvm::cast<llvm::Constant>(element.get());
                const llvm::GlobalValue* subject = entry_subject(name, *entry);
                if (!subject && name != llvm::StringRef("llvm.global.annotations") &&
                    llvm::isa<llvm::ConstantPointerNull>(entry->getOperand(entry->getNumOperands() - 1)))
                    continue;
                const llvm::GlobalValue* own = subject ? unit.getNamedValue(subject->getName()) : nullptr;
                if (!own || own->isDeclaration()) return fail("the patch lists " + std::string(name) + " of its own");
            }
        list->eraseFromParent();
    }
    return {};
}

// A strong variable of the patch comes from the text it shares with the unit:
// the unit's definition stands where the unit defines it alike (its type
// read into the unit's context may be a copy of the unit's under another name).
void take_unit_variables(llvm::Module& patch, const llvm::Module& unit) {
    const llvm::DataLayout& layout = unit.getDataLayout();
    for (llvm::GlobalVariable& variable : patch.globals()) {
        if (!strong(variable)) continue;
        const llvm::GlobalVariable* own = unit.getGlobalVariable(variable.getName());
        if (!own || !strong(*own) || own->getValueType()->getTypeID() != variable.getValueType()->getTypeID() ||
            layout.getTypeAllocSize(own->getValueType()) != layout.getTypeAllocSize(variable.getValueType()) ||
            own->getLinkage() != variable.getLinkage() || own->isConstant() != variable.isConstant() ||
            own->isThreadLocal() != variable.isThreadLocal())
            continue;
        variable.setInitializer(nullptr);
        variable.setLinkage(llvm::GlobalValue::ExternalLinkage);
        variable.setComdat(nullptr);
    }
}

// Lists each retained value once, where it was first listed.
void list_once(llvm::Module& module) {
    for (const char* name : {"llvm.used", "llvm.compiler.used"}) {
        llvm::GlobalVariable* list = module.getGlobalVariable(name);
        auto* elements = list ? llvm::dyn_cast_or_null<llvm::ConstantArray>(list->getInitializer()) : nullptr;
        if (!elements) continue;
        std::vector<llvm::Constant*> kept;
        std::set<llvm::Constant*> seen;
        for (llvm::Use& element : elements->operands())
            if (seen.insert(llvm::cast<llvm::Constant>(element.get())).second)
                kept.push_back(llvm::cast<llvm::Constant>(element.get()));
        auto* type = llvm::ArrayType::get(kept.front()->getType(), kept.size());
        auto* replacement = new llvm::GlobalVariable(module, type, false, llvm::GlobalValue::AppendingLinkage,
                                                     llvm::ConstantArray::get(type, kept), "", nullptr,
                                                     llvm::GlobalValue::NotThreadLocal, list->getAddressSpace());
        replacement->setSection(list->getSection());
        replacement->takeName(list);
        list->eraseFromParent();
    }
}

// Drops the local definitions nothing refers to any more, and lists each
// retained value once.
void drop_unused(llvm::Module& module) {
    list_once(module);
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::vector<llvm::GlobalValue*> unused;
        for (llvm::GlobalValue& value : module.global_values()) {
            if (!value.hasLocalLinkage()) continue;
            value.removeDeadConstantUsers();
            if (value.use_empty()) unused.push_back(&value);
        }
        for (llvm::GlobalValue* value : unused) {
            if (auto* function = llvm::dyn_cast<llvm::Function>(value))
                function->deleteBody();
            else if (auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(value))
                variable->setInitializer(nullptr);
        }
        for (llvm::GlobalValue* value : unused) value->eraseFromParent();
        dropped = !unused.empty();
    }
}

template <typename Values>
std::vector<std::string> names_of(const Values& values) {
    std::vector<std::string> names;
    for (const auto& value : values) names.push_back(value.getName().str());
    return names;
}

// The unit's functions and variables stay in their order, where the split
// looks for them, with those the patch added after them.
template <typename Value, typename Values>
void keep_order(llvm::Module& unit, Values&& values, const std::vector<std::string>& order,
                void (*append)(llvm::Module&, Value*)) {
    std::vector<Value*> ordered;
    for (const std::string& name : order)
        if (auto* value = llvm::dyn_cast_or_null<Value>(unit.getNamedValue(name))) ordered.push_back(value);
    std::set<Value*> placed(ordered.begin(), ordered.end());
    for (Value& value : values)
        if (!placed.contains(&value)) ordered.push_back(&value);
    for (Value* value : ordered) {
        value->removeFromParent();
        append(unit, value);
    }
}

// The patch's functions join the unit's compile unit, so that its named
// metadata stays the unit's alone and parts without the patch keep their keys.
Result<void> join_compile_unit(llvm::Module& patch, const llvm::Module& unit) {
    const auto units = unit.debug_compile_units();
    const auto own = patch.debug_compile_units();
    if (own.empty()) return {};
    if (std::distance(units.begin(), units.end()) != 1) return fail("the unit has no single compile unit");
    for (llvm::Function& function : patch)
        if (llvm::DISubprogram* subprogram = function.getSubprogram()) subprogram->replaceUnit(*units.begin());
    patch.eraseNamedMetadata(patch.getNamedMetadata("llvm.dbg.cu"));
    return {};
}

// What linking appended to the unit's named metadata (other than its flags,
// merged by their rules) is dropped.
std::vector<std::pair<llvm::NamedMDNode*, unsigned>> named_metadata_sizes(llvm::Module& module) {
    std::vector<std::pair<llvm::NamedMDNode*, unsigned>> sizes;
    for (llvm::NamedMDNode& node : module.named_metadata())
        if (node.getName() != "llvm.module.flags") sizes.emplace_back(&node, node.getNumOperands());
    return sizes;
}

// Code generation marks a function that cannot throw once it has made it,
// from what it calls; the patch's functions were made beside declarations of
// the unit's, so they are marked again beside their definitions. A replaced
// function must stay as it was, since the unit's callers were marked by it.
Result<void> mark_no_throw(const std::vector<llvm::Function*>& added, const std::map<std::string, bool>& replaced) {
    for (bool marked = true; marked;) {
        marked = false;
        for (llvm::Function* function : added) {
            if (function->doesNotThrow() || function->isInterposable() ||
                std::any_of(llvm::inst_begin(function), llvm::inst_end(function),
                            [](const llvm::Instruction& instruction) { return instruction.mayThrow(); }))
                continue;
            function->setDoesNotThrow();
            marked = true;
        }
    }
    for (const llvm::Function* function : added)
        if (const auto old = replaced.find(function->getName().str());
            old != replaced.end() && old->second != function->doesNotThrow())
            return fail("the patch changes whether " + old->first + " can throw");
    return {};
}

} // namespace

Result<void> apply_unit_patch(llvm::Module& unit, std::unique_ptr<llvm::Module> patch) {
    std::set<std::string> replaced;
    std::map<std::string, bool> replaced_no_throw;
    for (llvm::Function& function : *patch) {
        if (!strong(function)) continue;
        const llvm::Function* own = unit.getFunction(function.getName());
        if (!own || !strong(*own) || own->getFunctionType() != function.getFunctionType() ||
            own->getLinkage() != function.getLinkage())
            return fail("the patch defines " + function.getName().str() + ", which the unit does not define alike");
        replaced.insert(function.getName().str());
        replaced_no_throw[function.getName().str()] = own->doesNotThrow();
    }
    if (Result<void> dropped = drop_unit_lists(*patch, unit); !dropped) return dropped;
    take_unit_variables(*patch, unit);
    drop_unused(*patch);
    if (Result<void> checked = check_patch(*patch, replaced); !checked) return checked;
    if (Result<void> joined = join_compile_unit(*patch, unit); !joined) return joined;
    // The old bodies and what only they used go first, so that the patch's
    // local definitions keep their names.
    const std::vector<std::string> functions = names_of(unit.functions()), variables = names_of(unit.globals());
    for (const std::string& name : replaced) unit.getFunction(name)->deleteBody();
    drop_unused(unit);
    std::set<const llvm::Function*> defined;
    for (const llvm::Function& function : unit)
        if (!function.isDeclaration()) defined.insert(&function);
    const auto sizes = named_metadata_sizes(unit);
    if (llvm::Linker::linkModules(unit, std::move(patch))) return fail("the patch does not link to the unit");
    std::vector<llvm::Function*> added;
    for (llvm::Function& function : unit)
        if (!function.isDeclaration() && !defined.contains(&function)) {
            // Their calls as reading the unit back gives them, now that the
            // callees are the unit's definitions.
            llvm::UpgradeFunctionAttributes(function);
            added.push_back(&function);
        }
    if (Result<void> marked = mark_no_throw(added, replaced_no_throw); !marked) return marked;
    list_once(unit); // linking appends the patch's lists
    for (auto [node, size] : sizes) {
        if (node->getNumOperands() == size) continue;
        std::vector<llvm::MDNode*> kept;
        for (unsigned at = 0; at < size; ++at) kept.push_back(node->getOperand(at));
        node->clearOperands();
        for (llvm::MDNode* operand : kept) node->addOperand(operand);
    }
    keep_order<llvm::Function>(unit, unit.functions(), functions, [](llvm::Module& module, llvm::Function* function) {
        module.getFunctionList().push_back(function);
    });
    keep_order<llvm::GlobalVariable>(
        unit, unit.globals(), variables,
        [](llvm::Module& module, llvm::GlobalVariable* variable) { module.insertGlobalVariable(variable); });
    return {};
}

std::filesystem::path unit_record_entry(const PartCache& cache, const std::filesystem::path& unit_file) {
    llvm::BLAKE3 digest;
    for (const std::string& piece : {cache.unit_records, unit_file.filename().string()}) {
        digest.update(piece);
        digest.update(llvm::StringRef("", 1));
    }
    return cache.folder / "units" / (llvm::toHex(digest.final(), true) + ".unit");
}

std::optional<UnitRecord> load_unit_record(const std::filesystem::path& entry) {
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> file = llvm::MemoryBuffer::getFile(entry.string());
    if (!file) return std::nullopt;
    const std::optional<std::vector<std::string_view>> pieces = read_framed_entry((*file)->getBuffer());
    if (!pieces || pieces->size() != 4) return std::nullopt;
    std::error_code ignored; // a use renews its time, as patches leave it as it was
    std::filesystem::last_write_time(entry, std::filesystem::file_time_type::clock::now(), ignored);
    UnitRecord record{std::string((*pieces)[0]), std::string((*pieces)[1]), std::string((*pieces)[2]), {}};
    llvm::SmallVector<llvm::StringRef> names;
    llvm::StringRef((*pieces)[3]).split(names, '\n', -1, false);
    for (llvm::StringRef name : names) record.source_functions.push_back(name.str());
    return record;
}

void store_unit_record(const std::filesystem::path& entry, std::string_view configuration, std::string_view text,
                       const llvm::Module& module, const std::vector<std::string>& source_functions) {
    std::error_code error;
    std::filesystem::create_directories(entry.parent_path(), error);
    int descriptor = -1;
    llvm::SmallString<256> bitcode;
    if (llvm::sys::fs::createUniqueFile(entry.string() + "-%%%%%%%%.bc", descriptor, bitcode)) return;
    bool written = false;
    {
        // A stream that can seek and read back takes the writer's buffer as it goes.
        llvm::raw_fd_stream out(descriptor, true);
        llvm::WriteBitcodeToFile(module, out, true);
        out.close();
        written = !out.has_error();
        out.clear_error(); // reported here, not by the stream's end
    }
    if (written) {
        std::string names;
        for (const std::string& name : source_functions) names += name + '\n';
        const std::filesystem::path file(bitcode.str().str());
        store_framed_entry(entry, {configuration, text, EntryPiece(file), std::string_view(names)});
    }
    llvm::sys::fs::remove(bitcode);
}

} // namespace ZOQ::Compiler
