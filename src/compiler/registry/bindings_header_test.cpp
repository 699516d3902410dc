/*
 * These tests feed small hand-made registry rows to the binding generators and search the
 * generated C++ text for exact fragments. They follow the generator's own path: choosing runtime
 * entries, spelling script types in C++, emitting classes and forwarders, and writing stubs for
 * entries the runtime does not define. Because fragments are matched literally, a change in
 * spacing or in the naming of generated arguments breaks them.
 */
#include "registry/bindings_header.h"
#include "registry/global_function_declaration.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// Builds a registry row from a script declaration. The parse result is dereferenced unchecked, so
// the declaration must be one the parser accepts.
ApiFunction row(std::string_view declaration, std::string native_name) {
    ApiFunction function = *parse_function_declaration(declaration);
    function.native_name = std::move(native_name);
    return function;
}

TEST(BindingsHeader, EntriesAreTheRuntimeNativeNamesOnce) {
    const std::vector<ApiFunction> functions = {
        row("bool file_exists(const string&in path)", "zoq_fs_file_exists"),
        row("bool exists_too(const string&in path)", "zoq_fs_file_exists"),
        row("string sleep(int ms)", "zoq_bind_sdk_sleep"),
        row("bool is_finite(double x)", "zoq_vusk_is_finite"),
        row("double logb(double x)", "logb"),
        row("int clamp(int v, int a, int b)", "zoq_clamp"),
    };
    ApiObjectType type;
    type.name = "regexp";
    type.methods = {row("bool match(const string&in text)", "zoq_regexp_match")};
    // Of the six functions only the first survives: exists_too repeats its native name, the next
    // two have SDK-bodied prefixes, logb lacks the zoq_ prefix, and zoq_clamp is listed as an SDK
    // name. The method adds the second entry.
    const std::vector<RuntimeEntry> entries = runtime_entries(functions, {type}, {"zoq_clamp"});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].native_name, "zoq_fs_file_exists");
    EXPECT_EQ(entries[0].script_name, "file_exists");
    EXPECT_EQ(entries[1].script_name, "regexp::match");
}

TEST(BindingsHeader, ForwardsRowsWhoseTypesCrossTheCBoundary) {
    const std::vector<ApiFunction> functions = {
        row("string read(const string&in name, const string&in fallback = \"\", bool raw = false)", "zoq_read"),
        row("bool put(const string &in a, int64 x = SOME_CONSTANT, bool b = true)", "zoq_put"),
        row("double split(double x, int&out part)", "zoq_split"),
        row("graphic@ load(const string&in file)", "zoq_load"),
        row("void take(vector v)", "zoq_take"),
        row("bool put(const string& in a, int64 x, bool b)", "zoq_put"),
        row("void exit(int code = 0)", "zoq_exit"),
        row("bool hidden(int a)", "zoq_hidden"),
    };
    const std::unordered_set<std::string> sdk_names = {"hidden"};
    // No binding tables are passed, so graphic and vector are unknown types and their rows cannot
    // be forwarded. The name hidden is excluded by its script name, while its native name still
    // counts as a runtime entry.
    const std::string text = bindings_header_text(runtime_entries(functions, {}, sdk_names), functions, sdk_names);
    EXPECT_NE(text.find("inline string read(const string& a0, const string& a1 = \"\", bool a2 = false) {"),
              std::string::npos);
    EXPECT_NE(text.find("return zoq_bind_take_text(zoq_result);"), std::string::npos);
    // A default that is not a plain literal drops it and every default before it.
    EXPECT_NE(text.find("inline bool put(const string& a0, int64 a1, bool a2 = true) {"), std::string::npos);
    // The second search starts one past the first hit. Both put rows become the same C++ parameter
    // list, since defaults are not part of a signature, so just the first may be emitted.
    EXPECT_EQ(text.find("inline bool put(", text.find("inline bool put(") + 1), std::string::npos)
        << "a second row of the same C++ signature";
    EXPECT_NE(text.find("inline double split(double a0, int& a1) {"), std::string::npos);
    // The count is 2 because the out parameter is passed as an argument like x; the result travels
    // separately.
    EXPECT_NE(text.find("zoq_bind_call(zoq_split(2, zoq_args, &zoq_result), \"split\");"), std::string::npos);
    // The leading space matters: it tells a forwarder named take from the entry point zoq_take,
    // which is still declared.
    for (const char* absent : {"inline graphic", " take(", " exit(", " hidden("})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // Entry points are declared for every runtime entry, even when no forwarder can be written for
    // the script function.
    for (const char* declared : {"int zoq_load(size_t count", "int zoq_take(size_t count", "int zoq_exit(size_t count"})
        EXPECT_NE(text.find(declared), std::string::npos) << declared;
}

