#include "native/part_cache.h"

#include "native/embedded_compiler.h"
#include "native/memory_budget.h"
#include "native/parallel_object_action.h"
#include "native/thread_budget.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <llvm/DebugInfo/DWARF/DWARFContext.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/TargetSelect.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";

// What the functions share: a helper with strict floating-point exceptions,
// which its callers do not have, and inline variables, one retained.
const std::string prelude = "int strict_step(int x);\n"
                            "__attribute__((noinline)) int strict_step(int x) {\n"
                            "#pragma clang fp exceptions(strict)\n"
                            "    return x + 1;\n"
                            "}\n"
                            "inline int first_shared = 3;\n"
                            "__attribute__((used)) inline int second_shared = 5;\n";
const int first_function_line = 8;

// A unit large enough to be compiled in parts; `changed` gives one function
// in the middle another constant.
std::string unit_text(bool changed) {
    std::string text = prelude;
    for (int f = 0; f < 400; ++f) {
        const std::string constant = std::to_string(f == 200 && changed ? 7777 : f);
        text += "__attribute__((noinline)) int f" + std::to_string(f) + "(int x) { int a = x * " + constant +
                "; int b = a ^ (x >> 3); int c = b + a * x; int d = c - (b >> 1); int e = d * 3 + c; "
                "return (e ^ a) + strict_step(first_shared) * second_shared; }\n";
    }
    // A variable made after those the functions share, which linking a patch does not move.
    return text + "const char* last_text() { return \"last\"; }\n";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Compiled {
    std::string object;
    unsigned reused, patched, compiled, stood_in;
};

// Optimised, or unoptimised with debug information (which names the
// scratch folder and the unit's checksum).
const std::vector<std::string> optimised = {"-O2"}, debug = {"-O0", "-g"};

// With `records`, the compile keeps the unit's record and patches the last.
Compiled compile(const ScratchDirectory& scratch, const std::string& text, const fs::path& folder,
                 const std::vector<std::string>& mode = optimised, const std::string& records = "") {
    const std::string source = (scratch / "game.unit0.cpp").string(), object = (scratch / "game.unit0.o").string();
    PartCache cache{folder, "configuration", records};
    std::string output;
    std::vector<std::string> functions, line = mode;
    line.insert(line.end(), {"-c", source, "-o", object});
    const int result =
        run_embedded_compiler(driver, line, output, {{source, text, false}}, &functions, nullptr, &cache);
    EXPECT_EQ(result, 0) << output;
    return {read_file(object), cache.reused.load(), cache.patched.load(), cache.compiled.load(), cache.stood_in.load()};
}

// What the object's functions f0 … f399 and `more` return for one argument, run in process.
std::vector<int> results_of(const std::string& object, const std::vector<std::string>& more = {}) {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    auto jit = llvm::cantFail(llvm::orc::LLJITBuilder().create());
    llvm::cantFail(jit->addObjectFile(llvm::MemoryBuffer::getMemBufferCopy(object)));
    std::vector<std::string> names;
    for (int f = 0; f < 400; ++f) names.push_back("f" + std::to_string(f));
    names.insert(names.end(), more.begin(), more.end());
    std::vector<int> results;
    for (const std::string& name : names)
        results.push_back(
            llvm::cantFail(jit->lookup("_Z" + std::to_string(name.size()) + name + "i")).toPtr<int (*)(int)>()(5));
    return results;
}

// For each function of the object's debug information, its line and the
// names of its parameters and variables; and the lines of the line tables.
struct DebugSummary {
    std::map<std::string, std::pair<uint64_t, std::vector<std::string>>> functions;
    std::set<uint64_t> table_lines;
};

DebugSummary debug_summary(const std::string& object) {
    DebugSummary summary;
    auto file = llvm::object::ObjectFile::createObjectFile(llvm::MemoryBufferRef(object, "object"));
    if (!file) {
        ADD_FAILURE() << llvm::toString(file.takeError());
        return summary;
    }
    const std::unique_ptr<llvm::DWARFContext> context = llvm::DWARFContext::create(**file);
    for (const std::unique_ptr<llvm::DWARFUnit>& unit : context->compile_units()) {
        if (const llvm::DWARFDebugLine::LineTable* table = context->getLineTableForUnit(unit.get()))
            for (const llvm::DWARFDebugLine::Row& row : table->Rows) summary.table_lines.insert(row.Line);
        for (const llvm::DWARFDebugInfoEntry& entry : unit->dies()) {
            const llvm::DWARFDie die(unit.get(), &entry);
            if (die.getTag() != llvm::dwarf::DW_TAG_subprogram || !die.getName(llvm::DINameKind::ShortName)) continue;
            auto& [line, names] = summary.functions[die.getName(llvm::DINameKind::ShortName)];
            line = die.getDeclLine();
            for (const llvm::DWARFDie& child : die.children())
                if (const char* name = child.getName(llvm::DINameKind::ShortName)) names.push_back(name);
        }
    }
    return summary;
}

size_t entry_count(const fs::path& folder) {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".o";
    return count;
}

// The bytes of the one unit record the folder keeps, empty without one.
std::string unit_record(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "units", error))
        if (entry.path().extension() == ".unit") return read_file(entry.path());
    return {};
}

