/*
 * Tests the splitting of an LLVM module into parts that compile separately. Most tests write IR as
 * text, parse it, split it with partition_module or partition_code, then look at the resulting
 * partition or at the parts read back from it. Two kinds of check recur: the parts, loaded
 * together in a JIT, must return what the whole module returns, and the flags, linkages or keys of
 * each part must show who defines, borrows or merely declares a function. The split rewrites the
 * module it is given, so bitcode is written after it and comparisons start from a second parse.
 */
#include "native/module_partition.h"

#include "native/ir_digest.h"
#include "native/thread_budget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/ThreadSafeModule.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>

#include <malloc.h>

#include <map>
#include <set>

namespace ZOQ::Compiler {
namespace {

// A strong function calling an inline one, an internal mutable global used
// from two functions, a function-local static of an inline function, a small
// strong function with state of its own, a global constructor, an alias,
// comdats, an internal function whose address counts and an inline function
// called both directly and through a table of addresses (a virtual function).
const char* const program = R"(
$next_id = comdat any
$next_id.n = comdat any
$virt = comdat any
$table = comdat any
@table = linkonce_odr constant [1 x ptr] [ptr @virt], comdat
@next_id.n = linkonce_odr global i32 0, comdat
@hits = internal global i32 0
@started = internal global i32 0
@literal.v = internal global i32 0
@handler = global ptr @on_event
@llvm.global_ctors = appending global [1 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 65535, ptr @start, ptr null }]
@b_alias = alias i32 (), ptr @b

define linkonce_odr i32 @next_id() comdat {
  %v = load i32, ptr @next_id.n
  %w = add i32 %v, 1
  store i32 %w, ptr @next_id.n
  ret i32 %w
}
define linkonce_odr i32 @virt() comdat {
  ret i32 5
}
define i32 @literal() {
  %v = load i32, ptr @literal.v
  %w = add i32 %v, 3
  store i32 %w, ptr @literal.v
  ret i32 %w
}
define internal void @hit() {
  %v = load i32, ptr @hits
  %w = add i32 %v, 1
  store i32 %w, ptr @hits
  ret void
}
define internal void @start() {
  %v = load i32, ptr @started
  %w = add i32 %v, 7
  store i32 %w, ptr @started
  ret void
}
define internal void @on_event() {
  ret void
}
define i32 @a() {
  call void @hit()
  %n = call i32 @next_id()
  %l = call i32 @literal()
  %m = mul i32 %l, 10000
  %f = load ptr, ptr @table
  %v = call i32 %f()
  %s = add i32 %n, %v
  %r = add i32 %s, %m
  ret i32 %r
}
define i32 @b() {
  call void @hit()
  %n = call i32 @next_id()
  %m = mul i32 %n, 10
  %l = call i32 @literal()
  %k = mul i32 %l, 100000
  %v = call i32 @virt()
  %w = mul i32 %v, 2
  %s = add i32 %m, %w
  %r = add i32 %s, %k
  ret i32 %r
}
define i32 @seen() {
  %h = load i32, ptr @hits
  %s = load i32, ptr @started
  %m = mul i32 %h, 100
  %r = add i32 %m, %s
  ret i32 %r
}
define i32 @same_handler() {
  %p = load ptr, ptr @handler
  %c = icmp eq ptr %p, @on_event
  %r = zext i1 %c to i32
  ret i32 %r
}
define i32 @run() {
  %a = call i32 @a()
  %b = call i32 @b_alias()
  %s = call i32 @seen()
  %h = call i32 @same_handler()
  %x = add i32 %a, %b
  %y = add i32 %x, %s
  %z = mul i32 %h, 1000
  %r = add i32 %y, %z
  ret i32 %r
}
)";

// A parse error is recorded with the parser's message but does not stop the test, so callers get
// null and have to check for it. The module lives in the caller's context, which must outlive it.
std::unique_ptr<llvm::Module> parse(llvm::LLVMContext& context, std::string_view text = program) {
    llvm::SMDiagnostic error;
    std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, error, context);
    EXPECT_TRUE(module) << error.getMessage().str();
    return module;
}

// Loads the modules into one process image, as the linker would link their
// objects, runs the constructors and calls run().
int run(std::vector<llvm::orc::ThreadSafeModule> modules) {
    // LLJIT generates code for the host, so the native target and its assembly printer have to be
    // registered before the builder runs. Registering them again on a later call does no harm.
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    auto jit = llvm::cantFail(llvm::orc::LLJITBuilder().create());
    // Each ThreadSafeModule brings its own context along and the JIT takes both. cantFail ends the
    // process on an error, for instance when two modules define the same strong symbol.
    for (llvm::orc::ThreadSafeModule& module : modules) llvm::cantFail(jit->addIRModule(std::move(module)));
    // Runs what llvm.global_ctors lists. It has to come before the call below: start() adds 7 to
    // @started, and seen() reads that value.
    llvm::cantFail(jit->initialize(jit->getMainJITDylib()));
    // The call happens while jit is still alive. The code it points to goes away with the JIT, so
    // just the int leaves this function.
    return llvm::cantFail(jit->lookup("run")).toPtr<int (*)()>()();
}

// The result of run() on the module kept whole.
int run_whole_module() {
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> whole = parse(*context);
    // The ASSERT macros return without a value and cannot be used in a function that returns int,
    // so the failure is added by hand. The -1 then differs from the sum that the first test
    // expects.
    if (!whole) {
        ADD_FAILURE() << "the test module does not parse";
        return -1;
    }
    std::vector<llvm::orc::ThreadSafeModule> one;
    // The context is handed over together with its module, so that the JIT can keep both alive for
    // as long as it needs them.
    one.emplace_back(std::move(whole), std::move(context));
    return run(std::move(one));
}

// The split with its module's bitcode, which the compile writes for the
// parts it reads on other threads.
ModulePartition written(ModulePartition partition, const llvm::Module& module) {
    // The partition is a by-value parameter, so a temporary can be completed here and returned.
    // The module is passed by reference and first read at this point, after the split in the
    // caller's argument has finished, so the bitcode holds the module as the split left it.
    write_partition_bitcode(module, partition);
    return partition;
}

// A part read from the split module and checked, as the compile checks
// the parts it compiles.
Result<std::unique_ptr<llvm::Module>> checked_part(const ModulePartition& partition, unsigned part,
                                                   llvm::LLVMContext& context) {
    // The extracted module is built in the context passed in, which the caller must keep at least
    // as long as the result. An error from extraction or from the check comes back as the error of
    // the whole call.
    Result<std::unique_ptr<llvm::Module>> extracted = extract_part(partition, part, context);
    if (!extracted) return extracted;
    if (Result<void> checked = check_part(**extracted, part); !checked) return fail(checked.error());
    return extracted;
}

