#include "native/earlier_parts.h"

#include "native/module_partition.h"

#include <llvm/ADT/StringMap.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/BinaryFormat/ELF.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instruction.h>
#include <llvm/IR/Module.h>
#include <llvm/Object/ELFObjectFile.h>

#include <algorithm>

namespace ZOQ::Compiler {

namespace {

bool strong_function(const llvm::GlobalValue* value) {
    return value && llvm::isa<llvm::Function>(value) && !value->isDeclaration() && !value->hasLocalLinkage() &&
           !value->isDiscardableIfUnused();
}

// The values whose definitions use `value`: the functions of the
// instructions and the variables of the initialisers that refer to it.
std::vector<const llvm::GlobalValue*> referrers(const llvm::GlobalValue& value) {
    std::vector<const llvm::GlobalValue*> found;
    std::vector<const llvm::User*> pending(value.user_begin(), value.user_end());
    llvm::DenseSet<const llvm::User*> seen;
    while (!pending.empty()) {
        const llvm::User* user = pending.back();
        pending.pop_back();
        if (!seen.insert(user).second) continue;
        if (const auto* instruction = llvm::dyn_cast<llvm::Instruction>(user))
            found.push_back(instruction->getFunction());
        else if (const auto* global = llvm::dyn_cast<llvm::GlobalValue>(user))
            found.push_back(global);
        else
            pending.insert(pending.end(), user->user_begin(), user->user_end());
    }
    return found;
}

class Split {
public:
    explicit Split(const ModulePartition& partition) : partition(partition) {
        for (unsigned n = 0; n < partition.definitions.size(); ++n) index[partition.definitions[n]] = n;
    }

    bool holds(unsigned part, const llvm::GlobalValue* value) const {
        const auto found = value ? index.find(value->getName()) : index.end();
        if (found == index.end()) return false;
        const PartContents& contents = partition.parts[part];
        return contents.definitions[found->second] || contents.imports[found->second];
    }

    bool defines(unsigned part, const llvm::GlobalValue* value) const {
        const auto found = value ? index.find(value->getName()) : index.end();
        return found != index.end() && partition.parts[part].definitions[found->second];
    }

    // Whether a part other than `part` holds the value, emitted whatever uses it.
    bool kept_elsewhere(unsigned part, const llvm::GlobalValue& value) const {
        if (value.isDiscardableIfUnused()) return false;
        for (unsigned other = 0; other < partition.parts.size(); ++other)
            if (other != part && defines(other, &value)) return true;
        return false;
    }

    // Whether a part other than `part` refers to the value without defining it.
    bool needed_elsewhere(unsigned part, const llvm::GlobalValue& value) const {
        for (const llvm::GlobalValue* referrer : referrers(value))
            for (unsigned other = 0; other < partition.parts.size(); ++other)
                if (other != part && holds(other, referrer) && !defines(other, &value)) return true;
        return false;
    }

