#pragma once

#include "base/result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace llvm {
class Module;
} // namespace llvm

namespace ZOQ::Compiler {

struct PartCache;

// What a unit compile leaves for the next compile of the same unit: its text
// and its module before optimisation.
struct UnitRecord {
    std::string configuration; // the part cache's configuration it was compiled under
    std::string text;
    std::string bitcode;
    std::vector<std::string> source_functions;
};

// The text to compile in place of `new_text` when `old_text`'s module is at
// hand: the two must divide into the same top-level items, each kept in
// place or changed inside the bodies of its definitions only (the text before
// every brace at namespace level unchanged). The patch keeps the items that
// are not definitions and the changed definitions, each on its own lines, and
// leaves every other definition as its line breaks. Nothing when the texts
// differ otherwise, when nothing changed, when it would leave out less than
// a tenth of the definitions' text, or when a changed definition holds at namespace
// level a template, an inline definition, a declaration or a preprocessor
// line other than a line directive. Such a definition, or one of internal
// linkage, is kept whole while unchanged, but for inline functions that are
// always emitted, which the unit then defines. A definition that moved (the
// same text in other lines) is compiled whole in its new lines when the
// compile records lines (`lines_recorded`: debug information); otherwise its
// code is the module's already, and it is taken as unchanged.
std::optional<std::string> unit_patch_text(std::string_view old_text, std::string_view new_text,
                                           bool lines_recorded = true);

// Gives `unit` (the module of the old text) the definitions of `patch` (the
// module of the patch text): each strong function the patch defines takes
// the place of the unit's, what the patch adds for them (inline and internal
// definitions, local statics, constants) joins the unit, and what only the
// replaced bodies used is dropped. The patched module is the one reading
// the unit back would give, its functions and variables in the unit's order.
// A strong variable the unit defines alike stays the unit's. Fails, leaving
// `unit` unusable, when the patch defines a strong function the unit does not
// define alike or that can throw where the old could not (or the other way
// round), another strong or stateful variable other than a replaced
// function's local statics, or initialisers or inline assembly of its own.
Result<void> apply_unit_patch(llvm::Module& unit, std::unique_ptr<llvm::Module> patch);

// The entry where the records of the unit compiled from `unit_file` are kept.
std::filesystem::path unit_record_entry(const PartCache& cache, const std::filesystem::path& unit_file);
std::optional<UnitRecord> load_unit_record(const std::filesystem::path& entry);
// Stores the record of `module` (its bitcode keeps the order of uses, which
// the split reads), written to a file beside the entry first and read from it
// in blocks, so that the bitcode is never held whole.
void store_unit_record(const std::filesystem::path& entry, std::string_view configuration, std::string_view text,
                       const llvm::Module& module, const std::vector<std::string>& source_functions);

} // namespace ZOQ::Compiler