// Splits the program into three parts, links them in one JIT and compares run() with the unsplit
// module. Between the two it looks at linkage: strong names defined once, constructors in part 0,
// and lent bodies only where a direct call can use them.
TEST(ModulePartition, PartsLinkToTheModulesBehaviour) {
    const int expected = run_whole_module();
    // a() gives 1 + 5 + 3 * 10000 = 30006. b() comes second, so next_id() is 2 and literal() is 6:
    // 2 * 10 + 5 * 2 + 6 * 100000 = 600030. seen() gives 2 hits * 100 + 7 = 207, and
    // same_handler() gives 1, times 1000. A counter duplicated in two parts would start again from
    // 0 and change the sum.
    EXPECT_EQ(expected, 30006 + 600030 + 207 + 1000);

    // Held by a unique_ptr because the heaviest part takes over this very module, and its context
    // has to move into the JIT with it.
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> module = parse(*context);
    const ModulePartition partition = written(partition_module(*module, 3), *module);
    ASSERT_EQ(partition.parts.size(), 3u);
    std::vector<llvm::orc::ThreadSafeModule> parts;
    // Counts definitions the linker would treat as strong or must keep. Two of the same strong
    // name would clash at link time, and none would leave a reference unresolved.
    std::map<std::string, int> strong_definitions;
    // A name that several parts define, such as a copied inline function, ends with the last of
    // those parts. The names looked up below are ones that a single part defines.
    std::map<std::string, unsigned> part_of;
    std::map<std::string, int> definitions; // parts defining each name
    std::vector<std::string> lent;          // "part name" of each function lent for inlining
    // As the compile does: the heaviest part is cut from the module itself,
    // the others are read from the bitcode.
    auto cut = [&](unsigned part,
                   std::unique_ptr<llvm::LLVMContext>& part_context) -> Result<std::unique_ptr<llvm::Module>> {
        // These parts depend on the partition's bitcode alone. They can therefore still be read
        // when the heaviest part came earlier in the loop and has already taken the module and its
        // context away.
        if (part != partition.heaviest) {
            part_context = std::make_unique<llvm::LLVMContext>();
            return checked_part(partition, part, *part_context);
        }
        // Cuts the module down in place to what this part keeps. From here on the module no longer
        // holds the other parts' definitions, which is why the bitcode had to be written before.
        if (Result<void> kept = keep_part(*module, partition, part); !kept) return fail(kept.error());
        if (Result<void> checked = check_part(*module, part); !checked) return fail(checked.error());
        // The context goes to the caller's pointer first, so it has an owner that outlives the
        // returned module. Both captured variables are null afterwards; just one part is the
        // heaviest, so this path runs once.
        part_context = std::move(context);
        return std::move(module);
    };
    for (unsigned part = 0; part < 3; ++part) {
        std::unique_ptr<llvm::LLVMContext> part_context;
        Result<std::unique_ptr<llvm::Module>> extracted = cut(part, part_context);
        ASSERT_TRUE(extracted) << extracted.error();
        for (const llvm::GlobalValue& value : (*extracted)->global_values()) {
            // available_externally marks a body that the optimiser may inline but for which no
            // code is emitted: the form a borrowed function takes.
            if (value.hasAvailableExternallyLinkage())
                lent.push_back(std::to_string(part) + " " + value.getName().str());
            // Skips plain declarations and borrowed bodies alike, since neither gives the linker a
            // definition.
            if (value.isDeclarationForLinker()) continue;
            part_of[value.getName().str()] = part;
            ++definitions[value.getName().str()];
            // Internal and linkonce definitions may be dropped when unused and may appear in
            // several parts, so they are not counted as strong. The appending llvm.global_ctors
            // has a check of its own below.
            if (!value.isDiscardableIfUnused() && !value.hasAppendingLinkage())
                ++strong_definitions[value.getName().str()];
        }
        // The list of constructors belongs to part 0 alone. If a second part ran start() on the
        // same @started, it would reach 14 and seen() would give 214 instead of 207.
        EXPECT_EQ((*extracted)->getNamedGlobal("llvm.global_ctors") != nullptr, part == 0) << part;
        parts.emplace_back(std::move(*extracted), std::move(part_context));
    }
    // Finds duplicates; the loop after it finds losses, because a name that no part defines has no
    // entry here at all.
    for (const auto& [name, count] : strong_definitions) EXPECT_EQ(count, 1) << name;
    for (const char* name : {"a", "b", "run", "seen", "same_handler", "b_alias", "handler", "literal"})
        EXPECT_EQ(strong_definitions.count(name), 1u) << name;
    // Both functions use @hits and next_id(), so with a and b in one part the run below would
    // prove little about state shared between parts.
    EXPECT_NE(part_of["a"], part_of["b"]) << "the case of a global shared across parts is not exercised";
    // LLVM requires an alias to point at a definition in its own module, so b_alias has to go
    // wherever b goes.
    EXPECT_EQ(part_of["b_alias"], part_of["b"]);
    // Picks a caller of literal() that lives outside literal's part. With a and literal in part 0
    // and b in part 2, the caller is 2 and "2 literal" must be among the lent names. When a is
    // elsewhere, a's own part is the one to look at.
    const unsigned caller = part_of["a"] == part_of["literal"] ? part_of["b"] : part_of["a"];
    EXPECT_THAT(lent, testing::Contains(std::to_string(caller) + " literal"));
    // The inline function whose address is taken is emitted once and lent
    // only where it is called directly.
    EXPECT_EQ(definitions["virt"], 1);
    // b calls virt directly, so its part borrows the body unless it already owns the definition.
    if (part_of["virt"] != part_of["b"]) {
        EXPECT_THAT(lent, testing::Contains(std::to_string(part_of["b"]) + " virt"));
    }
    // a reaches virt through the pointer loaded from @table, not by a direct call, so lending its
    // part the body is not expected.
    EXPECT_THAT(lent, testing::Not(testing::Contains(std::to_string(part_of["a"]) + " virt")));
    EXPECT_EQ(run(std::move(parts)), expected);
}

// Split for code generation, every function is defined in one part only and
// none is lent; the parts still link to the module's behaviour.
TEST(ModulePartition, CodePartsDefineEachFunctionOnce) {
    // The unsplit module serves as the reference for both settings of `balanced`, so the two ways
    // of splitting must agree with it and thus with each other.
    const int expected = run_whole_module();

    for (const bool balanced : {false, true}) {
        SCOPED_TRACE(balanced);
        // A context on the stack is enough here: both parts are read from bitcode into contexts of
        // their own, and nothing takes this module over.
        llvm::LLVMContext context;
        std::unique_ptr<llvm::Module> module = parse(context);
        const ModulePartition partition = written(partition_code(*module, 2, balanced), *module);
        ASSERT_EQ(partition.parts.size(), 2u);
        std::vector<llvm::orc::ThreadSafeModule> parts;
        std::map<std::string, int> definitions;
        for (unsigned part = 0; part < 2; ++part) {
            auto part_context = std::make_unique<llvm::LLVMContext>();
            Result<std::unique_ptr<llvm::Module>> extracted = checked_part(partition, part, *part_context);
            ASSERT_TRUE(extracted) << extracted.error();
            for (const llvm::Function& function : **extracted) {
                // Rules out borrowed bodies first. isDeclaration() is false for such a body, so
                // the count below would otherwise take it for a definition.
                EXPECT_FALSE(function.hasAvailableExternallyLinkage()) << function.getName().str();
                if (!function.isDeclaration()) ++definitions[function.getName().str()];
            }
            parts.emplace_back(std::move(*extracted), std::move(part_context));
        }
        for (const auto& [name, count] : definitions) EXPECT_EQ(count, 1) << name;
        // The program defines eleven functions: next_id, virt, literal, hit, start, on_event, a,
        // b, seen, same_handler and run. Together with the count of 1 for each name, this shows
        // that none is lost and none is copied, the inline ones included.
        EXPECT_EQ(definitions.size(), 11u);
        EXPECT_EQ(run(std::move(parts)), expected);
    }
}

