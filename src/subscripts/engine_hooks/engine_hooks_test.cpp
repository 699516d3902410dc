// The hook points of the patched engine, driven by records of the tests' own.
#include <gtest/gtest.h>
#include <scriptarray/scriptarray.h>
#include <scriptstdstring/scriptstdstring.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "zoq_engine_access.h"
#include "zoq_scripting_execution.hpp"

namespace {

// Exercises the engine's hook points by running small scripts and comparing results, exception
// texts and counters. Each fixture creates a fresh engine, while the handlers registered with it
// answer from global variables that a test sets before a run and reads after it. Those globals
// outlive a test, so fixtures and tests reset them. Later tests cover stack limits, stack
// hand-over, thread state, parsing, native calls with many arguments, and foreach loops, whose
// order of destruction is checked through printed text.
int host_calls = 0;
void host() { host_calls++; }
void host_int(int) { host_calls++; }

struct Outcome {
    int result = 0;
    std::string exception;
};

// Owns one engine per test and gathers its compiler messages, which the assertions print when a
// build fails.
class EngineHooks : public ::testing::Test {
protected:
    void SetUp() override {
        host_calls = 0;
        engine = asCreateScriptEngine();
        engine->SetMessageCallback(asFUNCTION(collect), &messages, asCALL_CDECL);
        RegisterStdString(engine);
        engine->RegisterGlobalFunction("void host()", asFUNCTION(host), asCALL_CDECL);
        engine->RegisterGlobalFunction("void host_int(int)", asFUNCTION(host_int), asCALL_CDECL);
    }
    void TearDown() override { engine->ShutDownAndRelease(); }

    static void collect(const asSMessageInfo* message, std::string* messages) {
        *messages += std::string(message->message) + "\n";
    }

    // Each build replaces the module named "test", so module and function pointers from an earlier
    // build must not be used after the next one.
    asIScriptModule* build(const char* code) {
        asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
        module->AddScriptSection("test", code);
        EXPECT_GE(module->Build(), 0) << messages;
        return module;
    }

    // Runs "void main()"; prepare may adjust the context before the run.
    template <typename Prepare>
    Outcome run(const char* code, Prepare prepare) {
        asIScriptModule* module = build(code);
        asIScriptContext* context = engine->CreateContext();
        prepare(context);
        context->Prepare(module->GetFunctionByDecl("void main()"));
        Outcome run;
        run.result = context->Execute();
        // The text is copied into a string because the context that holds it is released next.
        if (run.result == asEXECUTION_EXCEPTION) run.exception = context->GetExceptionString();
        context->Release();
        return run;
    }
    Outcome run(const char* code) {
        return run(code, [](asIScriptContext*) {});
    }

