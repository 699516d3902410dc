/*
 * Runs small scripts in a fresh AngelScript engine and compares the text or bytes they return with
 * expected values. Streams are written as hex text: unhex turns them into input for a script, and
 * hex turns a script's result back for comparison. Everything passes through run, which also
 * reports build failures and script exceptions as plain text, so a test can expect an exception
 * like any other result. The tests cover writing each kind of value, round trips, a fixed stream,
 * damaged input and the older layout.
 */
#include "serialization.h"

#include "../../tests/serialization/mixed_dictionary.h"
#include "addons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The loop variable is unsigned so that bytes from 0x80 up print as two digits; a negative char
// would widen to something like fffffffe and be cut off by the four-byte buffer.
std::string hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char c : bytes) std::snprintf(digits, sizeof digits, "%02x", c), text += digits;
    return text;
}

std::string unhex(const std::string& text) {
    std::string bytes;
    // Takes two digits per byte, so "016b" gives the bytes 1 and 'k'. An odd last digit is
    // ignored, and std::stoi throws if a pair does not start with a hex digit.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// Compiler messages go to stderr, which explains a result of "build failed".
void print_message(const asSMessageInfo* message, void*) {
    std::fprintf(stderr, "%s (%d): %s\n", message->section, message->row, message->message);
}

// The eight bytes that open a stream in the current layout. The legacy prefix used further down
// differs in the fourth byte, 14 instead of 04. The entry count follows, as four bytes with the
// lowest first.
const std::string header = "0e16070400000000";

// Builds the script with the add-ons and the serialisation functions, runs
// "string run(const string &in data)" and returns its result, or
// "exception: " and the text of an uncaught script exception.
std::string run(const std::string& script, const std::string& data = "") {
    asIScriptEngine* engine = asCreateScriptEngine();
    engine->SetMessageCallback(asFUNCTION(print_message), nullptr, asCALL_CDECL);
    zoq_subscripts::register_standard_addons(engine);
    EXPECT_TRUE(zoq_subscripts::register_serialization(engine));
    asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
    // Saved and Colour are added to each script, so the stream can name a class and an enumeration
    // that the module knows. Saved converts to and from a dictionary with the single key 'v', and
    // red is 3 so that its bytes differ from a zeroed value.
    const std::string source = script + "\nclass Saved { int64 v; Saved(dictionary@ d) { d.get('v', v); }"
                                        " dictionary@ opCast() { dictionary r; r.set('v', v); return r; } }"
                                        "\nenum Colour { red = 3 }";
    module->AddScriptSection("test", source.c_str(), source.size());
    std::string result = "build failed";
    if (module->Build() >= 0) {
        asIScriptContext* context = engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("string run(const string &in)"));
        // The script parameter is a reference, so this copy has to live until Execute returns.
        std::string argument = data;
        context->SetArgObject(0, &argument);
        if (context->Execute() == asEXECUTION_EXCEPTION)
            result = std::string("exception: ") + context->GetExceptionString();
        else
            result = *static_cast<std::string*>(context->GetReturnObject());
        // The result was copied out above because the returned string belongs to the context. The
        // context goes before the engine that created it.
        context->Release();
    }
    engine->ShutDownAndRelease();
    return result;
}

// The bytes of a one-entry dictionary {"k": value} after serialisation, in hex.
std::string serialized(const std::string& declarations) {
    // The declarations must define a variable named v, which becomes the value of the key 'k'.
    return hex(
        run("string run(const string &in) { " + declarations + " dictionary d = {{'k', v}}; return d.serialize(); }"));
}

// A one-element array value of the element declaration (a text in hex).
std::string array(const std::string& declaration, const std::string& element) {
    // The parts are tag 0e, the element declaration with its length in front, a 00 for "not null",
    // the count 1 and the tagged element. For int that is 0e, 03696e74, 00, 01000000, then
    // 0601000000 for the value 1.
    return "0e" + declaration + "00" + "01000000" + element;
}

