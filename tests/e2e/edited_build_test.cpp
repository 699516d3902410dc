// A program edited between two builds: the second build takes the objects of
// the unchanged parts of its program unit from the compiler cache. An
// unchanged program takes its generated C++ from the cache.
#include "cli_runner.h"
#include "native/generated_program_cache.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

using ZOQ::Compiler::read_file;
using ZOQ::Compiler::write_file;

namespace {

namespace fs = std::filesystem;

// Builds and runs a script in a case folder of its own.
struct ScriptBuild {
    std::string root;

    explicit ScriptBuild(const std::string& name) {
        CliCase c{name, {}};
        c.files = {{"bin/lib_linux", "", 0644, std::string(ZOQ_BINARY_DIR) + "/lib_linux"}};
        root = prepare_cli_case(c);
    }

    // The build's error output and the program's output.
    // `environment` prefixes the build's command ("NAME=value ...").
    std::pair<std::string, std::string> run(const std::string& text, const std::string& environment = "",
                                            const std::string& mode = "-c") const {
        const std::string build =
            build_command(text, environment, mode) + " && cd shop && ./shop > " + root + "/out.txt 2>&1";
        EXPECT_EQ(std::system(build.c_str()), 0) << read_file(root + "/build.txt") << read_file(root + "/out.txt");
        return {read_file(root + "/build.txt"), read_file(root + "/out.txt")};
    }

    // The build's error output when it fails.
    std::string fail(const std::string& text) const {
        EXPECT_NE(std::system(build_command(text, "", "-c").c_str()), 0);
        return read_file(root + "/build.txt");
    }

private:
    std::string build_command(const std::string& text, const std::string& environment, const std::string& mode) const {
        write_file(root + "/work/shop.zoq", text);
        return "cd " + root + "/work && " + environment + root + "/bin/zoq -q -w 1 " + mode + " shop.zoq 2> " + root +
               "/build.txt";
    }
};

fs::path cache_folder() {
    const char* temporary = std::getenv("TMPDIR");
    return fs::path(temporary ? temporary : "/tmp") / "ZOQ" / "cache";
}

// The generated programs the cache keeps.
std::vector<fs::path> kept_programs() {
    std::vector<fs::path> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache_folder() / "program-texts", error))
        if (entry.path().extension() == ".txt") entries.push_back(entry.path());
    return entries;
}

// The cached links of every SDK folder.
void forget_links() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache_folder(), error))
        if (entry.path().filename().string().starts_with("sdk-")) fs::remove_all(entry.path() / "program-links", error);
}

// The bytes with one flipped in the middle, or with the last cut off.
std::string damaged(std::string bytes, bool cut) {
    if (cut)
        bytes.pop_back();
    else
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    return bytes;
}

TEST(UnchangedBuild, TakesItsGeneratedProgramFromTheCacheAndRebuildsADamagedEntry) {
    const std::string script = read_file(std::string(ZOQ_SOURCE_DIR) + "/benchmarks/build/inventory.zoq");
    const ScriptBuild shop("unchanged_build");
    const std::string first = shop.run(script).second;
    const std::vector<fs::path> entries = kept_programs();
    ASSERT_EQ(entries.size(), 1u);
    const fs::path entry = entries.front(), record = ZOQ::Compiler::linked_program_entry(entry);
    const std::string kept = read_file(entry), kept_record = read_file(record);
    ASSERT_FALSE(kept_record.empty());

    // A use renews the entry's time.
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(entry, old);
    EXPECT_EQ(shop.run(script).second, first);
    EXPECT_GT(fs::last_write_time(entry), old);

    // The recorded link is reused without the texts being read.
    write_file(entry, damaged(kept, false));
    EXPECT_EQ(shop.run(script).second, first);
    EXPECT_EQ(read_file(entry), damaged(kept, false));

    // Without the link, damaged or cut texts are generated again; a damaged
    // or cut record has the texts read and the record written again. The
    // program stays the same.
    for (const bool cut : {false, true}) {
        write_file(entry, damaged(kept, cut));
        ZOQ::Compiler::Linker::GeneratedProgram program;
        EXPECT_FALSE(ZOQ::Compiler::load_generated_program(entry, program));
        forget_links();
        EXPECT_EQ(shop.run(script).second, first);
        EXPECT_EQ(read_file(entry), kept);
        EXPECT_EQ(read_file(record), kept_record);

        write_file(record, damaged(kept_record, cut));
        ZOQ::Compiler::Linker::LinkedProgramRecord linked;
        EXPECT_FALSE(ZOQ::Compiler::load_linked_program(record, linked));
        EXPECT_EQ(shop.run(script).second, first);
        EXPECT_EQ(read_file(record), kept_record);
    }
    EXPECT_EQ(kept_programs().size(), 1u);
}