    asIScriptEngine* engine = nullptr;
    std::string messages;
};

// Admission records counting their calls.
int begins = 0, ends = 0, admission = 1;
// Counts the attempt before answering, so a refused run also shows up in begins.
int count_begin() { return begins++, admission; }
void count_end() { ends++; }
const zoq_scripting_execution_observer counting{count_begin, count_end, nullptr, nullptr,
                                                nullptr,     nullptr,   nullptr, nullptr};

void suspend(asIScriptContext* context, void*) { context->Suspend(); }
void abort_run(asIScriptContext* context, void*) { context->Abort(); }

// The four cases cover the ways a run can stop: normal return, division by zero, suspension and
// abort. The endless loops stop only because their line callback suspends or aborts the context.
TEST_F(EngineHooks, EveryAdmittedRunEndsOnceWhateverItsOutcome) {
    engine->SetUserData(const_cast<zoq_scripting_execution_observer*>(&counting), zoq_scripting_execution_user_data);
    struct Case {
        const char* code;
        void (*line_callback)(asIScriptContext*, void*);
        int result;
    } cases[] = {
        {"void main() {}", nullptr, asEXECUTION_FINISHED},
        {"void main() { int a = 0; a = 1 / a; }", nullptr, asEXECUTION_EXCEPTION},
        {"void main() { for (;;) {} }", suspend, asEXECUTION_SUSPENDED},
        {"void main() { for (;;) {} }", abort_run, asEXECUTION_ABORTED},
    };
    for (const Case& c : cases) {
        // The cases share one engine and one pair of counters, so both start from zero each time.
        begins = ends = 0, admission = 1;
        Outcome outcome = run(c.code, [&](asIScriptContext* context) {
            if (c.line_callback) context->SetLineCallback(asFUNCTION(c.line_callback), nullptr, asCALL_CDECL);
        });
        EXPECT_EQ(outcome.result, c.result) << c.code;
        EXPECT_EQ(begins, 1) << c.code;
        EXPECT_EQ(ends, 1) << c.code;
    }
}

// An answer of 0 and a negative answer both keep the script from running, but they differ in the
// exception text and in whether the end is called.
TEST_F(EngineHooks, AdmissionRefusals) {
    engine->SetUserData(const_cast<zoq_scripting_execution_observer*>(&counting), zoq_scripting_execution_user_data);
    begins = ends = 0, admission = 0;
    Outcome nested = run("void main() { host(); }");
    EXPECT_EQ(nested.exception, "Too many nested calls");
    // Answer 0 is still paired with an end, unlike the refusal with -1 below.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(host_calls, 0);

    begins = ends = 0, admission = -1;
    Outcome refused = run("void main() { host(); }");
    EXPECT_EQ(refused.exception, "native execution admission failed");
    EXPECT_EQ(ends, 0);

    // Without an end the record is not consulted at all.
    const zoq_scripting_execution_observer half{count_begin, nullptr, nullptr, nullptr,
                                                nullptr,     nullptr, nullptr, nullptr};
    engine->SetUserData(const_cast<zoq_scripting_execution_observer*>(&half), zoq_scripting_execution_user_data);
    // begins staying at 0 shows that the begin handler was not even asked, although the script ran
    // to its end.
    begins = 0;
    EXPECT_EQ(run("void main() { host(); }").result, asEXECUTION_FINISHED);
    EXPECT_EQ(begins, 0);
    // Later tests use the same global, so the admitting answer is put back.
    admission = 1;
}

// Native reference observer handlers with switchable answers.
int system_answer = 0, system_pop = 0, script_answer = 0, property_answer = 0, store_answer = 0, destructor_answer = 0;
void* property_target = nullptr;
// The pop count is written whatever the answer is; the test that takes a call over sets both.
int on_system_call(void*, int, int* pop) { return *pop = system_pop, system_answer; }
int on_script_call(void*, int) { return script_answer; }
// The address is handed over on each call, so the answer alone decides how the engine uses it.
int on_property(void*, void*, int, void** address) { return *address = property_target, property_answer; }
int on_store(void*, void*) {
    // Here -2 is a value for the tests only: the handler raises its own exception and then returns
    // -1 like a plain failure. This shows whether the engine keeps an exception that is already
    // set.
    if (store_answer == -2) zoq_engine::raise_script_exception(asGetActiveContext(), "handler's own", true);
    return store_answer < 0 ? -1 : store_answer;
}
int on_destructor(void*, void*) { return destructor_answer; }
int copy_answer = 0, copy_function = 0;
// Keeps the function id it was given so that a test can check it afterwards.
int on_copy(void*, void*, void*, int function) { return copy_function = function, copy_answer; }
// The members are filled by position, so this order must follow the record's declaration and not
// the order of the handlers above.
zoq_scripting_native_reference_observer observer{on_system_call, on_copy,       on_property,
                                                 on_script_call, on_destructor, on_store};

// Installs the observer with all answers at 0, which leaves the work to the engine. A test then
// switches on just the answer it is about.
class ReferenceObserver : public EngineHooks {
protected:
    void SetUp() override {
        EngineHooks::SetUp();
        system_answer = system_pop = script_answer = property_answer = store_answer = destructor_answer = 0;
        copy_answer = copy_function = 0;
        engine->SetUserData(&observer, zoq_scripting_native_reference_user_data);
    }
};

// The int argument takes one word, so the handler reports one word to pop. The assignment after
// the call shows that the run continues properly once the call is skipped.
TEST_F(ReferenceObserver, SystemCallsTakenOverPopTheirWords) {
    system_answer = 1, system_pop = 1;
    asIScriptModule* module = build("int after = 0; void main() { host_int(5); after = 7; }");
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    context->Release();
    EXPECT_EQ(host_calls, 0);
    EXPECT_EQ(*static_cast<int*>(module->GetAddressOfGlobalVar(0)), 7);
}

// The handler is asked for main itself too, so answer 1 ends the run as finished before host() is
// reached.
TEST_F(ReferenceObserver, ScriptCallOfTheEntryFunctionFinishesWithoutRunning) {
    script_answer = 1;
    EXPECT_EQ(run("void main() { host(); }").result, asEXECUTION_FINISHED);
    EXPECT_EQ(host_calls, 0);
}

TEST_F(ReferenceObserver, PropertyAddresses) {
    asIScriptModule* module = build("class C { int x = 3; } C c; void main() { c.x = 5; }");
    asIScriptContext* context = engine->CreateContext();
    // The global object is set up while property_answer is still 0, so its own field is used for
    // the initial value.
    module->ResetGlobalVars(context);
    auto* object = static_cast<asIScriptObject*>(module->GetAddressOfGlobalVar(0));
    int elsewhere = 11;
    int* pointer = &elsewhere;
    // With answer 2 the target holds a pointer to the field, and GetAddressOfProperty follows it
    // once. With answer 1, below, the target is the field's address itself.
    property_target = &pointer, property_answer = 2;
    EXPECT_EQ(object->GetAddressOfProperty(0), &elsewhere);
    property_target = &elsewhere, property_answer = 1;
    EXPECT_EQ(object->GetAddressOfProperty(0), &elsewhere);
    property_answer = -1;
    EXPECT_EQ(object->GetAddressOfProperty(0), nullptr);
    // The class has a single property, so index 1 is out of range and gives null.
    EXPECT_EQ(object->GetAddressOfProperty(1), nullptr);

    // The virtual machine's field instructions: 1 (and 2) write through the handler's address.
    property_answer = 2;
    // property_target still is the address of elsewhere. The field instruction writes straight to
    // it for answer 2, without the extra step that GetAddressOfProperty takes above.
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(elsewhere, 5);
    property_answer = -1;
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_EXCEPTION);
    EXPECT_STREQ(context->GetExceptionString(), "native source-object field access is unavailable");
    // Field access goes back to the engine before the context and, at the end of the test, the
    // global object are cleaned up.
    property_answer = 0;
    context->Release();
}