// An empty list of parts is how partition_module says that a module stays whole. Each case holds
// one construct that leads to this answer, although two parts are asked for.
TEST(ModulePartition, LeavesWhatItDoesNotHandleWhole) {
    // In order: assembly at module level, an ifunc whose target a resolver picks at load time, and
    // the address of a label inside a function.
    const char* const cases[] = {
        "module asm \".globl x\"\ndefine i32 @f() { ret i32 0 }\n",
        "@x = ifunc void (), ptr @r\ndefine ptr @r() { ret ptr null }\n",
        "define ptr @f() { br label %l\nl:\n ret ptr blockaddress(@f, %l) }\n",
    };
    for (const char* text : cases) {
        llvm::LLVMContext context;
        llvm::SMDiagnostic error;
        std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, error, context);
        ASSERT_TRUE(module) << text << error.getMessage().str();
        EXPECT_TRUE(partition_module(*module, 2).parts.empty()) << text;
    }
}

// What runs beside the split (the unit's record) reads the module as the
// front end left it, on a thread of its own or, when the build has no thread
// to spare, on the split's; the split is the one made without it.
TEST(ModulePartition, WorkBesideTheSplitReadsTheModuleBeforeItChanges) {
    // The last argument keeps the order of use lists in the bitcode, so even a change that merely
    // reorders the uses of a value makes the two strings differ.
    auto bitcode = [](const llvm::Module& module) {
        std::string text;
        llvm::raw_string_ostream out(text);
        llvm::WriteBitcodeToFile(module, out, true);
        return text;
    };
    // Reduces a partition to its keys in part order, so that two splits compare as plain lists.
    auto keys = [](const ModulePartition& partition) {
        std::vector<std::string> found;
        for (const PartContents& part : partition.parts) found.push_back(part.key);
        return found;
    };
    // `made` is the number of parts expected back. It is 0 both when a single part is asked for
    // and when the module cannot be split, as with the assembly of the last case.
    const struct {
        const char* text;
        unsigned parts;
        size_t made;
    } cases[] = {{program, 3, 3}, {program, 1, 0}, {"module asm \".globl x\"\n@x = internal global i32 0\n", 2, 0}};
    // Covers both ways of running the extra work named above; the results expected are the same
    // for either budget.
    for (const uint32_t threads : {0u, 1u}) {
        set_thread_budget(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(c.parts) + " parts");
            llvm::LLVMContext context;
            std::unique_ptr<llvm::Module> module = parse(context, c.text);
            ASSERT_TRUE(module);
            // Taken before the split, as the reference for what the callback must see.
            const std::string before = bitcode(*module);
            std::string beside;
            // The callback writes to a local of this loop that is read right after the call, so
            // partition_module must not return before the callback has finished.
            const ModulePartition partition =
                partition_module(*module, c.parts, {}, [&] { beside = bitcode(*module); });
            // Checked ahead of the early exit below, so it also covers modules that stay whole.
            // Were the callback skipped there, `beside` would stay empty and differ from `before`.
            EXPECT_EQ(beside, before);
            ASSERT_EQ(partition.parts.size(), c.made);
            if (c.made == 0) continue;
            // Without a change to the module, reading it too late would go unnoticed and the
            // comparison above would prove nothing.
            EXPECT_NE(bitcode(*module), before) << "the split changes nothing the case could catch";
            llvm::LLVMContext alone_context;
            // The first module has been changed by its split, so the split without a callback
            // starts from a fresh parse in a context of its own.
            std::unique_ptr<llvm::Module> alone = parse(alone_context, c.text);
            EXPECT_EQ(keys(partition), keys(partition_module(*alone, c.parts)));
        }
    }
    // The budget outlives this test, so it is set back for the tests that run after it in the same
    // process.
    set_thread_budget(0);
}

// The inline function f is reached in three ways at once: through its alias from g, by a direct
// call from h and by its address in @table. An alias must stay with its target's definition, which
// limits how f may be copied. The test asks only that the module is split, not how.
TEST(ModulePartition, SplitsAnInlineFunctionWithAnAliasAndItsAddressTaken) {
    const char* const text = R"(
@f_alias = linkonce_odr alias i32 (), ptr @f
@table = global [1 x ptr] [ptr @f]
define linkonce_odr i32 @f() { ret i32 1 }
define i32 @g() {
  %r = call i32 @f_alias()
  ret i32 %r
}
define i32 @h() {
  %r = call i32 @f()
  ret i32 %r
}
)";
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = parse(context, text);
    ASSERT_TRUE(module);
    EXPECT_FALSE(partition_module(*module, 2).parts.empty());
}