TEST(UnchangedBuild, ReportsItsWarningsEveryTime) {
    const ScriptBuild warned("unchanged_build_warnings");
    const std::string script =
        "void main()\n{\n\tint x = 1;\n\tuint y = 2;\n\tbool b = x < y;\n\tprintln(\"ran\");\n}\n";
    for (int build = 0; build < 2; ++build) {
        const auto [errors, output] = warned.run(script);
        EXPECT_NE(errors.find("Signed/Unsigned mismatch"), std::string::npos) << errors;
        EXPECT_EQ(output, "ran\n");
    }
}

// The texts are kept before the native build takes them: a build that fails
// forgets them, so that the next one is analysed and its report names the
// function again.
TEST(UnchangedBuild, ReportsANativeFailureInItsFunctionEveryTime) {
    const ScriptBuild failing("unchanged_build_native_failure");
    const std::string script = "scriptcpp int area() {\n\treturn missing;\n}\nvoid main() { area(); }\n";
    for (int build = 0; build < 2; ++build) {
        const std::string errors = failing.fail(script);
        EXPECT_NE(errors.find("int area()"), std::string::npos) << build << ": " << errors;
        EXPECT_NE(errors.find("use of undeclared identifier 'missing'"), std::string::npos) << errors;
        EXPECT_TRUE(kept_programs().empty()) << build;
    }
}

TEST(EditedBuild, ProgramPrintsWhatTheEditChanged) {
    const std::string script = read_file(std::string(ZOQ_SOURCE_DIR) + "/benchmarks/build/inventory.zoq");
    const ScriptBuild shop("edited_build");
    auto build_and_run = [&](const std::string& text) { return shop.run(text).second; };
    const std::string cheap = "bool is_cheap(Item@ item) { return item.price < 20; }";
    const size_t at = script.find(cheap);
    ASSERT_NE(at, std::string::npos);
    std::string edited = script;
    edited.replace(at, cheap.size(), "bool is_cheap(Item@ item) { return item.price < 50; }");
    const std::string before = build_and_run(script), after = build_and_run(edited);
    EXPECT_NE(before.find("\ncheap: bread, rope\n"), std::string::npos) << before;
    EXPECT_NE(after.find("\ncheap: bread, rope, healing, hammer\n"), std::string::npos) << after;
}

// A release build keeps its string literals as encoded data: the program
// prints them as written, the executable does not hold them, and an edit of
// one literal changes only that text.
TEST(EditedBuild, LiteralsReadBackAsWrittenAndAnEditedLiteralChangesOnlyItsText) {
    const ScriptBuild shop("edited_build_literals");
    auto script = [](const std::string& middle) {
        return "#pragma console\nstring tag(int n) { return \"tag \\\"quoted\\\" \\\\ tab\\there #\" + n; }\n"
               "void main() {\n    println(tag(7));\n    println(\"" +
               middle +
               "\");\n    string built = \"north\";\n    for (int i = 0; i < 3; ++i) built += \"-east\";\n"
               "    println(built + \" \" + built.length());\n    println(\"caf\\u00e9 \\x41\");\n}\n";
    };
    const std::string first = "kept secret: middle text", second = "another secret: edited text";
    const std::string rest = "north-east-east-east 20\ncaf\xc3\xa9 A\n", tag = "tag \"quoted\" \\ tab\there #7\n";
    EXPECT_EQ(shop.run(script(first)).second, tag + first + "\n" + rest);
    EXPECT_EQ(read_file(shop.root + "/work/shop/shop").find("kept secret"), std::string::npos);
    EXPECT_EQ(shop.run(script(second)).second, tag + second + "\n" + rest);
    const std::string executable = read_file(shop.root + "/work/shop/shop");
    for (const char* text : {"another secret", "north", "quoted"})
        EXPECT_EQ(executable.find(text), std::string::npos) << text;
}