TEST(PartCache, AnEditedUnitReusesTheObjectsOfItsUnchangedParts) {
    for (const std::vector<std::string>& mode : {optimised, debug}) {
        SCOPED_TRACE(mode.front());
        ScratchDirectory scratch, other;
        const fs::path warm = scratch / "warm", fresh = scratch / "fresh";
        const Compiled first = compile(scratch, unit_text(false), warm, mode);
        EXPECT_EQ(first.reused, 0u);
        const size_t parts = entry_count(warm);
        ASSERT_GE(parts, 2u);
        // Compiled in another folder, as every build has its own.
        const Compiled edited = compile(other, unit_text(true), warm, mode);
        EXPECT_EQ(edited.reused, parts - 1);
        EXPECT_EQ(entry_count(warm), parts + 1);
        // The object runs as one that a compile without reused parts makes.
        const Compiled whole = compile(scratch, unit_text(true), fresh, mode);
        EXPECT_EQ(whole.reused, 0u);
        std::vector<int> edited_results = results_of(edited.object);
        const std::vector<int> first_results = results_of(first.object);
        EXPECT_EQ(edited_results, results_of(whole.object));
        EXPECT_NE(edited_results[200], first_results[200]);
        edited_results[200] = first_results[200];
        EXPECT_EQ(edited_results, first_results);
        if (mode != debug) continue;
        // Every function keeps its line, parameter, variables and line table
        // rows, whichever part and build it comes from.
        const DebugSummary summary = debug_summary(edited.object);
        ASSERT_EQ(summary.functions.size(), 402u);
        for (int f = 0; f < 400; ++f) {
            const auto found = summary.functions.find("f" + std::to_string(f));
            ASSERT_NE(found, summary.functions.end()) << f;
            EXPECT_EQ(found->second.first, uint64_t(f + first_function_line)) << f;
            EXPECT_EQ(found->second.second, (std::vector<std::string>{"x", "a", "b", "c", "d", "e"})) << f;
            EXPECT_TRUE(summary.table_lines.contains(f + first_function_line)) << f;
        }
    }
}

// The unit's module is freed once its split's bitcode is written, and each
// part lives in its own context only while its thread compiles it: on one
// thread, every part ends with no other context alive, in release and debug
// units alike.
TEST(PartCache, APartEndsWithNoOtherContextAlive) {
    set_thread_budget(1);
    for (const std::vector<std::string>& mode : {optimised, debug}) {
        SCOPED_TRACE(mode.front());
        ScratchDirectory scratch;
        std::vector<unsigned> alive;
        const FrontEndShare share(nullptr, {}, [&](double) { alive.push_back(live_compile_contexts()); });
        const Compiled compiled = compile(scratch, unit_text(false), scratch / "parts", mode);
        ASSERT_GE(compiled.compiled, 2u);
        EXPECT_EQ(alive, std::vector<unsigned>(compiled.compiled, 0u));
    }
    set_thread_budget(0);
}

