/*
 * Checks the Java wrapper generator against a stub android.jar, from choosing classes to the
 * emitted script text. Two tests compare pieces of the generated text and then analyse program and
 * wrappers together, so the output must also be valid script and not just match strings. The other
 * two call the selection and the type mapping directly, and cover the failures of the class path.
 * The tests that read the stub jar start with REQUIRE_STUB_JAR.
 */
#include "android/java_declarations.h"
#include "android/java_selection.h"
#include "android/java_test_support.h"
#include "android/java_type_mapping.h"
#include "semantic/semantic_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// On failure this returns an empty text after recording the error, so the caller's substring
// checks run on without touching a missing value.
std::string declarations(const std::string& program) {
    Result<std::string> text = generate_java_declarations(program, {stub_android_jar()});
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

TEST(JavaDeclarations, ArrayListSizeAnalysesCleanly) {
    REQUIRE_STUB_JAR();
    const std::string program = "int count(java::util::ArrayList@ list) { return list.size(); }\n";
    const std::string text = declarations(program);
    // ArrayList has a superclass, so its constructors hand the Java object to super instead of
    // storing it. The wrapping constructor comes first because ClassBlock writes it before any
    // member is walked.
    EXPECT_THAT(text, HasSubstr("namespace java { namespace util { \nclass ArrayList : java::lang::Object {\n"
                                "\tArrayList(java_object@ zoq_wrapped) { super(zoq_wrapped); }\n"
                                "\tArrayList() {\n\t\tjava_arguments zoq_arguments;\n"
                                "\t\tsuper(java_new_object(\"java.util.ArrayList\", \"()V\", zoq_arguments));\n\t}\n"
                                "\tArrayList(int a0) {\n"));
    EXPECT_THAT(text, HasSubstr("\tint size() {\n\t\tjava_arguments zoq_arguments;\n"
                                "\t\treturn zoq_object.call_int(\"size\", \"()I\", zoq_arguments);\n\t}\n"));
    // Object has no superclass and is therefore the one that declares zoq_object; derived wrappers
    // inherit the field.
    EXPECT_THAT(text, HasSubstr("class Object {\n\tjava_object@ zoq_object;\n"));
    // The program names only size, so other public methods of the class stay out. The leading
    // space keeps longer names that end in "add" from matching.
    EXPECT_THAT(text, Not(HasSubstr(" add(")));
    const AnalysedScript analysed = analyse_script(program + text);
    EXPECT_THAT(diagnostic_lines(analysed.model), IsEmpty()) << text;
}

// Covers the member forms in one program: static calls, arrays in and out, reserved names, fields,
// and members declared in a superclass. A constructor whose only parameter maps to java_object@ is
// left out because it would have the same signature as the wrapping constructor.
TEST(JavaDeclarations, MembersStaticFormsAndArrays) {
    REQUIRE_STUB_JAR();
    const std::string program = "void f(android::view::View_OnClickListener@ l, android::view::View@ v) {\n"
                                "  int64 t = android::view::View_static::uptime();\n"
                                "  v.fill(null); v.copy(null); v.children(); v.yield(); v.size(); v.measure(1);\n"
                                "  string s = v.tag; int i = v.id; v.counter = 1; v.values = null; v.onClick(null);\n"
                                "}\n";
    const std::string text = declarations(program);
    // The nested interface under its underscore name; the static namespace beside the class.
    EXPECT_THAT(
        text, HasSubstr("namespace android { namespace view { \nclass View_OnClickListener : java::lang::Object {\n"));
    EXPECT_THAT(text,
                HasSubstr("namespace View_static {\n\tjava_object@ zoq_class;\n"
                          "\tjava_object@ zoq_static_class() { if (zoq_class is null) @zoq_class = "
                          "java_find_class(\"android.view.View\"); return zoq_class; }\n"
                          "\tint64 uptime() {\n\t\tjava_arguments zoq_arguments;\n"
                          "\t\treturn zoq_static_class().call_static_long(\"uptime\", \"()J\", zoq_arguments);\n"));
    // size() is written in Base, the highest class declaring it, and not repeated in View.
    const size_t base = text.find("class Base"), view = text.find("class View :");
    // Superclasses are emitted before their subclasses, and View starts from the member keys of
    // Base. That is why size() must occur exactly once, between the two class headings.
    ASSERT_NE(base, std::string::npos);
    ASSERT_LT(base, view);
    EXPECT_EQ(text.find("int size()"), text.rfind("int size()"));
    EXPECT_GT(text.find("int size()"), base);
    EXPECT_LT(text.find("int size()"), view);
    // An array argument is converted to a Java array, passed, and copied back after the call, so
    // changes made by the Java method reach the script's array.
    EXPECT_THAT(text, HasSubstr("\tvoid fill(int[]@ a0) {\n\t\tjava_arguments zoq_arguments;\n"
                                "\t\tjava_object@ zoq_array0 = zoq_java_arrays::to_int(a0);\n"
                                "\t\tzoq_arguments.add_object(zoq_array0);\n"
                                "\t\tzoq_object.call_void(\"fill\", \"([I)V\", zoq_arguments);\n"
                                "\t\tzoq_java_arrays::back_int(zoq_array0, a0);\n\t}\n"));
    // With a result and an array to copy back, the value is held in zoq_value first; returning the
    // call directly would skip the copy.
    EXPECT_THAT(text, HasSubstr("\t\tint[]@ zoq_value = zoq_java_arrays::from_int(zoq_object.call_object(\"copy\", "
                                "\"([I)[I\", zoq_arguments));\n\t\tzoq_java_arrays::back_int(zoq_array0, a0);\n"
                                "\t\treturn zoq_value;\n"));
    EXPECT_THAT(text, HasSubstr("\tandroid::view::View@[]@ children() {\n"));
    EXPECT_THAT(text, HasSubstr("android::view::View@[]@ from_android_view_View(java_object@ a) {\n"
                                "\tif (a is null || a.is_null) return null;\n"
                                "\tandroid::view::View@[]@ v = array<android::view::View@>(uint(a.array_length));\n"));
    // yield is a reserved word of the script, so the wrapper gets an underscore while the string
    // passed to Java keeps the real method name.
    EXPECT_THAT(text, HasSubstr("\tvoid yield_() {\n\t\tjava_arguments zoq_arguments;\n"
                                "\t\tzoq_object.call_void(\"yield\", \"()V\", zoq_arguments);\n"));
    EXPECT_THAT(text, HasSubstr("\tstring get_tag() property {\n\t\treturn zoq_object.get_string_field(\"tag\");\n"));
    EXPECT_THAT(text, HasSubstr("\tvoid set_tag(const string&in value) property {\n"));
    // The integer field getter is shared by several Java types, hence the cast to the declared
    // script type.
    EXPECT_THAT(text, HasSubstr("\tint get_id() property {\n"
                                "\t\treturn int(zoq_object.get_integer_field(\"id\", \"I\"));\n\t}\n"));
    EXPECT_THAT(text, Not(HasSubstr("set_id(")));      // final
    EXPECT_THAT(text, Not(HasSubstr("get_counter("))); // volatile
    // View(Context) has one parameter of an unselected class: never written.
    EXPECT_THAT(text, Not(HasSubstr("\tView(java_object@ a0) {")));
    // The analysed program calls the members as declared: yield under its
    // C++-safe name, onClick on the listener.
    std::string called = program;
    // These edits go into a copy made after generation, because the generator needs the Java name
    // yield in the program to select the method, while the analysed script has to call yield_.
    called.replace(called.find("v.yield()"), 9, "v.yield_()");
    called.replace(called.find("v.onClick"), 9, "l.onClick");
    called.erase(called.find("v.counter = 1; "), 15); // volatile: not declared, so a missing member
    const AnalysedScript analysed = analyse_script(called + text);
    EXPECT_THAT(diagnostic_lines(analysed.model), IsEmpty()) << text;
}

TEST(JavaDeclarations, SelectionRules) {
    REQUIRE_STUB_JAR();
    ClassPath jars;
    ASSERT_EQ(open_class_path({stub_android_jar()}, jars), "");
    const std::set<std::string> packages{"android", "com", "java"};
    // Gives each selected class in name order, with " i" when it is named as an instance type and
    // " s" when named through _static. A class without a mark was pulled in by another one, as
    // java/lang/Object is by ArrayList. Each call uses a fresh index, so no lookup carries over to
    // the next case.
    auto select = [&](const std::string& text) {
        ClassIndex index{{}, {}, &jars, true};
        JavaSelection selection = scan_java_names(text);
        select_java_classes(selection, index, packages);
        std::vector<std::string> names;
        for (const auto& [name, entry] : selection.selected_classes)
            names.push_back(name + (entry.instance_named ? " i" : "") + (entry.static_named ? " s" : ""));
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(select("java :: util :: ArrayList x;"), (Names{"java/lang/Object", "java/util/ArrayList i"}));
    EXPECT_EQ(select("java::util::ArrayList::add"), (Names{"java/lang/Object", "java/util/ArrayList i"}));
    EXPECT_EQ(select("java::util::ArrayList_static::of(x); java::util::ArrayList y;"),
              (Names{"java/lang/Object", "java/util/ArrayList i s"}));
    // The converted argument of the named static member selects nothing new (String is never selected).
    EXPECT_EQ(select("game::audio::ArrayList; java::util::_static; // android::view::Missing"), Names{});
    // Naming just the static form still selects the superclasses, since the wrapper class of View
    // is written too and derives from Base.
    EXPECT_EQ(select("android::view::View_static"),
              (Names{"android/view/Base", "android/view/View s", "java/lang/Object"}));

    // An empty class path is an error only if the program names something under a Java root
    // package; game is not one, java is.
    EXPECT_EQ(generate_java_declarations("game::x a;", {}).value(), "");
    EXPECT_EQ(generate_java_declarations("java::util::ArrayList a;", {}).error(),
              "the program names Java classes, whose declarations need the Android components (android.jar); "
              "install them with zoq --android-components");
    const fs::path folder = android_test_folder("declarations");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // generator opens the file. An unreadable .aar is passed over, which leaves no jars, and the
    // failure then comes from the Java name in the program.
    std::ofstream(folder / "empty.aar") << "not a zip";
    EXPECT_FALSE(generate_java_declarations("android::view::View v;", {folder / "empty.aar"}));
    // A missing .jar fails while the class path is opened, before the names are considered, so
    // even a program without Java gets this error.
    EXPECT_EQ(generate_java_declarations("x", {folder / "none.jar"}).error(),
              "unable to read the class path " + (folder / "none.jar").string());
    // An Android library contributes the classes of its classes.jar.
    ASSERT_TRUE(run_command("cp " + stub_android_jar().string() + " " + (folder / "classes.jar").string() + " && cd " +
                            folder.string() + " && jar cf library.aar classes.jar"));
    // The lookup goes through two archives: classes.jar is read out of the library into memory,
    // and its own directory is then parsed from those bytes.
    const Result<std::string> from_library =
        generate_java_declarations("java::util::ArrayList a;", {folder / "library.aar"});
    ASSERT_TRUE(from_library);
    EXPECT_THAT(*from_library, HasSubstr("class ArrayList"));
    // Here the jar opens normally, but no class is selected, so not even the header comment of the
    // wrappers is written.
    EXPECT_EQ(declarations("nothing Java here"), "");
}

TEST(JavaDeclarations, TypeMapping) {
    // Both a/b_c and a/b$c become a::b_c in script, which sets up the name clash checked below.
    std::map<std::string, SelectedClass> selected{{"java/util/List", {}}, {"a/b_c", {}}, {"a/b$c", {}}};
    ArrayConverters converters;
    struct Case {
        const char* descriptor;
        JavaTypeMapping mapping;
    };
    const Case cases[] = {
        {"I", {"int", "add_int", "int", "", ""}},
        {"C", {"uint16", "add_char", "char", "", ""}},
        {"V", {"void", "", "void", "", ""}},
        {"Ljava/lang/String;", {"string", "add_string", "string", "", ""}},
        {"Ljava/util/List;", {"java::util::List@", "add_object", "object", "java::util::List", ""}},
        {"Ljava/util/Map;", {"java_object@", "add_object", "object", "array", ""}},
        {"[I", {"int[]@", "add_object", "object", "typed", "int"}},
        {"[Ljava/lang/String;", {"string[]@", "add_object", "object", "typed", "string"}},
        {"[[I", {"java_object@", "add_object", "object", "array", ""}},
        {"[Ljava/util/Map;", {"java_object@", "add_object", "object", "array", ""}},
        {"[La/b_c;", {"a::b_c@[]@", "add_object", "object", "typed", "a_b_c"}},
        {"[La/b$c;", {"a::b_c@[]@", "add_object", "object", "typed", "a_b_c"}},
    };
    for (const Case& c : cases) {
        const JavaTypeMapping m = map_java_type(c.descriptor, selected, converters);
        EXPECT_EQ(std::tie(m.script_type, m.argument_adder, m.kind, m.category, m.converter),
                  std::tie(c.mapping.script_type, c.mapping.argument_adder, c.mapping.kind, c.mapping.category,
                           c.mapping.converter))
            << c.descriptor;
    }
    // The int and string arrays register one converter each, and the two clashing classes share
    // a_b_c, which makes three.
    EXPECT_EQ(converters.size(), 3u);
    EXPECT_EQ(converters.at("a_b_c").element_java_type, "a.b$c"); // the later registration
    // generate_java_declarations catches exceptions like this one and turns them into a failed
    // result.
    EXPECT_THROW(map_java_type("", selected, converters), std::out_of_range);
    EXPECT_EQ(java_script_name("android/view/View$OnClickListener"), "android::view::View_OnClickListener");
}

} // namespace
} // namespace ZOQ::Compiler
