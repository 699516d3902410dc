/*
 * Writes the registrations of one script engine as text, reads such text into another engine and
 * compares what arrives. A small wrapper owns each engine and gathers its messages in a string,
 * which the tests either expect to stay empty or search for the row of a failure. Hand-written
 * text is used to reach the error results. The last test builds a script against a configuration
 * read from an engine with the standard add-ons, without running it.
 */
#include "engine_configuration.h"

#include "addons.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using zoq_subscripts::read_engine_configuration;
using zoq_subscripts::write_engine_configuration;

// Appends one line per message in the form row:type: text. Errors have type 0, so a failure in row
// 4 begins with "4:0: ", which is what the failure test searches for.
void collect(const asSMessageInfo* message, void* messages) {
    *static_cast<std::string*>(messages) +=
        std::to_string(message->row) + ":" + std::to_string(message->type) + ": " + message->message + "\n";
}

// Strings of a compile-only engine never reach native code.
class NoStrings : public asIStringFactory {
public:
    // Any non-null address will do as the constant, since the script is only compiled and nothing
    // reads through it.
    const void* GetStringConstant(const char*, asUINT) override { return this; }
    int ReleaseStringConstant(const void*) override { return 0; }
    // Reports zero bytes and tolerates a null length, as callers may ask for the size or for the
    // data only.
    int GetRawStringData(const void*, char*, asUINT* length) const override {
        if (length) *length = 0;
        return 0;
    }
};

// The destructor body runs before the members are destroyed, so messages sent during shutdown
// still find the string alive.
struct Engine {
    Engine() { engine->SetMessageCallback(asFUNCTION(collect), &messages, asCALL_CDECL); }
    ~Engine() { engine->ShutDownAndRelease(); }
    std::string text() {
        std::ostringstream out;
        EXPECT_EQ(write_engine_configuration(engine, out), 0);
        return out.str();
    }
    asIScriptEngine* engine = asCreateScriptEngine();
    std::string messages;
};

// Searching backwards from position 0 can match only at the start of a line. An empty prefix
// therefore counts every line.
int count_lines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

TEST(EngineConfiguration, EmptyEngineHasHeaderPropertiesAndHeadingsOnly) {
    Engine empty;
    // Set to 0 before writing and compared at the end, so that a writer which changes the property
    // for its own output has to restore it.
    empty.engine->SetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL, 0);
    std::string text = empty.text();
    EXPECT_EQ(count_lines(text, "ep "), 41);
    EXPECT_EQ(count_lines(text, "// "), 11);
    // The empty prefix gives the total, 60 lines, so an extra or lost line of any kind fails here.
    EXPECT_EQ(count_lines(text, ""), 3 + 41 + 16);
    EXPECT_EQ(empty.engine->GetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL), 0u);
}

TEST(EngineConfiguration, EnumValuesMasksAndEscapedDefaultsRoundTrip) {
    Engine source;
    source.engine->SetDefaultAccessMask(0x1F);
    source.engine->RegisterEnum("Colour");
    source.engine->RegisterEnumValue("Colour", "dark", -5);
    source.engine->RegisterObjectType("thing", 0, asOBJ_REF | asOBJ_NOCOUNT);
    // The null function is enough because the method is registered and written out but never
    // called.
    source.engine->RegisterObjectMethod("thing", "void name(int x = 0)", asFunctionPtr<asGENFUNC_t>(nullptr),
                                        asCALL_GENERIC);
    std::string text = source.text();
    // The mask is written in lower-case hexadecimal without a prefix: 0x1F becomes 1f.
    EXPECT_NE(text.find("access 1f\n"), std::string::npos);
    EXPECT_NE(text.find("enumval Colour dark -5\n"), std::string::npos);

    Engine target;
    // The added line is not part of the written text; the reader has to accept it and still return
    // 0.
    std::istringstream in(text + "zoqsize \"thing\" 8\n");
    EXPECT_EQ(read_engine_configuration(target.engine, in, "config", nullptr), 0) << target.messages;
    EXPECT_EQ(target.messages, "");
    asITypeInfo* colour = target.engine->GetTypeInfoByName("Colour");
    ASSERT_NE(colour, nullptr);
    int value = 0;
    colour->GetEnumValueByIndex(0, &value);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(target.engine->GetTypeInfoByName("thing")->GetAccessMask(), 0x1Fu);
    // The source never turned this property off, yet it must be 0 on the target: a build there
    // must not run global initialisers against placeholder functions.
    EXPECT_EQ(target.engine->GetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD), 0u);
}