// An inline function that some parts call only on cold paths (a cleanup, a
// path to a throw) is emitted by one part; the parts that call it on a hot
// path borrow it for inlining and the others only declare it. One called
// only on hot paths is copied as before.
TEST(ModulePartition, KeepsAnInlineFunctionCalledOnColdPathsInOnePart) {
    // release is called on the cold paths of on_cleanup and before_failing and on the hot path of
    // hot, while touch is called on the hot path of all three. The cold calls sit one block away
    // from what makes them cold: %unwind follows the landing pad, and %failed reaches the
    // unreachable through %report. A look at the calling block's own terminator is therefore not
    // enough in before_failing.
    const char* const text = R"(
declare void @may_throw()
declare void @fail() noreturn
declare i32 @personality(...)
define linkonce_odr void @release(ptr %p) {
  store i32 0, ptr %p
  ret void
}
define linkonce_odr void @touch(ptr %p) {
  store i32 1, ptr %p
  ret void
}
define void @on_cleanup(ptr %p) personality ptr @personality {
  call void @touch(ptr %p)
  invoke void @may_throw() to label %done unwind label %cleanup
done:
  ret void
cleanup:
  %l = landingpad { ptr, i32 } cleanup
  br label %unwind
unwind:
  call void @release(ptr %p)
  resume { ptr, i32 } %l
}
define void @before_failing(ptr %p) {
  call void @touch(ptr %p)
  %v = load i32, ptr %p
  %z = icmp eq i32 %v, 0
  br i1 %z, label %failed, label %fine
failed:
  call void @release(ptr %p)
  br label %report
report:
  call void @fail()
  unreachable
fine:
  %a = add i32 %v, 1
  %b = mul i32 %a, 3
  %c = add i32 %b, 5
  %d = mul i32 %c, 7
  store i32 %d, ptr %p
  ret void
}
define void @hot(ptr %p) {
  call void @touch(ptr %p)
  call void @release(ptr %p)
  %v = load i32, ptr %p
  %a = add i32 %v, 1
  %b = mul i32 %a, 3
  %c = add i32 %b, 5
  %d = mul i32 %c, 7
  %e = add i32 %d, 9
  %f = mul i32 %e, 11
  store i32 %f, ptr %p
  ret void
}
)";
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = parse(context, text);
    ASSERT_TRUE(module);
    const ModulePartition partition = written(partition_module(*module, 3), *module);
    ASSERT_EQ(partition.parts.size(), 3u);
    // The parts are read into the same context as the module. It is declared earlier and so
    // destroyed later than this vector.
    std::vector<std::unique_ptr<llvm::Module>> parts;
    std::map<std::string, unsigned> part_of;
    std::vector<unsigned> owners; // parts that emit release
    for (unsigned part = 0; part < 3; ++part) {
        Result<std::unique_ptr<llvm::Module>> extracted = checked_part(partition, part, context);
        ASSERT_TRUE(extracted) << extracted.error();
        // These three are strong functions, so each has a body in one part, and this finds which.
        // Elsewhere the lookup gives null or a declaration.
        for (const char* name : {"on_cleanup", "before_failing", "hot"})
            if (const llvm::Function* function = (*extracted)->getFunction(name);
                function && !function->isDeclaration())
                part_of[name] = part;
        const llvm::Function* release = (*extracted)->getFunction("release");
        // Null means that the part does not mention release at all. A borrowed body counts as a
        // declaration for the linker, so only a part that emits the function becomes an owner.
        if (release && !release->isDeclarationForLinker()) {
            owners.push_back(part);
            // weak_odr and not linkonce_odr: LLVM may drop an unused linkonce function, but other
            // parts rely on this one copy being emitted.
            EXPECT_TRUE(release->hasWeakODRLinkage());
        }
        // A declaration cannot have linkonce_odr linkage, so this also shows that the part holds a
        // real copy of touch rather than a reference to another part's.
        EXPECT_TRUE((*extracted)->getFunction("touch")->hasLinkOnceODRLinkage()) << part;
        parts.push_back(std::move(*extracted));
    }
    ASSERT_EQ(part_of.size(), 3u);
    ASSERT_EQ(owners.size(), 1u);
    // If hot shared the owner's part it would use the definition there, and the check of the
    // borrowed body that follows could not hold.
    EXPECT_NE(owners.front(), part_of["hot"]) << "the case of a function lent to a hot caller is not exercised";
    EXPECT_TRUE(parts[part_of["hot"]]->getFunction("release")->hasAvailableExternallyLinkage());
    for (const char* cold_caller : {"on_cleanup", "before_failing"})
        if (part_of[cold_caller] != owners.front()) {
            // isDeclaration() is false for a borrowed body, so this demands that a cold caller
            // outside the owner's part gets no body at all. When a cold caller shares that part,
            // there is nothing to check for it.
            EXPECT_TRUE(parts[part_of[cold_caller]]->getFunction("release")->isDeclaration()) << cold_caller;
        }
}

// Small strong functions of about 100 instructions each beside one large
// function; `changed` gives one small function another constant and one
// instruction more.
std::string function_body(size_t instructions, size_t constant) {
    // Builds the rest of a function whose opening line the caller has written, with %x as its
    // parameter. Each value feeds the next: function_body(3, 5) gives %v0 = %x + 5, %v1 = %v0 * 3,
    // %v2 = %v1 * 3 and a return of %v2. That is one instruction more than the argument, which has
    // to be at least 1 for a last value to exist.
    std::string text = "  %v0 = add i32 %x, " + std::to_string(constant) + "\n";
    for (size_t i = 1; i < instructions; ++i)
        text += "  %v" + std::to_string(i) + " = mul i32 %v" + std::to_string(i - 1) + ", 3\n";
    return text + "  ret i32 %v" + std::to_string(instructions - 1) + "\n}\n";
}

std::string small_and_large_functions(size_t small, bool changed) {
    auto body = function_body;
    // For 300 small functions the large body has 33000 operations and a return, more than the
    // 30000 instructions of all the small ones together.
    std::string text = "define i32 @large(i32 %x) {\n" + body(small * 110, 1);
    // The constant f keeps the bodies distinct. With `changed`, the function in the middle,
    // small150 of 300, gets 101 instructions instead of 100 and the constant 7 instead of 150.
    for (size_t f = 0; f < small; ++f)
        text += "define i32 @small" + std::to_string(f) + "(i32 %x) {\n" +
                (f == small / 2 && changed ? body(100, 7) : body(99, f));
    return text;
}

// Parts kept from one build to the next: before optimisation, and for code
// generation (unoptimised builds).
TEST(ModulePartition, SmallFunctionsTakeAPartForEachPartsWorthAndStayThereWhenOneChanges) {
    for (const bool code : {false, true}) {
        SCOPED_TRACE(code);
        // Indexed by `changed`: entry 0 holds the names in each part for the original text, entry
        // 1 for the edited one.
        std::vector<std::vector<std::string>> definitions_by_part[2];
        for (const bool changed : {false, true}) {
            // Each build parses into a context of its own. Only strings leave the loop, so nothing
            // refers to a module that is gone.
            llvm::LLVMContext context;
            llvm::SMDiagnostic error;
            std::unique_ptr<llvm::Module> module =
                llvm::parseAssemblyString(small_and_large_functions(300, changed), error, context);
            ASSERT_TRUE(module) << error.getMessage().str();
            const ModulePartition partition =
                written(code ? partition_code(*module, 2, false) : partition_module(*module, 2), *module);
            // One part for the large function, one for each 6000 instructions of small ones.
            ASSERT_EQ(partition.parts.size(), 7u);
            for (const PartContents& part : partition.parts) {
                std::vector<std::string> names;
                // A part's flags run parallel to the partition's list of definitions: flag n tells
                // whether the part defines name n.
                for (size_t n = 0; n < partition.definitions.size(); ++n)
                    if (part.definitions[n]) names.push_back(partition.definitions[n]);
                // The large function must be alone in its part. That leaves 300 small ones for six
                // parts, 50 on average, and the bounds of 20 and 80 leave room for an uneven
                // spread.
                if (std::find(names.begin(), names.end(), "large") != names.end())
                    EXPECT_EQ(names.size(), 1u);
                else
                    EXPECT_THAT(names, testing::SizeIs(testing::AllOf(testing::Ge(20u), testing::Le(80u))));
                definitions_by_part[changed].push_back(std::move(names));
            }
        }
        // Compares the parts in order as well as their contents. The extra instruction in small150
        // must not push any neighbour into another part, or that part would have to be compiled
        // again too.
        EXPECT_EQ(definitions_by_part[0], definitions_by_part[1]);
    }
}