// The script stores an object and then null in a handle field. Answer 1 counts as done, so the run
// finishes although the handler stores nothing.
TEST_F(ReferenceObserver, HandleStores) {
    const char* code = "class C { C@ other; } void main() { C a; C b; @a.other = b; @a.other = null; host(); }";
    store_answer = 1;
    EXPECT_EQ(run(code).result, asEXECUTION_FINISHED);
    // A plain failure gets the engine's own text, while the -2 case below must keep the text
    // raised by the handler.
    store_answer = -1;
    EXPECT_EQ(run(code).exception, "native source-object handle field assignment failed");
    store_answer = -2;
    EXPECT_EQ(run(code).exception, "handler's own");
}

// One-argument object method calls: here a line callback with an object.
void count_line(asIScriptContext*, int* lines) { ++*lines; }

// With answer 0 the callback runs and counts lines; with answer 1 the handler replaces it and
// lines stays 0. In both cases the handler receives -1 as the function id.
TEST_F(ReferenceObserver, ObjectMethodCallsTakenOver) {
    for (int answer : {0, 1}) {
        copy_answer = answer;
        int lines = 0;
        run("void main() { int a = 1; a++; }", [&](asIScriptContext* context) {
            context->SetLineCallback(asFUNCTION(count_line), &lines, asCALL_CDECL_OBJLAST);
        });
        EXPECT_EQ(lines > 0, answer == 0);
        EXPECT_EQ(copy_function, -1);
    }
}

// The count rises to 1 in the first run only. With answer 1 the script destructor is skipped, so
// it must still be 1 after the second.
TEST_F(ReferenceObserver, DestructorRunsTakenOver) {
    const char* code = "class C { ~C() { host(); } } void main() { C c; }";
    EXPECT_EQ(run(code).result, asEXECUTION_FINISHED);
    EXPECT_EQ(host_calls, 1);
    destructor_answer = 1;
    EXPECT_EQ(run(code).result, asEXECUTION_FINISHED);
    EXPECT_EQ(host_calls, 1);
}

// The limit is in bytes. The int arguments of 2000 nested calls alone need 8000 bytes, well over
// 4096, so the unmarked function overflows.
TEST_F(EngineHooks, NativeAdaptersAreExemptFromTheStackLimit) {
    engine->SetEngineProperty(asEP_MAX_STACK_SIZE, 4096);
    const char* code = "int deep(int n) { return n == 0 ? 0 : 1 + deep(n - 1); } void main() { deep(2000); }";
    EXPECT_EQ(run(code).exception, "Stack overflow");
    // The mark belongs to one function object, so it has to be set on the function of this new
    // build. Only deep is marked; main stays an ordinary script function.
    asIScriptModule* module = build(code);
    module->GetFunctionByDecl("int deep(int)")
        ->SetUserData(reinterpret_cast<void*>(1), zoq_scripting_native_adapter_user_data);
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    context->Release();
}