TEST(Serialization, WritesEveryTagAsCompiledProgramsDo) {
    struct Case {
        const char* declarations;
        std::string value;
    } cases[] = {
        // Dictionaries keep integers as int64: the other number tags come from arrays.
        {"bool v = true;", "0101"},
        {"array<int8> v = {-2};", array("04696e7438", "02fe")},
        {"array<uint8> v = {200};", array("0575696e7438", "03c8")},
        {"array<int16> v = {-2};", array("05696e743136", "04feff")},
        {"array<uint16> v = {513};", array("0675696e743136", "050102")},
        {"array<int> v = {1};", array("03696e74", "0601000000")},
        {"array<uint> v = {0xFFFFFFFF};", array("0475696e74", "07ffffffff")},
        {"int64 v = 1;", "080100000000000000"},
        {"array<uint64> v = {2};", array("0675696e743634", "090200000000000000")},
        {"array<float> v = {1.5f};", array("05666c6f6174", "0a0000c03f")},
        {"double v = 2.5;", "0b0000000000000440"},
        {"string v = 'hi';", "0c026869"},
        {"dictionary v;", "0d0000000000"},
        {"dictionary@ v = null;", "0d01"},
        {"array<int> v = {1, 2};", "0e03696e7400020000000601000000"
                                   "0602000000"},
        {"array<int>@ v = null;", "0e03696e7401"},
        {"array<array<int>> v = {{7}};", "0e05696e745b5d0001000000"
                                         "0e03696e74000100000006"
                                         "07000000"},
        {"Colour v = red;", "0f06436f6c6f75720400000003000000"},
        {"Saved@ v = Saved(dictionary()); v.v = 7;", "130553617665640001000000"
                                                     "017608"
                                                     "0700000000000000"},
        {"Saved@ v = null;", "1305536176656401"},
    };
    // Before the value come the count of one entry and the key, 016b: length 1 and the letter k.
    for (const Case& c : cases)
        EXPECT_EQ(serialized(c.declarations), header + "01000000" + "016b" + c.value) << c.declarations;
}

// A plain class has no conversion to a dictionary, NullCast has one that returns null, and an
// array is dropped as a whole when its element cannot be written.
TEST(Serialization, LeavesOutEntriesThatCannotBeWritten) {
    const std::string classes = "class Plain {} "
                                "class NullCast { NullCast(dictionary@) {} dictionary@ opCast() { return null; } } ";
    // The entry is dropped; the dictionary is still written with a count of 0.
    for (const char* declarations :
         {"Plain v;", "NullCast@ v = NullCast(null);", "array<Plain> v = {Plain()};", "any v;"})
        EXPECT_EQ(hex(run(classes + "string run(const string &in) { " + declarations +
                          " dictionary d = {{'k', v}}; return d.serialize(); }")),
                  header + "00000000")
            << declarations;
    // A dictionary that is empty from the start gives an empty string, without even the header,
    // unlike one whose entries were all dropped.
    EXPECT_EQ(run("string run(const string &in) { dictionary d; return d.serialize(); }"), "");
}

TEST(Serialization, ReadsWhatItWrote) {
    // The variable none starts as a real dictionary, so it is null at the end only if get stored
    // the null handle. The uint8 entry is read back into a uint8 although dictionaries hold
    // integers as int64. The last number, 9, shows that no entry was lost, the null one included.
    EXPECT_EQ(run(R"(
        string run(const string &in) {
            Saved@ s = Saved(dictionary()); s.v = 77;
            dictionary d = {{'s', 'text'}, {'i', int64(-5)}, {'d', 2.5}, {'b', true}, {'u8', uint8(9)},
                            {'n', dictionary = {{'x', 1.0}}}, {'a', array<string> = {'p', 'q'}}, {'o', s},
                            {'null', cast<dictionary>(null)}};
            dictionary@ r = deserialize(d.serialize());
            string t; int64 i; double x; bool b; uint8 u8; array<string>@ a; Saved@ o; dictionary@ n;
            dictionary@ none = dictionary();
            r.get('s', t); r.get('i', i); r.get('d', x); r.get('b', b); r.get('u8', u8); r.get('a', @a);
            r.get('o', @o); r.get('n', @n); r.get('null', @none);
            double nx; n.get('x', nx);
            return t + ' ' + i + ' ' + x + ' ' + b + ' ' + u8 + ' ' + a[1] + ' ' + o.v + ' ' + nx + ' ' +
                   (none is null) + ' ' + r.get_size();
        })"),
              "text -5 2.5 true 9 q 77 1 true 9");
}