TEST(EngineConfiguration, FailedEntryStopsWithMessageAtItsRow) {
    Engine target;
    // Rows 1 to 3 register a type and two properties. Row 4 repeats the property a and fails, so
    // the function in row 5 must stay unregistered while the earlier entries remain.
    std::istringstream in("objtype \"box\" 262145\nobjprop \"box\" \"int a\" 0 0\nobjprop \"box\" \"int b\" 0 0\n"
                          "objprop \"box\" \"int a\" 0 0\nfunc \"void never()\"\n");
    EXPECT_EQ(read_engine_configuration(target.engine, in, "config", nullptr), -1);
    EXPECT_NE(target.messages.find("4:0: Failed to register object property"), std::string::npos) << target.messages;
    EXPECT_EQ(target.engine->GetTypeInfoByName("box")->GetPropertyCount(), 2u);
    EXPECT_EQ(target.engine->GetGlobalFunctionCount(), 0u);
}

TEST(EngineConfiguration, UnreadableStreamAndOverlongLineAreErrors) {
    Engine target;
    std::istringstream broken;
    broken.setstate(std::ios::failbit);
    EXPECT_EQ(read_engine_configuration(target.engine, broken, "config", nullptr), -1);
    // The middle line has 1203 characters. It fails although it is only a comment, and B after it
    // must not appear.
    std::istringstream overlong("enum A\n// " + std::string(1200, 'x') + "\nenum B\n");
    EXPECT_EQ(read_engine_configuration(target.engine, overlong, "config", nullptr), -1);
    EXPECT_EQ(target.engine->GetTypeInfoByName("B"), nullptr);
}

TEST(EngineConfiguration, ScriptUsingEveryAddonCompilesAgainstReadConfiguration) {
    Engine live;
    zoq_subscripts::register_standard_addons(live.engine);
    // Checked before writing, since a failed registration would leave a gap in the text and
    // mislead the later build.
    ASSERT_EQ(live.messages, "");
    Engine compile_only;
    NoStrings strings;
    std::istringstream in(live.text());
    ASSERT_EQ(read_engine_configuration(compile_only.engine, in, "config", &strings), 0) << compile_only.messages;

    // Touches the add-ons through operators, overloads, list initialisation and casts, so a wrong
    // or lost declaration shows up as a compile error.
    const char* script = R"(
    class Node { int v; int opCmp(const Node@ o) const { return v - o.v; } }
    void main() {
      string s = "a,b" + 1 + format_int(2, "h") + format_float(1.5) + parse_int("3");
      array<string>@ parts = s.split(","); s = join(parts, "-") + s.slice(1) + s.substr(-1) + s[0];
      int[] numbers = {3, 1, 2}; numbers.sort_ascending(); numbers.insert_last(4);
      Node@[] nodes = {Node()}; nodes.sort_descending();
      any box(5); int64 i; box.retrieve(i);
      dictionary d = {{"k", 1}}; d["x"] = 2; int64 j = int64(d["k"]);
      grid<int> g(2, 2); g[1, 1] = 3;
      Node@ n = Node(); ref r; @r = n; Node@ back = cast<Node>(r);
      weakref<Node> w(n); const_weakref<Node> cw; @cw = w;
      print(s, numbers); println(d); printf("%0", g.width()); s = "%0".format(1);
      try { throw("x"); } catch { s = get_exception_info() + get_exception_line(); }
    })";
    asIScriptModule* module = compile_only.engine->GetModule("check", asGM_ALWAYS_CREATE);
    // All mask bits are set so that the module sees every entry, whatever access mask it was
    // registered with.
    module->SetAccessMask(0xFFFFFFFF);
    module->AddScriptSection("check", script);
    EXPECT_GE(module->Build(), 0) << compile_only.messages;
}

} // namespace