// deep runs for n from 20 down to 0, which makes 21 nested frames and main below them. That fits
// the limit of 100 as long as no other frames are counted.
TEST_F(EngineHooks, ProgramCallFramesCountTowardsTheCallStackLimit) {
    engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, 100);
    const char* code = "void deep(int n) { if (n > 0) deep(n - 1); } void main() { deep(20); }";
    EXPECT_EQ(run(code).result, asEXECUTION_FINISHED);
    // With 90 frames already counted, the 21 frames of deep exceed 100.
    EXPECT_EQ(
        run(code, [](asIScriptContext* context) { zoq_engine::set_call_frame_counters(context, 90, 0); }).exception,
        "Stack overflow");
    // Here 1 frame plus those of the script stays far below 100, so the overflow comes from the
    // capacity of 10.
    EXPECT_EQ(
        run(code, [](asIScriptContext* context) { zoq_engine::set_call_frame_counters(context, 1, 10); }).exception,
        "Stack overflow");
}

TEST_F(EngineHooks, StackHandOver) {
    using zoq_engine::StackHandOver;
    asIScriptContext* context = engine->CreateContext();
    // The property is in bytes while hand_over_stack counts 4-byte words, hence the division.
    const long long block = static_cast<long long>(engine->GetEngineProperty(asEP_INIT_STACK_SIZE)) / 4;
    // The refused calls come first and must leave the context without blocks, or the valid call
    // after them would answer has_blocks.
    EXPECT_EQ(zoq_engine::hand_over_stack(context, 31, 0), StackHandOver::invalid_position);
    EXPECT_EQ(zoq_engine::hand_over_stack(context, 1, -1), StackHandOver::invalid_position);
    // Block 1 is twice the initial size, so one word more than that is the smallest count that is
    // too large.
    EXPECT_EQ(zoq_engine::hand_over_stack(context, 1, (block << 1) + 1), StackHandOver::invalid_position);
    EXPECT_EQ(zoq_engine::hand_over_stack(context, 1, block), StackHandOver::done);
    EXPECT_EQ(zoq_engine::hand_over_stack(context, 1, block), StackHandOver::has_blocks);
    // The script runs on the stack that was handed over, starting with half of block 1 free.
    context->Prepare(build("int main() { return 4; }")->GetFunctionByDecl("int main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(context->GetReturnDWord(), 4u);
    context->Release();
}

// Rows and columns count from 1: two line breaks put the function on row 3, and two spaces put it
// at column 3.
TEST_F(EngineHooks, DeclarationPositionsAndLaterEngineProperties) {
    asIScriptModule* module = build("\n\n  void f() {}");
    const char* section = nullptr;
    int row = 0, column = 0;
    EXPECT_EQ(module->GetFunctionByName("f")->GetDeclaredAt(&section, &row, &column), 0);
    EXPECT_STREQ(section, "test");
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 3);

    // Checks only that each property accepts a value and gives it back, not what the property
    // does.
    for (asEEngineProp property : {asEP_IGNORE_DUPLICATE_SHARED_INTF, asEP_DISABLE_SCRIPT_CLASS_GC,
                                   asEP_ALWAYS_IMPL_DEFAULT_COPY, asEP_ALWAYS_IMPL_DEFAULT_COPY_CONSTRUCT,
                                   asEP_MEMBER_INIT_MODE, asEP_BOOL_CONVERSION_MODE, asEP_FOREACH_SUPPORT}) {
        EXPECT_EQ(engine->SetEngineProperty(property, 1), 0);
        EXPECT_EQ(engine->GetEngineProperty(property), 1u);
    }
}

// The script is built and prepared on the thread's original state. Only the execution happens
// after the exchange.
TEST_F(EngineHooks, ThreadStateExchange) {
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(build("void main() {}")->GetFunctionByDecl("void main()"));
    void* fresh = nullptr;
    // Passing null detaches the current state and returns it. It must be kept, since it has to go
    // back in place below.
    void* original = zoq_engine::exchange_thread_state(fresh);
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED); // runs on a new thread state
    // Putting the original back returns the state that the run created. Only then can that one be
    // destroyed, as it is no longer in use by the thread.
    void* used = zoq_engine::exchange_thread_state(original);
    EXPECT_NE(used, nullptr);
    EXPECT_NE(used, original);
    zoq_engine::destroy_thread_state(used);
    context->Release();
}