// The key material of a program's literals follows its declarations: the same
// literals in another program are protected by other keys, and an edited body
// leaves them as they were, so that the literal table's object is reused.
TEST(EditedBuild, LiteralKeysFollowTheProgramsDeclarations) {
    const ScriptBuild shop("edited_build_literal_keys");
    auto keys = [&](const std::string& text) {
        EXPECT_EQ(shop.run(text, "", "-k -c").second, "quiet words\n");
        const std::string generated = read_file(shop.root + "/work/shop/shop.generated.cpp");
        const size_t start = generated.find("__zoq_literals_data[] = {");
        EXPECT_NE(start, std::string::npos);
        return generated.substr(start, generated.find('}', start) - start);
    };
    const std::string body = "void main() {\n    println(\"quiet words\");\n}\n";
    const std::string first = keys("#pragma console\n" + body);
    EXPECT_NE(first, keys("#pragma console\nint counter;\n" + body));
    EXPECT_EQ(first, keys("#pragma console\nvoid main() {\n    int unused = 2;\n    println(\"quiet words\");\n}\n"));
}

// A program of `blocks` classes whose generated C++ is large enough to be
// divided into units; `bias` stands in the body of the middle block's function.
std::string divided_program(int blocks, int bias) {
    std::string text = "#pragma console\n";
    for (int block = 0; block < blocks; ++block) {
        const std::string k = std::to_string(block);
        text += "class Item" + k + " {\n    string name;\n    array<int> marks;\n    Item" + k +
                "(const string &in name) { this.name = name; }\n"
                "    string describe() {\n        string text = name + \":\";\n"
                "        for (uint i = 0; i < marks.length(); ++i) text += \" \" + marks[i];\n"
                "        return text;\n    }\n}\n"
                "int run_item" +
                k + "() {\n    Item" + k + "@ item = Item" + k + "(\"item" + k + "\");\n    item.marks.insert_last(" +
                k + ");\n    int bias = " + std::to_string(block == blocks / 2 ? bias : 0) +
                ";\n    return int(item.describe().length()) + bias;\n}\n";
    }
    text += "void main() {\n    int total = 0;\n";
    for (int block = 0; block < blocks; ++block) text += "    total += run_item" + std::to_string(block) + "();\n";
    return text + "    println(total);\n}\n";
}

// The precompiled program headers the cache keeps, with their times.
std::map<fs::path, fs::file_time_type> program_headers() {
    std::map<fs::path, fs::file_time_type> headers;
    std::error_code error;
    for (const fs::directory_entry& sdk : fs::directory_iterator(cache_folder(), error))
        for (const fs::directory_entry& entry : fs::directory_iterator(sdk.path() / "program-headers", error))
            if (entry.path().extension() == ".pch") headers[entry.path()] = fs::last_write_time(entry.path());
    return headers;
}

// The units of a divided program compile on one precompiled header of their
// shared start and the program header; an edited body reuses it.
TEST(EditedBuild, DividedProgramCompilesOnOnePrecompiledHeaderThatAnEditedBodyReuses) {
    const ScriptBuild game("edited_build_divided");
    const int blocks = 320;
    const std::string before = game.run(divided_program(blocks, 0)).second;
    const auto headers = program_headers();
    EXPECT_EQ(headers.size(), 1u);
    const std::string after = game.run(divided_program(blocks, 1000)).second;
    EXPECT_EQ(std::stoi(after), std::stoi(before) + 1000) << before << after;
    EXPECT_EQ(program_headers(), headers);
}

// The divided program with the middle block's function edited as `edit` says.
struct MiddleEdit {
    int bias = 0;
    bool overload = false; // a second `boost`, which the body's call then takes
    int offset = 3;        // a global's initial value
    bool method = false;   // the middle class gains a method, which the body calls
};