TEST(Serialization, ReadsTheStreamCompiledProgramsWrite) {
    // The input is fixed rather than produced by serialize, so a change made alike to writer and
    // reader, which a round trip would not notice, fails here.
    EXPECT_EQ(run(R"(string run(const string &in data) {
        dictionary@ r = deserialize(data);
        string s; int64 i; double d; bool b; array<string>@ w; Saved@ o; dictionary@ n; double x;
        r.get('s', s); r.get('i', i); r.get('d', d); r.get('b', b); r.get('w', @w); r.get('o', @o); r.get('n', @n);
        n.get('x', x);
        return s + ' ' + i + ' ' + d + ' ' + b + ' ' + x + ' ' + w[0] + w[1] + ' ' + o.v + ' ' + r.get_size(); })",
                  unhex(mixed_dictionary_hex)),
              "text -5 2.5 true 1 pq 77 7");
}

// A bool byte other than 0 or 1, in an entry and in an array element, is
// read as true and written back as 1.
TEST(Serialization, ReadsEveryNonZeroBoolByteAsTrue) {
    const std::string entry = "01000000"
                              "0162";
    // Each pair holds the value bytes to read and those expected after writing. The first is a
    // plain entry, 02 becoming 01; the second an array element, ff becoming 01.
    const std::pair<std::string, std::string> cases[] = {{"0102", "0101"},
                                                         {array("04626f6f6c", "01ff"), array("04626f6f6c", "0101")}};
    // Only one of the two get calls can match in each case. Comparing a[0] with true as well as
    // testing it catches an element that counts as true but still holds its raw byte. A failure
    // returns 'misread', whose hex cannot equal the expected stream.
    for (const auto& [read, written] : cases)
        EXPECT_EQ(hex(run(R"(string run(const string &in data) {
            dictionary@ r = deserialize(data);
            bool b = false; array<bool>@ a;
            if (!(r.get('b', b) && b) && !(r.get('b', @a) && a[0] && a[0] == true)) return 'misread';
            return r.serialize(); })",
                          unhex(header + entry + read))),
                  header + entry + written);
}

// Sums up the dictionary as its size, its keys and, if 'a' is an int array, a colon and the
// elements. "1a:00" means one entry, key a, with two elements that are both 0. If deserialize
// raises an exception, run returns its text instead.
std::string read_outcome(const std::string& data) {
    return run(R"(string run(const string &in data) {
        dictionary@ d = deserialize(data);
        string keys;
        for (uint i = 0; i < d.get_keys().length(); i++) keys += d.get_keys()[i];
        array<int>@ a;
        if (d.get('a', @a)) { keys += ':'; for (uint i = 0; i < a.length(); i++) keys += a[i]; }
        return '' + d.get_size() + keys; })",
               data);
}