// Classes whose members call one another and an inline helper of their
// class, beside a large function: each class's members, under every form of
// their names (members, a local entity of a member, a thunk, the virtual
// table), take one part, which borrows none of them and copies the helper
// alone; a class whose members weigh more than half a part's share spreads
// them as other small definitions.
TEST(ModulePartition, AClassesMembersTakeOnePart) {
    // Weighs 20001 instructions, far more than any class below.
    std::string text = "define i32 @large(i32 %x) {\n" + function_body(20000, 1);
    std::vector<std::string> heavy;
    // Sixty members of 61 instructions make 3660 for the class, more than half of the 6000 that
    // the test before counts as a part's worth. This is the class expected to be spread.
    for (size_t m = 0; m < 60; ++m) {
        // In an Itanium mangled name the length stands before each identifier. Member 0 becomes
        // _ZN5Heavy2m0Ev and member 12 becomes _ZN5Heavy3m12Ev, so the number has to count the
        // digits.
        heavy.push_back("_ZN5Heavy" + std::to_string(1 + std::to_string(m).size()) + "m" + std::to_string(m) + "Ev");
        text += "define i32 @" + heavy.back() + "(i32 %x) {\n" + function_body(60, m);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> classes; // helper, members
    for (size_t c = 0; c < 60; ++c) {
        // The same length rule applies: class 7 is 5Item7 and class 12 is 6Item12. A wrong length
        // would make the names unreadable as members of one class.
        const std::string name = std::to_string(4 + std::to_string(c).size()) + "Item" + std::to_string(c);
        // D2 and D1 are the base and complete object destructors, _ZTv a virtual thunk, and the
        // _ZZ name the call operator of a lambda inside mark(int). The class name sits at a
        // different place in several of these, so grouping by a common prefix would not bring them
        // together.
        const std::string helper = "_ZN" + name + "6detachEv", base = "_ZN" + name + "D2Ev",
                          complete = "_ZN" + name + "D1Ev", thunk = "_ZTv0_n24_N" + name + "D1Ev",
                          mark = "_ZN" + name + "4markEi", local = "_ZZN" + name + "4markEiENKUlvE_clEv";
        // Writes a strong function that calls `callee` and then runs a plain body: 62
        // instructions, so the five members of a class weigh 310 and stay well below the limit
        // that Heavy passes.
        auto add = [&](const std::string& function, const std::string& callee) {
            text += "define i32 @" + function + "(i32 %x) {\n  %c = call i32 @" + callee + "(i32 %x)\n" +
                    function_body(60, c);
        };
        text += "define linkonce_odr i32 @" + helper + "(i32 %x) {\n" + function_body(30, c);
        // The calls form two chains that end at the helper: thunk to complete to base to helper,
        // and mark to local to helper. Splitting a class would thus cut at least one call or a
        // reference from its table.
        add(base, helper);
        add(complete, base);
        add(thunk, complete);
        add(local, helper);
        add(mark, local);
        text += "@_ZTV" + name + " = constant [2 x ptr] [ptr @" + complete + ", ptr @" + thunk + "]\n";
        classes.push_back({helper, {base, complete, thunk, local, mark, "_ZTV" + name}});
    }
    llvm::LLVMContext context;
    llvm::SMDiagnostic error;
    std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, error, context);
    ASSERT_TRUE(module) << error.getMessage().str();
    // No bitcode is written, because the test reads only the flags of the partition and extracts
    // no part.
    const ModulePartition partition = partition_module(*module, 2);
    ASSERT_GE(partition.parts.size(), 4u);
    // Maps a name to its position in the flags. The lookups below use at(), which throws for a
    // name missing from the partition instead of quietly adding position 0.
    std::map<std::string, size_t> index;
    for (size_t n = 0; n < partition.definitions.size(); ++n) index[partition.definitions[n]] = n;
    for (const auto& [helper, members] : classes) {
        SCOPED_TRACE(helper);
        // Sets of part numbers: members spread over two parts would leave two entries in `parts`.
        std::set<size_t> parts, helper_parts;
        for (size_t part = 0; part < partition.parts.size(); ++part) {
            const PartContents& contents = partition.parts[part];
            for (const std::string& member : members) {
                if (contents.definitions[index.at(member)]) parts.insert(part);
                EXPECT_FALSE(contents.imports[index.at(member)]) << member << " lent to part " << part;
            }
            if (contents.definitions[index.at(helper)]) helper_parts.insert(part);
        }
        EXPECT_EQ(parts.size(), 1u);
        // The helper is inline and could be copied anywhere, but all of its callers are in the
        // class's one part, so a copy elsewhere would be wasted.
        EXPECT_EQ(helper_parts, parts);
    }
    std::set<size_t> heavy_parts;
    for (size_t part = 0; part < partition.parts.size(); ++part)
        for (const std::string& member : heavy)
            if (partition.parts[part].definitions[index.at(member)]) heavy_parts.insert(part);
    // Above half a part's share, keeping the class together is given up, so its members must show
    // up in at least two parts.
    EXPECT_GT(heavy_parts.size(), 1u);
}

// Large functions of different sizes and small ones; the `changed` one
// gets another constant.
std::string mixed_functions(const std::string& changed) {
    // The sizes rise from 300 for large0 to 740 for large11 in steps of 40. Only the constant of
    // the function named `changed` differs, never its size, and an empty name changes nothing
    // because no function has one.
    std::string text;
    auto add = [&](const std::string& name, size_t instructions, size_t constant) {
        text += "define i32 @" + name + "(i32 %x) {\n" + function_body(instructions, name == changed ? 7777 : constant);
    };
    for (size_t f = 0; f < 12; ++f) add("large" + std::to_string(f), 300 + 40 * f, f);
    for (size_t f = 0; f < 200; ++f) add("small" + std::to_string(f), 99, f);
    return text;
}

std::vector<std::string> names_in(const ModulePartition& partition, size_t part) {
    // Names come out in the order of the partition's list, so the results for two parts can be
    // compared directly.
    std::vector<std::string> names;
    for (size_t n = 0; n < partition.definitions.size(); ++n)
        if (partition.parts[part].definitions[n]) names.push_back(partition.definitions[n]);
    return names;
}

// An edited definition, large or small, takes one part more, of its own:
// the others hold what they held without it, and keep their keys when it
// is edited again; in a split to optimise and in one to generate code alike.
TEST(ModulePartition, AnEditedDefinitionTakesAPartOfItsOwn) {
    for (const bool code_only : {false, true})
        for (const std::string edited : {"large5", "small100"}) {
            SCOPED_TRACE(edited + (code_only ? " code only" : ""));
            // Returns a partition that is read after its module and context are gone; the test
            // uses just its names, flags and keys. A text that does not parse gives a partition
            // without parts, which the size checks below reject.
            auto split = [code_only](const std::string& changed, const std::vector<std::string>& edits) {
                llvm::LLVMContext context;
                llvm::SMDiagnostic error;
                std::unique_ptr<llvm::Module> module =
                    llvm::parseAssemblyString(mixed_functions(changed), error, context);
                if (!module) return ModulePartition{};
                return code_only ? partition_code(*module, 4, false, edits) : partition_module(*module, 4, edits);
            };
            // `plain` splits the original text with no edits, `first` the same text with the
            // function named as edited, and `again` the text with its constant really changed. The
            // first pair shows what naming an edit moves, the second pair what the edit itself
            // changes.
            const ModulePartition plain = split("", {}), first = split("", {edited}), again = split(edited, {edited});
            ASSERT_GE(plain.parts.size(), 4u);
            ASSERT_EQ(first.parts.size(), plain.parts.size() + 1);
            ASSERT_EQ(again.parts.size(), first.parts.size());
            // The additional part comes last, so the indexes of the others are the same in all
            // three partitions.
            const size_t own = plain.parts.size();
            EXPECT_EQ(names_in(first, own), std::vector<std::string>{edited});
            for (size_t part = 0; part < own; ++part) {
                std::vector<std::string> expected = names_in(plain, part);
                // The part that held the edited function in `plain` must hold the same names less
                // that one; for the other parts this erases nothing.
                std::erase(expected, edited);
                EXPECT_EQ(names_in(first, part), expected) << part;
            }
            for (size_t part = 0; part <= own; ++part) {
                ASSERT_FALSE(first.parts[part].key.empty()) << part;
                // One comparison for both directions: the keys must be equal in each part but the
                // edited function's own, and must differ there.
                EXPECT_EQ(first.parts[part].key == again.parts[part].key, part != own) << part;
            }
        }
}