std::string edited_program(int blocks, const MiddleEdit& edit) {
    std::string text = divided_program(blocks, edit.bias);
    const std::string middle = std::to_string(blocks / 2);
    const size_t sum = text.find("+ bias;", text.find("int run_item" + middle + "()"));
    text.replace(sum, 7,
                 std::string("+ bias + offset + boost(") + (edit.overload ? "2.5" : "2") + ")" +
                     (edit.method ? " + item.more()" : "") + ";");
    if (edit.method)
        text.insert(text.find("    string describe", text.find("class Item" + middle + " ")),
                    "    int more() { return 7; }\n");
    return "int offset = " + std::to_string(edit.offset) + ";\nint boost(int x) { return x + 1; }\n" +
           (edit.overload ? "int boost(double x) { return 100; }\n" : "") + text;
}

// Edits of a debug build, then of a release build, in turn, each built on
// the last: a body, a body calling a new overload, a changed global, a
// changed class, a body again. Bodies alone are compiled on the unit's last
// module; each program prints what the edit gives.
TEST(EditedBuild, EachEditOfADividedProgramRunsAsItsCleanBuild) {
    const ScriptBuild game("edited_build_patched");
    const int blocks = 320;
    const struct {
        const char* edit;
        MiddleEdit middle;
        int added; // to the base program's total
    } edits[] = {
        {"a body", {1000}, 1000},
        {"a body calling a new overload", {1000, true}, 1000 - 3 + 100},
        {"a changed global", {1000, true, 5}, 1000 + 97 + 2},
        {"a changed class", {1000, true, 5, true}, 1000 + 97 + 2 + 7},
        {"a body again", {2000, true, 5, true}, 2000 + 97 + 2 + 7},
    };
    for (const char* mode : {"-C", "-c"}) {
        const int base = std::stoi(game.run(edited_program(blocks, {}), "", mode).second);
        for (const auto& edit : edits)
            EXPECT_EQ(std::stoi(game.run(edited_program(blocks, edit.middle), "", mode).second), base + edit.added)
                << mode << ' ' << edit.edit;
    }
}

// The records of compiled units that the cache keeps, with their bytes.
std::map<fs::path, std::string> unit_records() {
    std::map<fs::path, std::string> records;
    std::error_code error;
    for (const fs::directory_entry& sdk : fs::directory_iterator(cache_folder(), error))
        for (const fs::directory_entry& entry : fs::directory_iterator(sdk.path() / "program-parts" / "units", error))
            if (entry.path().extension() == ".unit") records[entry.path()] = read_file(entry.path().string());
    return records;
}

// Leaves the cache without the program's objects, parts and records, so that
// the next build compiles it from scratch.
void forget_program_objects() {
    std::error_code error;
    for (const fs::directory_entry& sdk : fs::directory_iterator(cache_folder(), error))
        for (const char* kept : {"program-objects", "program-parts", "program-links"})
            fs::remove_all(sdk.path() / kept, error);
}

// A program small enough to be compiled as one unit: globals, a class, a
// function and main, with what the edits change.
struct SingleUnitEdit {
    int bonus = 0;  // in the function's body
    int factor = 3; // in the method's body
    int extra = 0;  // a line more in main's body when not 0
};

std::string single_unit_program(const SingleUnitEdit& edit) {
    // Functions beside, so that main's body is not most of the unit's code.
    std::string steps;
    for (int k = 0; k < 8; ++k)
        steps += "string step" + std::to_string(k) +
                 "(int x) {\n    string text = \"\";\n    for (int i = 0; i < x; ++i) text += i * " +
                 std::to_string(k) + ";\n    return text;\n}\n";
    return "#pragma console\nstring title = \"rooms\";\nint visits = 0;\n" + steps +
           "class Room {\n    string name;\n    int weight = 2;\n"
           "    Room(const string &in name) { this.name = name; }\n"
           "    int score() { return weight * " +
           std::to_string(edit.factor) +
           "; }\n}\n"
           "int visit(Room@ room) {\n    visits += 1;\n    return room.score() + " +
           std::to_string(edit.bonus) +
           ";\n}\n"
           "void main() {\n    Room@ hall = Room(\"hall\");\n    int total = visit(hall) + visit(Room(\"cellar\"));\n" +
           (edit.extra ? "    total += " + std::to_string(edit.extra) + ";\n" : "") +
           "    println(title + \" \" + total + \" \" + visits);\n}\n";
}