// Each edit in turn: bodies are compiled alone on the module the last whole
// compile left, which keeps its record, anything else compiles the unit
// whole and records it; every object runs as the whole unit's. Only the
// parts holding a changed body miss the cache, so the patched module keys its
// parts as the whole compile does; a patched body takes a part of its own,
// which alone is compiled when it is edited again, and the whole compile's
// objects of the part it left stand in for that part, in release and debug
// units alike.
TEST(PartCache, AnEditedBodyIsCompiledAloneOnTheModuleTheLastCompileLeft) {
    const std::string declared = "int later(int x);\n";
    std::string other_body = unit_text(true), throwing = unit_text(true), again = unit_text(true);
    other_body.replace(other_body.find("x * 100;"), 8, "x * 101;");
    again.replace(again.find("x * 7777;"), 9, "x * 7778;");
    // The unit's callers of a body that could not throw were compiled as such.
    throwing.replace(throwing.find("x * 7777;"), 9, "x * 7777; if (x == 123456) throw 1;");
    const struct {
        const char* edit;
        std::string text;
        unsigned patched;
        unsigned compiled; // parts compiled after the first
        unsigned stood_in; // parts the whole compile's objects stand in for
    } edits[] = {
        {"first", unit_text(false), 0, 0, 0},
        // Its own part: the one it leaves comes from the whole compile.
        {"a body", unit_text(true), 1, 1, 1},
        {"the same body again", again, 1, 1, 1},
        {"a body that may throw", throwing, 0, 1, 0},
        {"a declaration", unit_text(true) + declared, 0, 1, 0},
        {"another body after it", other_body + declared, 1, 1, 1},
        {"back to the first", unit_text(false) + declared, 1, 1, 1},
    };
    for (const std::vector<std::string>& mode : {optimised, debug}) {
        SCOPED_TRACE(mode.front());
        ScratchDirectory scratch;
        size_t parts = 0;
        for (const auto& edit : edits) {
            SCOPED_TRACE(edit.edit);
            ScratchDirectory build, whole;
            const std::string record = unit_record(scratch / "warm");
            const Compiled compiled = compile(build, edit.text, scratch / "warm", mode, "records");
            EXPECT_EQ(compiled.patched, edit.patched);
            EXPECT_EQ(unit_record(scratch / "warm") == record, edit.patched == 1);
            EXPECT_EQ(results_of(compiled.object), results_of(compile(whole, edit.text, whole / "cold", mode).object));
            if (parts == 0) parts = entry_count(scratch / "warm");
            ASSERT_GE(parts, 2u);
            if (&edit != edits) {
                EXPECT_EQ(compiled.compiled, edit.compiled);
                EXPECT_EQ(compiled.stood_in, edit.stood_in);
            }
            if (mode != debug) continue;
            const DebugSummary summary = debug_summary(compiled.object);
            for (int f = 0; f < 400; ++f) {
                const auto found = summary.functions.find("f" + std::to_string(f));
                ASSERT_NE(found, summary.functions.end()) << f;
                EXPECT_EQ(found->second.first, uint64_t(f + first_function_line)) << f;
                EXPECT_TRUE(summary.table_lines.contains(f + first_function_line)) << f;
            }
        }
    }
}

// A part whose own code calls a replaced function, which it may have
// inlined, is compiled again: its earlier objects would keep the old body.
TEST(PartCache, APartThatCallsAReplacedFunctionIsCompiledAgain) {
    auto text = [](int constant) {
        return unit_text(false) + "int small_step(int x) { return x * " + std::to_string(constant) +
               "; }\nint step_user(int x) { return small_step(x) + 1; }\n";
    };
    ScratchDirectory scratch, first, second, whole;
    compile(first, text(3), scratch / "warm", optimised, "records");
    const Compiled edited = compile(second, text(4), scratch / "warm", optimised, "records");
    EXPECT_EQ(edited.patched, 1u);
    EXPECT_EQ(edited.stood_in, 0u);
    const std::vector<std::string> more = {"small_step", "step_user"};
    EXPECT_EQ(results_of(edited.object, more), results_of(compile(whole, text(4), whole / "cold").object, more));
}

TEST(PartCache, ADamagedEntryIsCompiledAgain) {
    ScratchDirectory scratch;
    const fs::path folder = scratch / "parts";
    const Compiled first = compile(scratch, unit_text(false), folder);
    // Every way of damaging an entry: cut short, one byte changed, emptied.
    const std::vector<std::function<void(std::string&)>> damages = {
        [](std::string& bytes) { bytes.resize(bytes.size() / 2); },
        [](std::string& bytes) { bytes[bytes.size() / 3] ^= 1; },
        [](std::string& bytes) { bytes.clear(); },
    };
    for (size_t d = 0; d < damages.size(); ++d) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::string bytes = read_file(entry.path());
            damages[d](bytes);
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
        }
        const Compiled again = compile(scratch, unit_text(false), folder);
        EXPECT_EQ(again.reused, 0u) << d;
        EXPECT_TRUE(again.object == first.object) << d;
    }
    EXPECT_EQ(compile(scratch, unit_text(false), folder).reused, entry_count(folder));
}

} // namespace
} // namespace ZOQ::Compiler
