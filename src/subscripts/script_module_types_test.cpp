// script_module and script_function, run by scripts through the library's C
// interface.
#include "script_test_host.h"

namespace {

const std::string made_module = R"(
shared class C { int v = 4; }
int last_reset;
script_module@ make(string[]@ errors = null) {
    script_module@ m = script_get_module('made', 2);
    m.add_section('made', 'int64 f(int a, int b) { return a * 10 + b; }\n'
                          'int64 whole(int x) { return x; }\n'
                          'double narrow(float x) { return x; }\n'
                          'bool truth(bool x) { return x; }\n'
                          'void nothing() {}\n'
                          'void spin() { for (;;) {} }\n'
                          'void boom() {\n  throw("bad");\n}\n'
                          'shared class C { int v = 4; }\n'
                          'bool is_null(C@ c) { return c is null; }\n'
                          'int by_value(C c) { return c.v; }\n'
                          'int64 glob = 7;\n'
                          'import void imported() from "other";\n');
    m.build(errors);
    last_reset = m.reset_globals();
    return m;
}
)";

// m and twin are two handles on one module. After m.discard() the lookups through m come back
// empty or -15, yet once another handle creates 'made' again, m.build() gives 0 and finds the one
// global. After the rename through twin, m.name is empty. The module is therefore discarded under
// its new name, or it would stay in the engine for later tests.
TEST(ScriptModuleType, BuildsInspectsAndOutlivesItsModule) {
    EXPECT_EQ(run(made_module + R"(
        string run() {
            script_module@ m = make();
            script_module@ twin = script_get_module('made', 0);
            string r = m.name + ' ' + m.get_function_count() + ' ' + m.get_global_count() + ' ' +
                       m.get_global_name(0) + ' ' + m.get_global_decl(0) + ' ' + m.get_global_index_by_name('glob');
            int64 v; m.get_global(0).retrieve(v);
            r += ' ' + last_reset + ' ' + v + ' ' + m.get_imported_function_count() + ' ' + m.get_imported_function_decl(0) + ' ' +
                 m.get_imported_function_module(0) + " '" + m.get_imported_function_decl(1) + "' " +
                 m.bind_imported_function(0, null) + ' ' + m.get_function_by_name('f').decl + '|';
            m.discard();
            r += m.get_function_count() + ' ' + (m.get_function_by_decl('int64 f(int, int)') is null) + " '" + m.name +
                 "' " + m.add_section('x', '') + ' ' + m.build() + ' ' + m.get_global_index_by_name('glob') + '|';
            script_get_module('made', 1).add_section('made', 'int g;');
            r += m.build() + ' ' + m.get_global_count() + '|';
            twin.name = 'renamed';
            r += "'" + m.name + "' '" + twin.name + "' " + (script_get_module('none', 0) is null);
            script_get_module('renamed', 0).discard();
            return r;
        })"),
              "made 9 1 glob int64 glob 0 0 7 1 void imported() other '' -6 int64 f(int, int)|"
              "0 true '' -15 -15 -15|0 1|'' 'renamed' true");
}

// The later build and compile_global get no array, so errors must still hold the one message of
// the first build. The functions compiled on their own do not join the module, which is why the
// function count stays 1 for f.
TEST(ScriptModuleType, CollectsCompilerErrorsOfItsOwnOperationOnly) {
    EXPECT_EQ(run(R"(
        string run() {
            script_module@ m = script_get_module('broken', 2);
            m.add_section('broken', 'void f() { nope(); }');
            string[] errors;
            int built = m.build(errors);
            string r = (built < 0) + ' ' + errors.length() + ' ' + (errors[0].length() > 0) + '|';
            m.add_section('broken', 'void f() {}');
            m.build();
            r += m.compile_global('g', 'int broken = undefined_name;') + ' ';
            string[] own;
            script_function@ f = m.compile_function('c', 'int twice(int x) { return x * 2; }', own);
            script_function@ bad = m.compile_function('c', 'int bad( { }', own);
            r += errors.length() + ' ' + (bad is null) + ' ' + (own.length() > 0) + ' ' + f.name + ' ' +
                 m.get_function_count();
            m.discard();
            return r;
        })"),
              "true 1 true|-1 1 true true twice 1");
}