// Functions that share an inline helper, a string, an internal counter, a
// global read under a range and an outside function.
const char* const keyed_program = R"(
%pair = type { i32, i32 }
@.str = private unnamed_addr constant [4 x i8] c"abc\00"
@hits = internal global i32 0
@limit = global i32 10
declare i32 @ext(i32)
declare i32 @puts(ptr)

define linkonce_odr i32 @helper(i32 %x) {
  %y = mul i32 %x, 3
  ret i32 %y
}
define i32 @count() {
  %v = load i32, ptr @hits, align 4
  %w = add nsw i32 %v, 1
  store i32 %w, ptr @hits, align 4
  ret i32 %w
}
define i32 @callee(i32 %x) {
  %y = call i32 @ext(i32 %x)
  ret i32 %y
}
define i32 @first(i32 %x) {
  %p = alloca %pair
  %q = getelementptr %pair, ptr %p, i32 0, i32 1
  store i32 %x, ptr %q
  %v = load i32, ptr %q
  %a = call i32 @callee(i32 %v)
  %b = call i32 @helper(i32 %a)
  ret i32 %b
}
define i32 @second() {
  %s = call i32 @puts(ptr @.str)
  %c = call i32 @count()
  %r = add i32 %s, %c
  ret i32 %r
}
define i32 @third() {
  %l = load i32, ptr @limit, !range !0
  %h = call i32 @helper(i32 %l)
  %c = call i32 @count()
  %r = add i32 %h, %c
  ret i32 %r
}
define i32 @fourth(i32 %x) {
  %a = add i32 %x, 7
  %b = call i32 @helper(i32 %a)
  ret i32 %b
}
define i32 @fifth(i32 %x) {
  %v = load i32, ptr @limit, align 4
  %a = mul nsw i32 %x, 5
  %r = add i32 %a, %v
  ret i32 %r
}
!0 = !{i32 0, i32 100}
)";

// One textual edit of a program and the definitions it affects. An empty `from` stands for no
// edit, and an empty `changes` demands that no key moves, as when a string or a type just gets
// another number.
struct KeyEdit {
    const char* what;
    std::string from, to;
    std::vector<std::string> changes; // the parts holding these change, no other
};

// Splits the program and each edit of it into three parts with `split`: the
// keys of exactly the parts holding what the edit changes differ.
void expect_keys_follow(const char* program, const std::vector<KeyEdit>& edits,
                        ModulePartition (*split)(llvm::Module&, unsigned)) {
    // The split comes in as a plain function pointer, which the lambdas without captures at the
    // callers convert to. A failed parse is recorded and gives no parts, so the size checks stop
    // the test.
    auto split_text = [&](const std::string& text, llvm::LLVMContext& context) {
        llvm::SMDiagnostic error;
        std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, error, context);
        EXPECT_TRUE(module) << error.getMessage().str();
        return module ? split(*module, 3) : ModulePartition{};
    };
    llvm::LLVMContext base_context;
    const ModulePartition base = split_text(program, base_context);
    ASSERT_EQ(base.parts.size(), 3u);
    // A part is affected when it defines or borrows one of the names, since a borrowed body is
    // compiled into the part's code too. For the name hits this accepts hits itself and any name
    // beginning with hits.zoq., but not a longer name such as hits2.
    auto holds = [&](const PartContents& part, const std::vector<std::string>& names) {
        for (size_t n = 0; n < base.definitions.size(); ++n)
            for (const std::string& name : names)
                // An internal definition that several parts use is renamed.
                if ((part.definitions[n] || part.imports[n]) &&
                    (base.definitions[n] == name || base.definitions[n].starts_with(name + ".zoq.")))
                    return true;
        return false;
    };
    for (const KeyEdit& edit : edits) {
        SCOPED_TRACE(edit.what);
        std::string text = program;
        // Replaces each occurrence and moves past the new text. This matters when the new text
        // contains the old one: after @.str becomes @.str.7, searching from the same place would
        // find it again without end.
        for (size_t at = 0; !edit.from.empty() && (at = text.find(edit.from, at)) != std::string::npos;
             at += edit.to.size())
            text.replace(at, edit.from.size(), edit.to);
        // A fresh context for each edit. Named types are unique within a context, so a second
        // %pair parsed into a shared one would be renamed.
        llvm::LLVMContext context;
        const ModulePartition edited = split_text(text, context);
        ASSERT_EQ(edited.parts.size(), base.parts.size());
        std::vector<bool> changed, expected;
        for (size_t part = 0; part < base.parts.size(); ++part) {
            ASSERT_FALSE(edited.parts[part].key.empty());
            // The edit must not move definitions between parts; otherwise a changed key could come
            // from another distribution rather than from the edit.
            EXPECT_EQ(edited.parts[part].definitions, base.parts[part].definitions);
            changed.push_back(edited.parts[part].key != base.parts[part].key);
            expected.push_back(holds(base.parts[part], edit.changes));
        }
        // Comparing the whole lists catches both mistakes: a key that stays although its part
        // changed would let old code be reused, and a key that moves needlessly costs a compile.
        EXPECT_EQ(changed, expected);
    }
}

TEST(ModulePartition, PartKeysChangeExactlyWithWhatThePartHolds) {
    // The pairs show how far a change reaches. New attributes on callee reach first, which calls
    // it, while a new initialiser of @limit leaves its readers third and fifth alone, as they
    // depend on the declaration. Changing the text of the string moves the key of second, but a
    // new number for the string or for %pair moves none. The aligned load of @limit occurs in
    // fifth only; the load in third carries a range instead.
    expect_keys_follow(
        keyed_program,
        {
            {"unchanged", "", "", {}},
            {"a body's literal", "mul nsw i32 %x, 5", "mul nsw i32 %x, 6", {"fifth"}},
            {"a flag", "mul nsw i32 %x, 5", "mul i32 %x, 5", {"fifth"}},
            {"an alignment", "load i32, ptr @limit, align 4", "load i32, ptr @limit, align 2", {"fifth"}},
            {"a lent function's body", "add nsw i32 %v, 1", "add nsw i32 %v, 2", {"count"}},
            {"an attached range", "i32 0, i32 100}", "i32 0, i32 99}", {"third"}},
            {"a copied helper", "mul i32 %x, 3", "mul i32 %x, 4", {"helper"}},
            {"a called function's signature",
             "define i32 @callee(i32 %x) {",
             "define i32 @callee(i32 %x) nounwind {",
             {"callee", "first"}},
            {"an outside function's declaration",
             "declare i32 @ext(i32)",
             "declare i32 @ext(i32) readnone",
             {"callee"}},
            {"a global's initialiser", "@limit = global i32 10", "@limit = global i32 11", {"limit"}},
            {"an internal global's initialiser",
             "@hits = internal global i32 0",
             "@hits = internal global i32 3",
             {"hits"}},
            {"a string", "c\"abc\\00\"", "c\"abd\\00\"", {"second"}},
            {"a string's number", "@.str", "@.str.7", {}},
            {"a type's number", "%pair", "%pair.12", {}},
        },
        [](llvm::Module& module, unsigned parts) { return partition_module(module, parts); });
}