TEST(BindingsTypes, SpellsScriptTypesForTheCBoundary) {
    BindingTables tables;
    tables.types.resize(2);
    tables.types[0].name = "uuid";
    tables.types[1].name = "spec::uri";
    tables.enums = {{"regexp_options", {{"RE_UTF8", 1}}}};
    // The second funcdef takes a vector, which is not in these tables, so it must not become a
    // known type itself. That is why lost@ is rejected below.
    tables.funcdefs = {row("void thread_callback(dictionary@ args)", ""), row("void lost(vector& b)", "")};
    const KnownTypes known = known_types(tables);
    // Types are translated from the outside in: array<spec::uri@>@+ becomes a handle to an array
    // of handles to ::spec::uri. dictionary and memory_buffer<float> are accepted although the
    // tables above do not list them.
    const struct {
        const char *script, *cpp;
        Passing passing;
    } cases[] = {
        {"const string &in", "const string&", Passing::text},
        {"string&out", "string&", Passing::object},
        {"int64&inout", "int64&", Passing::reference},
        {"regexp_options", "::regexp_options", Passing::value},
        {"const uuid&in", "const ::uuid&", Passing::object},
        {"string[]@", "zoq_handle<zoq_array<string>>", Passing::object},
        {"array<spec::uri@>@+", "zoq_handle<zoq_array<zoq_handle<::spec::uri>>>", Passing::object},
        {"thread_callback@", "zoq_handle<::thread_callback>", Passing::object},
        {"const dictionary@", "zoq_handle<::dictionary>", Passing::object},
        {"memory_buffer<float>&", "memory_buffer<float>&", Passing::object},
    };
    for (const auto& c : cases) {
        const std::optional<CppParameter> spelled = cpp_parameter(c.script, known);
        // Stops before the dereference below when a type has no C++ spelling.
        ASSERT_TRUE(spelled) << c.script;
        EXPECT_EQ(spelled->cpp_type, c.cpp) << c.script;
        EXPECT_EQ(spelled->passing, c.passing) << c.script;
    }
    for (const char* unknown : {"?&in", "vector", "lost@", "memory_buffer<vector>&"})
        EXPECT_FALSE(cpp_parameter(unknown, known)) << unknown;
    // A const reference result becomes a plain string by value, whereas a mutable reference has no
    // such equivalent and yields nothing.
    EXPECT_EQ(cpp_result("const string&", known), "string");
    EXPECT_FALSE(cpp_result("string&", known)) << "a reference into the object";
}