// Keys '1', '2' and so on are parameters by position and '0' is the result. The extra '3' is
// ignored, and the missing '2' counts as 0, so f gives 4 * 10 + 0 = 40. 5000000000 passes through
// an int parameter and leaves 5000000000 - 4294967296 = 705032704. The argument dictionary is
// empty after a call, even after the one refused for a type mismatch.
TEST(ScriptFunctionType, CallsWithDictionaryArguments) {
    EXPECT_EQ(run(made_module + R"(
        string run() {
            script_module@ m = make();
            string r;
            dictionary@ result = m.get_function_by_name('f').call(dictionary = {{'1', 4}, {'2', 2}, {'3', 9}});
            r += int(result['0']) + ' ' + result.get_size() + ' ';
            dictionary@ gap = dictionary = {{'1', 4}, {'3', 9}};
            string[] errors;
            @result = m.get_function_by_name('f')(gap, errors);
            r += int(result['0']) + ' ' + errors.length() + ' ';
            r += int(m.get_function_by_name('whole').call(dictionary = {{'1', 5000000000}})['0']) + ' ';
            r += float(m.get_function_by_name('narrow').call(dictionary = {{'1', 0.1}})['0']) + ' ';
            r += bool(m.get_function_by_name('truth').call(dictionary = {{'1', 2}})['0']) + ' ';
            dictionary args = {{'x', 1}};
            r += (m.get_function_by_name('nothing').call(null) is null) + ' ' +
                 m.get_function_by_name('nothing').call(args).get_size() + ' ' + args.get_size() + ' ';
            C@ none = null;
            r += bool(m.get_function_by_decl('bool is_null(C@)').call(dictionary = {{'1', none}})['0']) + ' ';
            dictionary mismatch = {{'1', none}};
            r += (m.get_function_by_decl('int by_value(C)').call(mismatch, errors) is null) + ' ' + errors[0] + ' ' +
                 mismatch.get_size();
            m.discard();
            return r;
        })"),
              "42 1 40 0 705032704 0.100000001490116 true true 0 0 true true ERROR: Type mismatch for parameter 1 0");
}

// Both calls append to the same array: the statement limit adds entries 0 to 2 and the exception
// entries 3 to 5, each time the message followed by two stacks.
TEST(ScriptFunctionType, ReportsStatementLimitsAndExceptionsWithBothStacks) {
    const std::string outcome = run(made_module + R"(
        string run() {
            script_module@ m = make();
            string[] errors;
            string r = (m.get_function_by_name('spin').call(null, errors, 3) is null) + ' ' + errors.length() + ' ' +
                       errors[0] + '|';
            m.get_function_by_name('boom').call(null, errors);
            r += errors.length() + ' ' + errors[3] + '|' + errors[4] + '|' + errors[5];
            m.discard();
            return r;
        })");
    // Compares up to and including the second bar, which leaves the stack texts out of the exact
    // match. With no second bar, npos + 1 wraps to 0 and the comparison fails on an empty string
    // instead of throwing.
    EXPECT_EQ(outcome.substr(0, outcome.find('|', outcome.find('|') + 1) + 1),
              "true 3 maximum statement count of 3 exceeded|6 Exception: bad in made void boom() at line 8, 3|");
    // The called function's stack, then the caller's.
    EXPECT_NE(outcome.find("boom"), outcome.rfind("boom"));
    // The exception line already names boom once, so the check above needs another mention from a
    // stack. run is named by the caller's stack alone.
    EXPECT_NE(outcome.find("run"), std::string::npos);
}

TEST(ScriptFunctionType, RetrievesIntoMatchingFunctionHandles) {
    EXPECT_EQ(run(R"(
        funcdef int binary(int, int);
        funcdef void takes_out(int &out);
        funcdef void takes_in(int &in);
        int add(int a, int b) { return a + b; }
        void fill(int &out v) { v = 1; }
        string run() {
            script_module@ m = script_get_module('caller', 0);
            binary@ b;
            takes_out@ o;
            takes_in@ i;
            bool got = m.get_function_by_name('add').retrieve(@b);
            return got + ' ' + b(2, 3) + ' ' + m.get_function_by_name('fill').retrieve(@o) + ' ' +
                   m.get_function_by_name('fill').retrieve(@i) + ' ' + (i is null) + ' ' +
                   m.get_function_by_name('add').retrieve(@o) + ' ' + m.get_function_by_name('add').line;
        })"),
              "true 5 true false true false 5");
}

} // namespace