// Three outcomes are told apart. Data that starts with neither prefix gives an empty dictionary,
// broken structure after the current header raises an exception, and a well-formed value whose
// type does not fit the module loses just its own entry.
TEST(Serialization, ReadsForeignLegacyAndCorruptData) {
    // One entry: key "a", then tag 08 and the int64 value 1.
    const std::string entry_a = "01000000"
                                "0161"
                                "0801000000"
                                "00000000";
    // Where a dropped value is followed by entry a, the outcome "1a" proves that the reader
    // stepped over exactly the right bytes. Length bytes carry seven bits each, so four of them
    // give 28 and the fifth can add just four more: ffffffff1f is read as a length far past the
    // end of the data.
    struct Case {
        const char* name;
        std::string data;
        std::string outcome;
    } cases[] = {
        {"empty", "", "0"},
        {"neither layout", hex("plain"), "0"},
        {"header alone", header, "exception: corrupt serialized data"},
        {"int64 entry", header + entry_a, "1a"},
        {"tag 0",
         header + "01000000"
                  "0161"
                  "00",
         "exception: corrupt serialized data"},
        {"tag 20",
         header + "01000000"
                  "0161"
                  "14",
         "exception: corrupt serialized data"},
        {"truncated payload",
         header + "01000000"
                  "0161"
                  "080100",
         "exception: corrupt serialized data"},
        {"count past the end", header + "ffffff7f", "exception: corrupt serialized data"},
        {"array count past the end",
         header + "01000000"
                  "0161"
                  "0e03696e7400ffffff7f",
         "exception: corrupt serialized data"},
        {"fifth length byte gives four bits",
         header + "01000000"
                  "016b"
                  "0cffffffff1f",
         "exception: corrupt serialized data"},
        // int64 elements in an int array keep the defaults; the length is kept.
        {"element of another type",
         header + "01000000"
                  "0161"
                  "0e03696e740002000000"
                  "080500000000000000"
                  "080600000000000000",
         "1a:00"},
        {"class the module lacks",
         header + "02000000"
                  "0178"
                  "1305416c69656e00"
                  "00000000"
                  "0161"
                  "0801000000"
                  "00000000",
         "1a"},
        {"enumeration of the module",
         header + "01000000"
                  "0163"
                  "0f06436f6c6f75720400000003000000",
         "1c"},
        {"enumeration of another size",
         header + "01000000"
                  "0163"
                  "0f06436f6c6f7572020000000300",
         "0"},
        {"malformed element declaration",
         header + "01000000"
                  "0161"
                  "0e03696e3c0000000000",
         "0"},
        {"raw value of an unknown type",
         header + "02000000"
                  "0178"
                  "0f015a0100000001"
                  "0161"
                  "0601000000",
         "1a"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_outcome(unhex(c.data)), c.outcome) << c.name;

    std::string deep = header;
    // Each round opens one more dictionary: count 1, key k, tag 0d and 00 for "not null". The
    // innermost one has no content, so without a depth limit the outcome would be the corrupt data
    // message instead.
    for (int i = 0; i < 200; i++) deep += "01000000016b0d00";
    EXPECT_EQ(read_outcome(unhex(deep)), "exception: serialized data is nested too deeply");
}

TEST(Serialization, ReadsTheLegacyLayoutUpToTheFirstBadEntry) {
    // The legacy prefix, then an entry count of 4.
    const std::string legacy = "0e160714"
                               "04000000";
    // A legacy entry has a two-byte key length, the key, a tag and the payload. The tags are
    // numbered differently: an int64 is 02 here and 08 in the current layout.
    const std::string a = "0100"
                          "61"
                          "02"
                          "0500000000000000";
    // The bool byte is 07, which must read as true here too.
    const std::string b = "0100"
                          "62"
                          "01"
                          "07";
    // The string length takes four bytes, 02000000 for "hi", where the current layout needs one.
    const std::string s = "0100"
                          "73"
                          "04"
                          "02000000"
                          "6869";
    // The fourth entry ends after two payload bytes. The three before it are kept and no exception
    // is raised, unlike in the current layout.
    EXPECT_EQ(run(R"(string run(const string &in data) {
        dictionary@ d = deserialize(data);
        int64 a; bool b; string s;
        return '' + d.get_size() + ' ' + (d.get('a', a) ? '' + a : '-') + ' ' + (d.get('b', b) ? '' + b : '-') +
               ' ' + (d.get('s', s) ? s : '-'); })",
                  unhex(legacy + a + b + s +
                        "0100"
                        "63"
                        "03"
                        "0000")),
              "3 5 true hi");
    // Tag 09 stops the reading at the second entry, so only a remains although the count says 4.
    EXPECT_EQ(read_outcome(unhex(legacy + a +
                                 "0100"
                                 "62"
                                 "09"
                                 "00")),
              "1a");
    // The count itself is cut short, which gives an empty dictionary.
    EXPECT_EQ(read_outcome(unhex("0e160714"
                                 "0000")),
              "0");
}

} // namespace