// Scripts that end inside a template argument list fail to build; the parser
// reads nothing past the end of the section.
TEST_F(EngineHooks, ScriptsEndingInsideATemplateArgumentList) {
    RegisterScriptArray(engine, true);
    for (const char* code :
         {"array<array<fromfl", "array<int", "void f() { array<array<int", "int x = cast<array<int"}) {
        asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
        // The explicit length ends the section at the last character, without the terminating
        // zero.
        module->AddScriptSection("test", code, std::strlen(code));
        EXPECT_LT(module->Build(), 0) << code;
    }
}

// A native function of 32 arguments, integers and floating point mixed: more
// than the registers of either kind hold, so most go on the stack.
double received[32];
// The parameter types repeat as int, double, int64, float. The test builds its script declaration
// from the same cycle, so the two must be changed together.
double many(int a0, double b1, asINT64 c2, float d3, int a4, double b5, asINT64 c6, float d7, int a8, double b9,
            asINT64 c10, float d11, int a12, double b13, asINT64 c14, float d15, int a16, double b17, asINT64 c18,
            float d19, int a20, double b21, asINT64 c22, float d23, int a24, double b25, asINT64 c26, float d27,
            int a28, double b29, asINT64 c30, float d31) {
    // Converting everything to double loses nothing for the values the test passes, so they can be
    // compared exactly.
    const double values[] = {double(a0),  b1,  double(c2),  double(d3),  double(a4),  b5,  double(c6),  double(d7),
                             double(a8),  b9,  double(c10), double(d11), double(a12), b13, double(c14), double(d15),
                             double(a16), b17, double(c18), double(d19), double(a20), b21, double(c22), double(d23),
                             double(a24), b25, double(c26), double(d27), double(a28), b29, double(c30), double(d31)};
    std::copy(std::begin(values), std::end(values), received);
    // Returning the sum of the first and last argument also checks the floating-point return
    // value.
    return values[0] + values[31];
}

TEST_F(EngineHooks, NativeFunctionOfThirtyTwoMixedArguments) {
    // Indexed by i % 4, like the values below, so both arrays must keep the order of the
    // parameters of many().
    const char* types[] = {"int", "double", "int64", "float"};
    std::string declaration = "double many(", arguments;
    for (int i = 0; i < 32; i++) {
        declaration += std::string(i ? ", " : "") + types[i % 4];
        // -(i + 1), i + 0.25, (i + 1) * 2^33, i + 0.5: each argument tells its place
        const std::string value[] = {std::to_string(-(i + 1)), std::to_string(i) + ".25",
                                     std::to_string((i + 1) * (1LL << 33)), std::to_string(i) + ".5f"};
        // Argument 2, for example, is 3 * 2^33 = 25769803776, which does not fit in 32 bits, so a
        // lost upper half would be noticed. Argument 5 is 5.25 and argument 7 is 7.5f.
        arguments += (i ? ", " : "") + value[i % 4];
    }
    ASSERT_GE(engine->RegisterGlobalFunction((declaration + ")").c_str(), asFUNCTION(many), asCALL_CDECL), 0);
    const std::string code = "double main() { return many(" + arguments + "); }";
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(build(code.c_str())->GetFunctionByDecl("double main()"));
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    for (int i = 0; i < 32; i++) {
        // The same four formulas in double. Quarters and halves are exact in binary, so no
        // tolerance is needed.
        const double value[] = {-(i + 1.0), i + 0.25, (i + 1) * 8589934592.0, i + 0.5};
        EXPECT_EQ(received[i], value[i % 4]) << "argument " << i;
    }
    // Argument 0 is -1 and argument 31 is 31.5, so the script returns 30.5.
    EXPECT_EQ(context->GetReturnDouble(), -1.0 + 31.5);
    context->Release();
}

} // namespace

namespace {

// Collects the output of scripts and of their destructors in one string, which makes the order of
// both visible.
std::string printed;
void print_text(const std::string& text) { printed += text + "\n"; }

// A range of script classes that iterate with the for-loop operators.
const char* foreach_types = R"(
class Counted { ~Counted() { print("~Counted"); } }
class Range {
    int n; Counted c;
    Range(int n) { this.n = n; }
    uint opForBegin() const { return 0; }
    bool opForEnd(uint i) const { return i >= uint(n); }
    uint opForNext(uint i) const { return i + 1; }
    int opForValue(uint i) const { return int(i * i); }
}
class Pairs {
    array<string> names = { "a", "b", "c" };
    int opForBegin() { return 0; }
    bool opForEnd(int i) { return i >= int(names.length()); }
    int opForNext(int i) { return i + 1; }
    string opForValue0(int i) { return names[i]; }
    int opForValue1(int i) { return i * 10; }
}
class Empty {}
)";