TEST(BindingsTypes, ClassesForwardMembersToTheRuntime) {
    BindingTables tables;
    tables.types.resize(2);
    tables.types[0].name = "file";
    tables.types[0].bases = {"datastream"};
    // The method named like its type becomes the constructor. The two open rows differ in a
    // default alone, so one member must remain. delete is a C++ keyword and comes out as
    // delete_key.
    tables.types[0].methods = {row("void file(const string&in name = \"\")", "zoq_file_construct"),
                               row("bool open(const string&in name, regexp_options o = 1)", "zoq_file_open"),
                               row("bool open(const string&in name, regexp_options o)", "zoq_file_open"),
                               row("string read(uint count)", "zoq_bind_sdk_read"),
                               row("bool delete()", "zoq_file_delete")};
    // The base is listed after the type that derives from it, so the order check below fails if
    // classes are simply emitted in table order.
    tables.types[1].name = "datastream";
    tables.types[1].fields = {{"position", "uint64"}};
    tables.enums = {{"regexp_options", {{"RE_UTF8", 1}}}};
    // zoq_bind_sdk_read is left out on purpose: a member without a runtime entry still gets a
    // body, one that raises the not-available error.
    const std::unordered_set<std::string> runtime = {"zoq_file_construct", "zoq_file_open", "zoq_file_delete"};
    const std::string text = bindings_types_text(tables, known_types(tables), {}, runtime);
    const size_t base = text.find("class datastream : public virtual ::zoq_managed_object");
    const size_t derived = text.find("class file : public virtual ::zoq_managed_object, public virtual "
                                     "::zoq_engine_object, public ::datastream {");
    ASSERT_NE(base, std::string::npos);
    ASSERT_NE(derived, std::string::npos);
    EXPECT_LT(base, derived) << "a base class is defined first";
    // The enum default 1 needs a static_cast, as C++ does not convert an integer to an enum
    // implicitly. The call to zoq_file_open passes 3 arguments: the object itself, the text
    // converted into t0, and a1 directly.
    for (const char* expected : {
             "    uint64 position{};\n",
             "    file(const string& a0 = \"\");\n",
             "    bool open(const string& a0, ::regexp_options a1 = static_cast<::regexp_options>(1)) const;\n",
             "    inline file::file(const string& a0) : ::datastream(::zoq_engine_tag{}) {\n",
             "        void* zoq_args[] = {zoq_bind_self(this), &t0, &a1};\n",
             "        zoq_bind_call(zoq_file_open(3, zoq_args, &zoq_result), \"file::open\");\n",
             "    inline auto file::read(uint) const -> string {\n"
             "        zoq_raise(\"file::read is not available in this runtime\");\n",
             "    bool delete_key() const;\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("bool open(", text.find("bool open(") + 1), std::string::npos)
        << "one member per C++ signature";

    // A base the SDK declares itself is still the base of the generated class.
    const std::string with_sdk_base = bindings_types_text(tables, known_types(tables), {"datastream"}, runtime);
    // With datastream named as an SDK declaration its class is no longer generated, but file must
    // still inherit from it.
    EXPECT_EQ(with_sdk_base.find("class datastream :"), std::string::npos);
    EXPECT_NE(with_sdk_base.find("::zoq_engine_object, public ::datastream {"), std::string::npos);
}

TEST(BindingsHeader, StubsCoverWhatTheRuntimeSourcesDoNotDefine) {
    std::unordered_set<std::string> implemented;
    // The marker begins with a line break, so a definition counts only at the start of a line.
    // That is why the text opens with one, and why the indented entry is not collected.
    collect_runtime_entry_definitions("\nZOQ_RUNTIME_ENTRY(zoq_a) {\n}\n  ZOQ_RUNTIME_ENTRY(zoq_indented)\n",
                                      implemented);
    EXPECT_EQ(implemented, (std::unordered_set<std::string>{"zoq_a"}));
    const std::string stubs = runtime_stubs_text({{"zoq_a", "a"}, {"zoq_b", "type::b"}}, implemented);
    // The comma matches how a stub line goes on after the entry name, so this would find a stub
    // for zoq_a.
    EXPECT_EQ(stubs.find("zoq_a,"), std::string::npos);
    EXPECT_NE(stubs.find("ZOQ_RUNTIME_STUB(zoq_b, \"type::b\")"), std::string::npos);
}

} // namespace
} // namespace ZOQ::Compiler
