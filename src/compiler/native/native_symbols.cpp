/*
 * Lists the functions that a native input defines, read from its symbol tables through LLVM's
 * object reader. The entry point opens the file and bundles the caller's two lists, the wanted
 * names and an error text into one context, which goes either through the archive walk or straight
 * to the single object. The object's format then picks two tests, one for what counts as a
 * function and one for what starts a section, and a shared walk applies them. Names are appended
 * as the walk goes, so a failure leaves those already added in the caller's lists. Failure shows
 * in the error text, not in the bool results, which just stop the walk early.
 */
#include "native/native_symbols.h"

#include <llvm/BinaryFormat/COFF.h>
#include <llvm/BinaryFormat/ELF.h>
#include <llvm/BinaryFormat/Magic.h>
#include <llvm/Object/Archive.h>
#include <llvm/Object/COFF.h>
#include <llvm/Object/ELFObjectFile.h>
#include <llvm/Object/ObjectFile.h>

#include <unordered_set>

namespace ZOQ::Compiler {

namespace {

using namespace llvm::object;

struct InspectionContext {
    std::string& message;
    const std::unordered_set<std::string>& wanted;
    std::vector<std::string>& found;
    std::vector<std::string>& orderable;

    // Returns false in every case so that a bool caller can fail in one statement. Turning the
    // error into text also consumes it, which LLVM demands before an Error is destroyed.
    bool fail(llvm::Error error) {
        message = llvm::toString(std::move(error));
        return false;
    }
};

// The section of a defined symbol, or none for symbols outside the file's sections.
bool symbol_section(InspectionContext& context, const ObjectFile& object, const SymbolRef& symbol, std::string& name,
                    section_iterator& section) {
    llvm::Expected<llvm::StringRef> symbol_name = symbol.getName();
    if (!symbol_name) return context.fail(symbol_name.takeError());
    llvm::Expected<section_iterator> symbol_section = symbol.getSection();
    if (!symbol_section) return context.fail(symbol_section.takeError());
    name = symbol_name->str();
    section = *symbol_section;
    return true;
}

// Walks the symbols that the format's test accepts as functions; those defined
// in a section of the file are matched against the wanted names and, when
// they start their section, listed as orderable.
template <typename IsFunction, typename StartsSection>
bool inspect_functions(InspectionContext& context, const ObjectFile& object, IsFunction is_function,
                       StartsSection starts_section) {
    for (const SymbolRef& symbol : object.symbols()) {
        // Runs before the name and section are read, so a broken entry of another kind does not
        // fail the input.
        if (!is_function(symbol)) continue;
        std::string name;
        section_iterator section = object.section_end();
        if (!symbol_section(context, object, symbol, name, section)) return false;
        // An undefined function has no section here. This must come before the section is
        // dereferenced below.
        if (section == object.section_end()) continue;
        // Nothing removes duplicates: a name defined in two archive members is appended twice.
        if (context.wanted.contains(name)) context.found.push_back(name);
        llvm::Expected<bool> starts = starts_section(symbol, *section);
        if (!starts) return context.fail(starts.takeError());
        if (*starts) context.orderable.push_back(name);
    }
    return true;
}

bool inspect_elf(InspectionContext& context, const ELFObjectFileBase& object) {
    return inspect_functions(
        context, object,
        [](const SymbolRef& symbol) {
            const ELFSymbolRef elf(symbol);
            const uint8_t binding = elf.getBinding();
            // Static functions have local binding and are left out, even when they have a section
            // to themselves.
            return elf.getELFType() == llvm::ELF::STT_FUNC &&
                   (binding == llvm::ELF::STB_GLOBAL || binding == llvm::ELF::STB_WEAK);
        },
        [](const SymbolRef& symbol, const SectionRef& section) -> llvm::Expected<bool> {
            llvm::Expected<uint64_t> value = symbol.getValue();
            if (!value) return value.takeError();
            // In a relocatable object the value is the offset within the section. With functions
            // at 0 and 16 in one section, just the first is listed.
            return (ELFSectionRef(section).getFlags() & llvm::ELF::SHF_EXECINSTR) && *value == 0;
        });
}

bool inspect_coff(InspectionContext& context, const COFFObjectFile& object) {
    return inspect_functions(
        context, object,
        [&](const SymbolRef& symbol) {
            const COFFSymbolRef coff = object.getCOFFSymbol(symbol);
            // Reserved section numbers come back negative, in both symbol table forms.
            return coff.getStorageClass() == llvm::COFF::IMAGE_SYM_CLASS_EXTERNAL && coff.getSectionNumber() > 0 &&
                   coff.getComplexType() == llvm::COFF::IMAGE_SYM_DTYPE_FUNCTION;
        },
        [&](const SymbolRef& symbol, const SectionRef& section) -> llvm::Expected<bool> {
            const uint32_t code_comdat = llvm::COFF::IMAGE_SCN_CNT_CODE | llvm::COFF::IMAGE_SCN_LNK_COMDAT;
            // Both bits must be set. A plain code section that is not a COMDAT fails the
            // comparison, so even its function at offset 0 is not orderable.
            return (object.getCOFFSection(section)->Characteristics & code_comdat) == code_comdat &&
                   object.getCOFFSymbol(symbol).getValue() == 0;
        });
}

bool inspect_object_symbols(InspectionContext& context, const Binary& binary) {
    if (const auto* elf = llvm::dyn_cast<ELFObjectFileBase>(&binary)) return inspect_elf(context, *elf);
    if (const auto* coff = llvm::dyn_cast<COFFObjectFile>(&binary)) return inspect_coff(context, *coff);
    return true;
}

void inspect_archive(InspectionContext& context, const Archive& archive) {
    // The iterator reports a malformed member header through this error and ends the loop, so it
    // has to be looked at afterwards.
    llvm::Error walk = llvm::Error::success();
    for (const Archive::Child& child : archive.children(walk)) {
        llvm::Expected<llvm::MemoryBufferRef> bytes = child.getMemoryBufferRef();
        if (!bytes) {
            context.fail(bytes.takeError());
            break;
        }
        // Skipped before parsing, so a bitcode member adds no names and does not fail the archive.
        // A member that cannot be parsed as a binary does fail it.
        if (llvm::identify_magic(bytes->getBuffer()) == llvm::file_magic::bitcode) continue;
        llvm::Expected<std::unique_ptr<Binary>> member = createBinary(*bytes);
        if (!member) {
            context.fail(member.takeError());
            break;
        }
        if (!inspect_object_symbols(context, **member)) break;
    }
    // Appends, so that an error already kept from a member is not lost.
    if (walk) context.message += llvm::toString(std::move(walk));
}

} // namespace

Result<void> inspect_native_symbols(const std::filesystem::path& input, const std::vector<std::string>& wanted,
                                    std::vector<std::string>& found, std::vector<std::string>& orderable) {
    const std::string file_name = input.filename().string();
    llvm::Expected<OwningBinary<Binary>> binary = createBinary(input.string());
    if (!binary)
        return fail("error: unable to inspect native input '" + file_name + "': " + llvm::toString(binary.takeError()));
    const std::unordered_set<std::string> wanted_set(wanted.begin(), wanted.end());
    std::string message;
    InspectionContext context{message, wanted_set, found, orderable};
    // Refers into the owning binary, which must stay alive until the inspection ends.
    const Binary& parsed = *binary->getBinary();
    if (const auto* archive = llvm::dyn_cast<Archive>(&parsed)) {
        // A thin archive stores paths in place of its members' contents, so it is refused before
        // the walk.
        if (archive->isThin()) return fail("error: native symbol inspection does not accept thin archives");
        inspect_archive(context, *archive);
    } else {
        inspect_object_symbols(context, parsed);
    }
    if (!message.empty()) return fail("error: unable to inspect native functions in '" + file_name + "': " + message);
    return {};
}

} // namespace ZOQ::Compiler