// The single unit of a program keeps its record as a divided program's units
// do: an edited body (of a function, or of main with the definitions after it
// moved) is compiled alone on the unit's last module, which keeps the record;
// a method's body, an inline definition, compiles the unit whole. Each
// program prints what its clean build prints.
TEST(EditedBuild, ABodyEditOfASingleUnitProgramIsCompiledOnItsLastModule) {
    const ScriptBuild game("edited_build_single_unit");
    const struct {
        const char* edit;
        SingleUnitEdit program;
        bool patched;
    } edits[] = {
        {"a function's body", {10}, true},
        {"main's body, a line more", {10, 3, 100}, true},
        {"a method's body", {10, 5, 100}, false},
        {"the function's body again", {20, 5, 100}, true},
    };
    for (const char* mode : {"-C", "-c"}) {
        EXPECT_EQ(game.run(single_unit_program({}), "", mode).second, "rooms 12 2\n") << mode;
        for (const auto& edit : edits) {
            const std::map<fs::path, std::string> records = unit_records();
            EXPECT_FALSE(records.empty()) << mode << ' ' << edit.edit;
            const std::string text = single_unit_program(edit.program);
            const std::string edited = game.run(text, "", mode).second;
            EXPECT_EQ(unit_records() == records, edit.patched) << mode << ' ' << edit.edit;
            const int total = 2 * (2 * edit.program.factor + edit.program.bonus) + edit.program.extra;
            EXPECT_EQ(edited, "rooms " + std::to_string(total) + " 2\n") << mode << ' ' << edit.edit;
            forget_program_objects();
            EXPECT_EQ(game.run(text, "", mode).second, edited) << mode << ' ' << edit.edit;
        }
    }
}

// The line of the script that holds `text` after `from`, counted from 1.
long line_of(const std::string& script, const std::string& from, const std::string& text) {
    const size_t at = script.find(text, script.find(from));
    return long(std::count(script.begin(), script.begin() + long(at), '\n')) + 1;
}

// A debug build's edited body, compiled on the unit's last module: a debugger
// stops at its line, and the frame that called it, which the cache gave,
// stands at the caller's line.
TEST(EditedBuild, ADebuggerStopsAtThePatchedBodysLines) {
    if (std::system("command -v gdb > /dev/null 2>&1") != 0) GTEST_SKIP() << "gdb is not installed";
    const ScriptBuild game("edited_build_debugged");
    const int blocks = 320;
    const std::string middle = "run_item" + std::to_string(blocks / 2);
    game.run(divided_program(blocks, 0), "", "-C");
    const std::string edited = divided_program(blocks, 1000);
    game.run(edited, "", "-C");
    const long body = line_of(edited, "int " + middle + "()", "return int("),
               call = line_of(edited, "void main()", "total += " + middle + "();");
    std::system(("cd " + game.root + "/work/shop && timeout 120 gdb -nx -batch -ex 'break shop.zoq:" +
                 std::to_string(body) + "' -ex run -ex bt ./shop > " + game.root + "/gdb.txt 2>&1")
                    .c_str());
    const std::string trace = read_file(game.root + "/gdb.txt");
    const std::string script = game.root + "/work/shop.zoq:";
    EXPECT_NE(trace.find(middle + " () at " + script + std::to_string(body) + "\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("in zoq_main () at " + script + std::to_string(call) + "\n"), std::string::npos) << trace;
}

// Without the temporary folder the build names, the compiler cache is the
// per-user one, and the parts of each unit are merged there.
TEST(EditedBuild, DividedProgramBuildsWhenTheTemporaryFolderIsMissing) {
    const ScriptBuild game("edited_build_without_temporary_folder");
    fs::create_directories(game.root + "/home");
    const std::string environment = "TMPDIR=" + game.root + "/missing HOME=" + game.root + "/home XDG_CACHE_HOME= ";
    const std::string out = game.run(divided_program(320, 0), environment).second;
    EXPECT_GT(std::atoi(out.c_str()), 0) << out;
    EXPECT_TRUE(fs::is_directory(game.root + "/home/.cache/zoq"));
}

} // namespace