// Adds arrays and print() to the engine. The base setup has to run first because it creates the
// engine they are registered with.
class Foreach : public EngineHooks {
protected:
    void SetUp() override {
        EngineHooks::SetUp();
        printed.clear();
        RegisterScriptArray(engine, true);
        engine->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(print_text), asCALL_CDECL);
    }
    // Puts the body into main behind the shared classes and returns all that was printed. A failed
    // build is returned as text and not asserted, because some tests expect one.
    std::string output(const std::string& body) {
        const std::string code = std::string(foreach_types) + "void main() {" + body + "}";
        asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
        module->AddScriptSection("test", code.c_str());
        if (module->Build() < 0) return "build failed: " + messages;
        asIScriptContext* context = engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("void main()"));
        if (context->Execute() != asEXECUTION_FINISHED)
            printed += std::string("exception: ") + context->GetExceptionString() + "\n";
        // After an exception the script's objects are released here, so a destructor's line
        // follows the exception line.
        context->Release();
        return printed;
    }
};

// Range yields squares, so Range(4) sums 0 + 1 + 4 + 9 = 14. A temporary container is destroyed
// when its loop ends, before the sum is printed, while the local variable r lives until main
// returns. The last cases cover foreach used as a plain variable name and an exception inside the
// loop.
TEST_F(Foreach, LoopsOverTheForOperators) {
    struct Case {
        const char* body;
        const char* printed;
    } cases[] = {
        {"int s = 0; foreach (int v : Range(4)) s += v; print('' + s);", "~Counted\n14\n"},
        {"foreach (auto name, int k : Pairs()) { if (k == 10) continue; print(name + k); }", "a0\nc20\n"},
        {"Range r(100); foreach (auto v : r) { if (v > 5) break; print('' + v); }", "0\n1\n4\n~Counted\n"},
        {"foreach (int a : Range(2)) foreach (int b : Range(2)) print('' + a + b);",
         "00\n01\n~Counted\n10\n11\n~Counted\n~Counted\n"},
        {"foreach (const int v : Range(0)) print('never');", "~Counted\n"},
        {"int foreach = 3; print('' + foreach);", "3\n"},
        {"int foreach = 1; foreach = 2; foreach++; print('' + foreach);", "3\n"},
        {"foreach (int v : Range(3)) if (v == 1) { int z = 0; z = 1 / z; }", "exception: Divide by zero\n~Counted\n"},
    };
    for (const Case& c : cases) {
        // The engine is shared by the cases, so text left from one would appear in the result of
        // the next.
        printed.clear(), messages.clear();
        EXPECT_EQ(output(c.body), c.printed) << c.body;
    }
}

// The squares 0 and 1 are passed over and 4 is returned from inside the loop. The container must
// be gone before main prints, so the destructor's line comes first.
TEST_F(Foreach, ReturnFromTheLoopReleasesTheContainer) {
    const std::string code = std::string(foreach_types) +
                             "int first() { foreach (int v : Range(9)) if (v > 3) return v; return -1; }"
                             "void main() { print('' + first()); }";
    asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
    module->AddScriptSection("test", code.c_str());
    ASSERT_GE(module->Build(), 0) << messages;
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    context->Release();
    EXPECT_EQ(printed, "~Counted\n4\n");
}

TEST_F(Foreach, ContainersWithoutTheOperatorsAndDisabledSupport) {
    // The class lacks the iteration methods, so the build fails with a message that names the
    // first one needed.
    EXPECT_NE(output("foreach (int v : Empty()) print('x');").find("No matching signatures to 'Empty::opForBegin()'"),
              std::string::npos);
    // Messages accumulate, so the ones from the first build are dropped before the second.
    messages.clear();
    engine->SetEngineProperty(asEP_FOREACH_SUPPORT, 0);
    // Range has all the operators and works in the tests above, so this failure is due to the
    // disabled property alone.
    EXPECT_NE(output("foreach (int v : Range(2)) print('x');").find("build failed"), std::string::npos);
}

} // namespace