// Unoptimised functions with debug information: a global the compile unit
// lists, a type that refers to itself through a member, variables and lines.
const char* const debug_program = R"(
@limit = global i32 10, !dbg !5

define i32 @first(i32 %x) !dbg !20 {
  %p = alloca i32, align 4
    #dbg_declare(ptr %p, !21, !DIExpression(), !22)
  store i32 %x, ptr %p, align 4, !dbg !22
  %v = load i32, ptr %p, align 4, !dbg !23
  ret i32 %v, !dbg !23
}
define i32 @second(ptr %n) !dbg !30 {
  %p = alloca ptr, align 8
  %q = alloca ptr, align 8
    #dbg_declare(ptr %p, !31, !DIExpression(), !33)
    #dbg_declare(ptr %q, !32, !DIExpression(), !33)
  store ptr %n, ptr %p, align 8, !dbg !33
  store ptr %n, ptr %q, align 8, !dbg !33
  %v = load i32, ptr %n, align 4, !dbg !33
  ret i32 %v, !dbg !33
}
define i32 @third() !dbg !40 {
  %v = load i32, ptr @limit, align 4, !dbg !41
  ret i32 %v, !dbg !41
}
define i32 @fourth(i32 %x) !dbg !50 {
  %a = add i32 %x, 7, !dbg !51
  ret i32 %a, !dbg !51
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!1, !2}
!0 = distinct !DICompileUnit(language: DW_LANG_C_plus_plus_14, file: !3, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, globals: !4)
!1 = !{i32 7, !"Dwarf Version", i32 5}
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !DIFile(filename: "unit.cpp", directory: "/build", checksumkind: CSK_MD5, checksum: "0123456789abcdef0123456789abcdef")
!4 = !{!5}
!5 = !DIGlobalVariableExpression(var: !6, expr: !DIExpression())
!6 = distinct !DIGlobalVariable(name: "limit", scope: !0, file: !3, line: 1, type: !7, isLocal: false, isDefinition: true)
!7 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!8 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "node", file: !3, line: 2, size: 128, elements: !9, identifier: "_ZTS4node")
!9 = !{!10, !11}
!10 = !DIDerivedType(tag: DW_TAG_member, name: "value", scope: !8, file: !3, line: 2, baseType: !7, size: 32)
!11 = !DIDerivedType(tag: DW_TAG_member, name: "next", scope: !8, file: !3, line: 2, baseType: !12, size: 64, offset: 64)
!12 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !8, size: 64)
!13 = !DISubroutineType(types: !14)
!14 = !{!7, !7}
!15 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "node", file: !3, line: 2, size: 128, elements: !16, identifier: "_ZTS4node")
!16 = !{!17, !18}
!17 = !DIDerivedType(tag: DW_TAG_member, name: "value", scope: !15, file: !3, line: 2, baseType: !7, size: 32)
!18 = !DIDerivedType(tag: DW_TAG_member, name: "next", scope: !15, file: !3, line: 2, baseType: !19, size: 64, offset: 64)
!19 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !15, size: 64)
!20 = distinct !DISubprogram(name: "first", scope: !3, file: !3, line: 3, type: !13, scopeLine: 3, spFlags: DISPFlagDefinition, unit: !0)
!21 = !DILocalVariable(name: "x", arg: 1, scope: !20, file: !3, line: 3, type: !7)
!22 = !DILocation(line: 3, column: 5, scope: !20)
!23 = !DILocation(line: 4, column: 5, scope: !20)
!30 = distinct !DISubprogram(name: "second", scope: !3, file: !3, line: 5, type: !13, scopeLine: 5, spFlags: DISPFlagDefinition, unit: !0)
!31 = !DILocalVariable(name: "n", arg: 1, scope: !30, file: !3, line: 5, type: !12)
!32 = !DILocalVariable(name: "m", scope: !30, file: !3, line: 6, type: !12)
!33 = !DILocation(line: 6, column: 3, scope: !30)
!40 = distinct !DISubprogram(name: "third", scope: !3, file: !3, line: 7, type: !13, scopeLine: 7, spFlags: DISPFlagDefinition, unit: !0)
!41 = !DILocation(line: 8, column: 3, scope: !40)
!50 = distinct !DISubprogram(name: "fourth", scope: !3, file: !3, line: 9, type: !13, scopeLine: 9, spFlags: DISPFlagDefinition, unit: !0)
!51 = !DILocation(line: 10, column: 3, scope: !50)
)";

// Parts for code generation keep the debug information; their keys cover it.
TEST(ModulePartition, DebugPartKeysChangeExactlyWithWhatThePartHolds) {
    // The compile unit lists the global's description and each function here belongs to that unit,
    // so an edit to the description reaches all parts.
    const std::vector<std::string> every = {"first", "second", "third", "fourth", "limit"};
    // !8 and !15 are two distinct nodes with the same name and identifier. Turning the second
    // variable's type from !12 into !19 keeps everything that can be read off the types but makes
    // them two instead of one, and the key must notice. Matching `scope: !8` and the text up to
    // !33 confines each edit to one place. The checksum of the source is expected to leave the
    // keys alone.
    expect_keys_follow(
        debug_program,
        {
            {"unchanged", "", "", {}},
            {"a line of a body", "!DILocation(line: 4,", "!DILocation(line: 40,", {"first"}},
            {"a variable's name", "name: \"x\"", "name: \"y\"", {"first"}},
            {"a member of a type that refers to itself",
             "name: \"next\", scope: !8",
             "name: \"link\", scope: !8",
             {"second"}},
            {"two variables of one type now of two such types", "type: !12)\n!33", "type: !19)\n!33", {"second"}},
            {"a listed global's line", "file: !3, line: 1,", "file: !3, line: 11,", every},
            {"the source's checksum", "0123456789abcdef0123", "fedcba98765432100123", {}},
        },
        [](llvm::Module& module, unsigned parts) { return partition_code(module, parts, false); });
}

// A listed global whose type's template argument is the global itself, as a
// class's static record of its own constructors is: keying its parts ends.
TEST(ModulePartition, DebugPartKeysOfAGlobalItsOwnTypeNames) {
    std::string program = debug_program;
    // The first pair adds the new description to the compile unit's list, the second defines
    // @record and attaches the same description to it. Both are needed for the cycle to be reached
    // from the unit as well as from the global.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"!4 = !{!5}", "!4 = !{!5, !60}"},
             {"@limit = global i32 10, !dbg !5", "@limit = global i32 10, !dbg !5\n@record = global i32 1, !dbg !60"}})
        program.replace(program.find(from), from.size(), to);
    // Closes the cycle: @record carries !60, whose variable !61 has the type !62, whose template
    // argument !64 has the value @record again. A walk that did not remember what it has visited
    // would go round for ever.
    program += R"(!60 = !DIGlobalVariableExpression(var: !61, expr: !DIExpression())