    const ModulePartition& partition;
    llvm::StringMap<unsigned> index;
};

struct ObjectSymbols {
    llvm::StringSet<> defined, strong, undefined, hidden_undefined;
};

using ElfObject = llvm::object::ELF64LEObjectFile;

// Reads the object's global symbols; the definitions of `lost` are made weak in place.
bool read_symbols(llvm::SmallString<0>& object, const llvm::StringSet<>& lost, ObjectSymbols& symbols) {
    llvm::Expected<ElfObject> file = ElfObject::create(llvm::MemoryBufferRef(object.str(), "part"));
    if (!file) {
        llvm::consumeError(file.takeError());
        return false;
    }
    for (const llvm::object::ELFSymbolRef& symbol : file->symbols()) {
        llvm::Expected<const ElfObject::Elf_Sym*> read = file->getSymbol(symbol.getRawDataRefImpl());
        if (!read) {
            llvm::consumeError(read.takeError());
            return false;
        }
        const ElfObject::Elf_Sym* raw = *read;
        const uint8_t binding = raw->getBinding();
        if (binding == llvm::ELF::STB_LOCAL) continue;
        llvm::Expected<llvm::StringRef> name = symbol.getName();
        if (!name) {
            llvm::consumeError(name.takeError());
            return false;
        }
        if (raw->isUndefined()) {
            symbols.undefined.insert(*name);
            if (raw->getVisibility() == llvm::ELF::STV_HIDDEN) symbols.hidden_undefined.insert(*name);
            continue;
        }
        if (lost.contains(*name) && binding == llvm::ELF::STB_GLOBAL) {
            const size_t at = reinterpret_cast<const char*>(raw) - object.data();
            auto& written = *reinterpret_cast<llvm::object::ELF64LE::Sym*>(object.data() + at);
            written.setBinding(llvm::ELF::STB_WEAK);
        } else if (binding == llvm::ELF::STB_GLOBAL) {
            symbols.strong.insert(*name);
        }
        symbols.defined.insert(*name);
    }
    return true;
}

llvm::StringRef object_name(const llvm::GlobalValue& value) {
    llvm::StringRef name = value.getName();
    return name.starts_with("\1") ? name.drop_front() : name;
}

} // namespace

std::vector<std::vector<std::string>> part_functions(const llvm::Module& module, const ModulePartition& partition) {
    std::vector<std::vector<std::string>> functions(partition.parts.size());
    for (size_t part = 0; part < partition.parts.size(); ++part) {
        for (size_t n = 0; n < partition.definitions.size(); ++n)
            if (partition.parts[part].definitions[n] && strong_function(module.getNamedValue(partition.definitions[n])))
                functions[part].push_back(partition.definitions[n]);
        std::ranges::sort(functions[part]);
    }
    return functions;
}

std::string earlier_parts_text(const ModulePartition& partition,
                               const std::vector<std::vector<std::string>>& functions) {
    std::string text;
    for (size_t part = 0; part < partition.parts.size(); ++part) {
        if (partition.parts[part].key.empty()) continue;
        text += partition.parts[part].key;
        for (const std::string& name : functions[part]) text += '\t' + name;
        text += '\n';
    }
    return text;
}

std::vector<EarlierPart> read_earlier_parts(std::string_view text) {
    std::vector<EarlierPart> parts;
    llvm::SmallVector<llvm::StringRef> lines, fields;
    llvm::StringRef(text).split(lines, '\n', -1, false);
    for (llvm::StringRef line : lines) {
        fields.clear();
        line.split(fields, '\t');
        EarlierPart& part = parts.emplace_back();
        part.key = fields.front().str();
        for (llvm::StringRef name : llvm::ArrayRef(fields).drop_front()) part.functions.push_back(name.str());
    }
    return parts;
}

const EarlierPart* earlier_part_of(const std::vector<EarlierPart>& earlier, const std::vector<std::string>& functions,
                                   const std::set<std::string>& replaced, std::vector<std::string>& lost) {
    for (const EarlierPart& part : earlier) {
        lost.clear();
        std::ranges::set_difference(part.functions, functions, std::back_inserter(lost));
        if (!lost.empty() && part.functions.size() == functions.size() + lost.size() &&
            std::ranges::all_of(lost, [&](const std::string& name) { return replaced.contains(name); }) &&
            std::ranges::includes(part.functions, functions))
            return &part;
    }
    lost.clear();
    return nullptr;
}

bool refers_to_none(const llvm::Module& module, const ModulePartition& partition, unsigned part,
                    const std::set<std::string>& replaced) {
    const Split split(partition);
    for (const std::string& name : replaced) {
        const llvm::GlobalValue* function = module.getNamedValue(name);
        if (!function) return false;
        for (const llvm::GlobalValue* referrer : referrers(*function))
            if (referrer != function && split.holds(part, referrer)) return false;
    }
    return true;
}

bool stand_in_objects(const llvm::Module& module, const ModulePartition& partition, unsigned part,
                      const std::vector<std::string>& lost, const std::vector<llvm::SmallString<0>*>& objects) {
    llvm::StringSet<> lost_names;
    for (const std::string& name : lost) lost_names.insert(name);
    ObjectSymbols symbols;
    for (llvm::SmallString<0>* object : objects)
        if (!object->empty() && !read_symbols(*object, lost_names, symbols)) return false;
    const Split split(partition);
    // What the objects define strongly, the part must hold, or the name be
    // the module's no more (a local that only the old bodies used).
    for (const auto& entry : symbols.strong) {
        const llvm::GlobalValue* value = module.getNamedValue(entry.getKey());
        if (value && !split.defines(part, value)) return false;
    }
    // What they need: their own, a declaration, what another part keeps, or
    // what the module never held (the code generator's library calls).
    for (const auto& entry : symbols.undefined) {
        const llvm::StringRef name = entry.getKey();
        if (symbols.defined.contains(name)) continue;
        const llvm::GlobalValue* value = module.getNamedValue(name);
        if (!value) {
            if (symbols.hidden_undefined.contains(name)) return false;
            continue;
        }
        if (!value->isDeclaration() && !split.kept_elsewhere(part, *value)) return false;
    }
    // What other units or parts may need from the part.
    for (size_t n = 0; n < partition.definitions.size(); ++n) {
        if (!partition.parts[part].definitions[n]) continue;
        const llvm::GlobalValue* value = module.getNamedValue(partition.definitions[n]);
        if (!value || value->hasLocalLinkage() || symbols.defined.contains(object_name(*value))) continue;
        if (!value->isDiscardableIfUnused() || split.needed_elsewhere(part, *value)) return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