!61 = distinct !DIGlobalVariable(name: "record", scope: !0, file: !3, line: 12, type: !62, isLocal: false, isDefinition: true)
!62 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "profile<&record>", file: !3, line: 12, size: 32, templateParams: !63, identifier: "_ZTS7profileIXadL_Z6recordEEE")
!63 = !{!64}
!64 = !DITemplateValueParameter(name: "Self", type: !12, value: ptr @record)
)";
    // The record is on the compile unit's list too, so its line counts for each part, as that of
    // limit does in the test before.
    const std::vector<std::string> every = {"first", "second", "third", "fourth", "limit", "record"};
    expect_keys_follow(program.c_str(),
                       {
                           {"unchanged", "", "", {}},
                           {"the record's line", "file: !3, line: 12,", "file: !3, line: 13,", every},
                       },
                       [](llvm::Module& module, unsigned parts) { return partition_code(module, parts, false); });
}

// The threads that key the parts start from one digest of the frame and of
// the walk over the named metadata: each goes on as a fresh digest would,
// whatever that digested first.
TEST(ModulePartition, KeyDigestsThatStartFromTheFramesGoOnAsFreshOnes) {
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = parse(context, debug_program);
    ASSERT_TRUE(module);
    // Plays the part of the shared starting point: it digests the frame, and then the named
    // metadata through sharing() with no functions. The loop copies it in that state.
    IrDigest framed(*module);
    const std::string frame = framed.module_frame();
    framed.sharing({});
    for (const llvm::Function& function : *module) {
        SCOPED_TRACE(function.getName().str());
        // Both digests are made anew for each function, so neither has seen an earlier one. The
        // copy differs from the fresh one just by what `framed` had digested.
        IrDigest fresh(*module), copy(framed);
        const std::string definition = fresh.definition(function), sharing = fresh.sharing({&function});
        EXPECT_EQ(copy.definition(function), definition);
        EXPECT_EQ(copy.sharing({&function}), sharing);
        // The frame is asked for last here, after a definition and its sharing, but was asked for
        // first above. Equal results show that the order of the calls does not matter.
        EXPECT_EQ(fresh.module_frame(), frame);
    }
}

// A part holding what its key would leave out gets none; the others keep theirs.
TEST(ModulePartition, APartHoldingWhatKeysLeaveOutHasNone) {
    // The added function returns a dso_local_equivalent constant, the one thing in this program
    // that keys do not cover.
    const std::string text =
        std::string(keyed_program) + "define ptr @sixth() {\n  ret ptr dso_local_equivalent @puts\n}\n";
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = parse(context, text);
    ASSERT_TRUE(module);
    const ModulePartition partition = written(partition_module(*module, 3), *module);
    ASSERT_EQ(partition.parts.size(), 3u);
    // The position of sixth in the list of definitions, used below as an index into each part's
    // flags.
    const size_t sixth =
        std::find(partition.definitions.begin(), partition.definitions.end(), "sixth") - partition.definitions.begin();
    for (const PartContents& part : partition.parts)
        EXPECT_EQ(part.key.empty(), part.definitions[sixth] || part.imports[sixth]);
}

// A part read from a split into three holds in its context none of the
// initialisers of 4 MiB that only the other parts keep, which reading the
// split's bitcode builds: the heap grows by the part's own alone.
TEST(ModulePartition, APartsContextHoldsOnlyTheInitialisersItKeeps) {
    // 4 MiB, that is 4194304 bytes for each of the three arrays.
    constexpr size_t size = 4 << 20;
    std::string text;
    // Each array is internal and has one function that reads it, so an array is needed only where
    // its reader is.
    for (const char* k : {"0", "1", "2"})
        text += std::string("@big") + k + " = internal constant [" + std::to_string(size) +
                " x i8] zeroinitializer\ndefine i8 @get" + k + "(i64 %i) {\n  %p = getelementptr i8, ptr @big" + k +
                ", i64 %i\n  %v = load i8, ptr %p\n  ret i8 %v\n}\n";
    llvm::LLVMContext context;
    std::unique_ptr<llvm::Module> module = parse(context, text);
    ASSERT_TRUE(module);
    // The text uses zeroinitializer to stay short, and the real bytes are put in here. The fill
    // values 1, 2 and 3 are not zero, because LLVM turns an all-zero array back into a form
    // without data, and they differ, because equal constants are shared within a context.
    for (uint8_t k = 0; k < 3; ++k)
        module->getNamedGlobal("big" + std::to_string(k))
            ->setInitializer(llvm::ConstantDataArray::get(context, llvm::ArrayRef(std::vector<uint8_t>(size, k + 1))));
    const ModulePartition partition = written(partition_module(*module, 3), *module);
    ASSERT_EQ(partition.parts.size(), 3u);
    std::set<int64_t> kept; // the initialisers' bytes, each in some part
    for (unsigned part = 0; part < 3; ++part) {
        // Read before the part's context exists, so the growth measured below includes all that
        // the context allocates and still holds.
        const size_t before = ::mallinfo2().uordblks;
        llvm::LLVMContext part_context;
        Result<std::unique_ptr<llvm::Module>> extracted = checked_part(partition, part, part_context);
        ASSERT_TRUE(extracted) << extracted.error();
        // Measured while the extracted module and its context are alive, and before the loop below
        // does any work of its own.
        const size_t held = ::mallinfo2().uordblks - before;
        size_t own = 0;
        for (const llvm::GlobalVariable& variable : (*extracted)->globals()) {
            const auto* data = llvm::dyn_cast<llvm::ConstantDataArray>(variable.getInitializer());
            // Each global in a part must have its full data: a missing or shortened initialiser
            // would make the memory check pass for the wrong reason.
            ASSERT_TRUE(data && data->getNumElements() == size) << variable.getName().str();
            // The last byte identifies the array, since each one is filled with a single value.
            kept.insert(data->getElementAsInteger(size - 1));
            own += size;
        }
        // Half an array is allowed for everything else. A part that keeps one array may hold less
        // than 6 MiB; with a second array left over it would hold at least 8 MiB and fail.
        EXPECT_LT(held, own + size / 2) << part;
    }
    // All three values must turn up, so no array was lost between the parts.
    EXPECT_EQ(kept, (std::set<int64_t>{1, 2, 3}));
}

// The values fit one part for each full 6000 of size, as 35000 / 6000 rounds down to 5, with at
// least one part for an empty module. From 6000 on the default gives at least 2, while with the
// flag set a second part waits until 12000. The last line shows an upper bound: 10000000 gives 7,
// not 1666.
TEST(ModulePartition, PartCountFollowsTheModuleSize) {
    EXPECT_EQ(module_part_count(0), 1u);
    EXPECT_EQ(module_part_count(5999), 1u);
    EXPECT_EQ(module_part_count(6000), 2u);
    EXPECT_EQ(module_part_count(11999), 2u);
    EXPECT_EQ(module_part_count(11999, true), 1u);
    EXPECT_EQ(module_part_count(12000, true), 2u);
    EXPECT_EQ(module_part_count(17999), 2u);
    EXPECT_EQ(module_part_count(35000), 5u);
    EXPECT_EQ(module_part_count(10'000'000), 7u);
}

} // namespace
} // namespace ZOQ::Compiler
