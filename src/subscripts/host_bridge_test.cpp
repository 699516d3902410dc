// A fake compiled program binds itself to the library with a declaration text
// and a host callback; script modules then call its functions of every wrapper
// mode through the library's C interface.
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script_test_host.h"

namespace {

// The number on an api, factory, method, construct or source line is the value host() gets as its
// function argument: "api 16 ... apply" ends in case 16. The text after a section line is script
// source. There, __zoq_host_call_result(23, @r) ends in case 23 in the same way, so a number has
// to be changed on both sides at once. The bodies in class npc return values such as -1 that the
// tests never expect from a program object, so a body that ran in place of the program's method
// would show in the result.
const char* const declarations =
    "//@zoq-source-factory-transfers\n"
    "//@zoq-source-factory-writebacks\n"
    "//@zoq-option max_nested_calls 100\n"
    "//@zoq-enum ui::colors red=0,green=1,blue\n"
    "//@zoq-type 4294967295 player\n"
    "//@zoq-type 4294967295 bag\n"
    "//@zoq-held 4294967295 media::sound\n"
    "//@zoq-value 0 4294967295 vec2\t8\n"
    "//@zoq-funcdef 4294967295 int ui::callback(int)\n"
    "//@zoq-release 99\n"
    "//@zoq-api 1 4294967295 \tint add(int a, int b)\n"
    "//@zoq-api 2 4294967295 \tvoid split(const string &in text, string &out head, ui::colors &out color)\n"
    "//@zoq-factory 3 4294967295 player\tplayer@ f(const string &in name)\n"
    "//@zoq-method 4 4294967295 player\tstring get_name() const\n"
    "//@zoq-update 5 4294967295 player\tplayer& rename(const string &in name)\n"
    "//@zoq-construct 6 4294967295 vec2\tvoid f(float x, float y)\n"
    "//@zoq-field 7 4294967295 vec2\tfloat get_x() const|float x|0 4 f\n"
    "//@zoq-field 8 4294967295 vec2\tfloat get_y() const property|float y|4 4 i\n"
    "//@zoq-hconstruct 9 4294967295 media::sound\tvoid f(const string &in file)\n"
    "//@zoq-hmethod 10 4294967295 media::sound\tint length() const\n"
    "//@zoq-api 11 4294967295 \tint[]@ doubled(const int[]@ input)\n"
    "//@zoq-api 12 4294967295 \tint count_keys(dictionary@ d)\n"
    "//@zoq-factory 13 4294967295 bag\tbag@ f()\n"
    "//@zoq-method 14 4294967295 bag\tvoid add(const string &in key, const string &in value)\n"
    "//@zoq-method 15 4294967295 bag\tstring text() const\n"
    "//@zoq-list_factory 0 4294967295 bag\tbag@ f(int&in) {repeat {string, string}}\n"
    "//@zoq-api 16 4294967295 \tint apply(ui::callback@ f, int x)\n"
    "//@zoq-api 17 4294967295 \tvoid fail()\n"
    "//@zoq-api 18 4294967295 \tvoid keep(player@ p)\n"
    "//@zoq-api 19 4294967295 \tvec2 scaled(const vec2 &in v, float factor)\n"
    "//@zoq-api 20 4294967295 ui\tstring describe(const media::sound &in s)\n"
    "//@zoq-api 42 4294967295 \tfloat sum(vec2 v, string text)\n"
    "//@zoq-api 1 4294967295 \tvoid print(const string &in text)\n"
    "//@zoq-api 24 4294967295 \tvoid destructor_ran()\n"
    "//@zoq-api 26 4294967295 \tvoid keep_texts(const int[]@ a, const int[]@ b, const uint64[]@ c, const string[]@ d)\n"
    "//@zoq-api 27 4294967295 \tfloat[]@ bad_floats()\n"
    "//@zoq-update 28 4294967295 string\tstring& shout()\n"
    "//@zoq-api 31 4294967295 \tvoid poke()\n"
    "//@zoq-source-method 21 npc\tint heal(int)\n"
    "//@zoq-source-factory 22 npc\tnpc@ npc(int)\n"
    "//@zoq-source-method 34 npc\tvoid swap_name(const string &in name, string &out old, int &out hp, npc@ &out next)\n"
    "//@zoq-source-method 35 npc\tvec2 where()\n"
    "//@zoq-source-method 39 npc\tint total(int[]@ values)\n"
    "//@zoq-source-factory 40 npc\tnpc@ npc(int hp, ref@ thing)\n"
    "//@zoq-source-factory 37 npc\tnpc@ npc(int hp, string &out said, ui::colors &out color, npc@ &out twin, "
    "dictionary@ &out bag)\n"
    "//@zoq-source-method 36 npc\tstring& title()\n"
    "//@zoq-section main\n"
    "int program_value() { return 3; }\n"
    "//@zoq-section broken\n"
    "int program_broken( { }\n"
    "//@zoq-section npcs\n"
    "shared class npc { int hp; float speed; string name; npc(int hp) {} int heal(int amount) { return -1; }\n"
    "                   int secret() { return -2; } ~npc() { destructor_ran(); }\n"
    "                   void swap_name(const string &in name, string &out old, int &out hp, npc@ &out next) {}\n"
    "                   vec2 where() { return vec2(0, 0); } string& title() { return name; }\n"
    "                   int total(int[]@ values) { return -1; } npc(int hp, ref@ thing) {}\n"
    "                   npc(int hp, string &out said, ui::colors &out color, npc@ &out twin, dictionary@ &out bag) {}\n"
    "}\n"
    "shared int[]@ scores() { int[]@ r; __zoq_host_call_result(25, @r); return r; }\n"
    "shared npc@ hero() { npc@ r; __zoq_host_call_result(23, @r); return r; }\n"
    "//@zoq-section crews\n"
    "shared class badge { int level; }\n"
    "shared class crew { npc@ lead; badge rank; vec2 spot; dictionary tags; int[]@ marks; dictionary@ notes; }\n"
    "shared class odd { int hp; grid<int> cells; }\n"
    "shared crew@ the_crew() { crew@ r; __zoq_host_call_result(29, @r); return r; }\n"
    "shared odd@ an_odd() { odd@ r; __zoq_host_call_result(30, @r); return r; }\n"
    "shared int[][]@ rows() { int[][]@ r; __zoq_host_call_result(43, @r); return r; }\n"
    "shared badge[]@ medals() { badge[]@ r; __zoq_host_call_result(44, @r); return r; }\n"
    "shared dictionary@[]@ bags() { dictionary@[]@ r; __zoq_host_call_result(45, @r); return r; }\n"
    "shared npc@[]@ party() { npc@[]@ r; __zoq_host_call_result(32, @r); return r; }\n"
    "//@zoq-section zoq.import.0\n"
    "import int imported_one() from \"elsewhere\";\n";

// Objects of the program that modules reach through proxies, and the leases
// the source-access contract hands out for them.
// The program's own string type: never an engine string.
struct ProgramString {
    // The length is the vector's size and no terminator is stored, so text leaves this type as a
    // pointer with a size, as in string_operation.
    std::vector<char> bytes;
};

// Leases, argument records and field tokens name an Npc and its fields by address, so one must not
// move or go away while a script can still reach it.
struct Npc {
    int hp;
    float speed;
    ProgramString name;
};
// The tests share this object and do not put it back. The first proxy test reads hp 10 and speed
// 1.5, and the first string field test reads "Ann", straight from this initializer; later tests
// set the values they depend on before they run a script.
Npc hero_npc{10, 1.5f, {{'A', 'n', 'n'}}};
// The objects sit behind unique_ptr because leases hold their addresses, which would change if the
// vector stored them directly and grew. Nothing is erased, and the first proxy test expects
// exactly one entry, so a test that makes an npc has to come after it.
std::vector<std::unique_ptr<Npc>> made_npcs;
// Host case 40 stores the kind number and type name of its second argument here, which is how a
// test sees in what form a ref@ reached the program.
std::string ref_seen;
// Arrays the program made for module arrays passed to it.
std::deque<std::vector<int>> made_arrays;
// Strings the program made for the library's string tokens.
std::deque<ProgramString> made_strings;
// A program array of npc handles.
std::vector<Npc*> party;
// A program array of arrays; the inner arrays stay where they are when rows are added.
std::deque<std::vector<int>> rows;
// A script reaches a badge through a lease that points either into the_crew.rank or at an element
// of medals, so writing to its level changes that storage directly.
struct Badge {
    int level;
};
// Fields of every kind a proxy property can stand for.
struct Crew {
    // The address of this member is the handle's token. Host case 31 compares the same address
    // with the observers' fields to find who must hear of a change.
    Npc* lead;
    // Held by value, so a lease on it points into the crew and depends on the crew staying in
    // place.
    Badge rank;
    // Two floats that are handed out as the eight bytes of a vec2.
    float spot[2];
    // A reference the crew owns: the test that fills it also releases it and sets it back to null.
    module_object_record* tags;
    // Its token is the vector's own address, which scores_operation serves with its plain int
    // operations.
    std::vector<int> marks;
    // Starts null. The setter in source_access retains what a script assigns, so the test has to
    // release it at the end.
    module_object_record* notes;
};
// A program array of dictionary handles, as module objects it holds.
std::vector<module_object_record*> bags;
// A program array of badges held by value.
std::vector<Badge> medals;
// The proxy property test reads level 4, spot 1.5,2.5, two marks and null notes from this
// initializer.
Crew the_crew{&hero_npc, {4}, {1.5f, 2.5f}, nullptr, {5, 6}, nullptr};
// The declared type is the descriptor.
struct Lease {
    // Compared by address in is(), so it has to be one of the descriptor arrays below and not
    // merely an equal text.
    const char* descriptor;
    // Not owned: deleting a lease leaves the object alone.
    void* object;
};
// new_lease adds one and the release callback in source_access takes one off, so a value above the
// starting one after a garbage collection means that a proxy still holds a lease.
int live_leases = 0;
// The script destructor of npc calls host function 24, which counts here. The proxy test expects
// 0, because dropping a proxy must not run the script class's destructor.
int destructor_runs = 0;
// Named arrays give each descriptor one fixed address. Equal string literals may or may not share
// an address, so they would not do for the pointer comparison in is().
const char npc_descriptor[] = "npc";
const char badge_descriptor[] = "badge";
const char crew_descriptor[] = "crew";
const char odd_descriptor[] = "odd";

// Handle observations the program keeps.
struct Observer {
    // The address of the watched handle field. It becomes null when the observation ends, and the
    // entry stays so that the numbers of later entries keep their meaning.
    const void* field;
    void (*changed)(void*, bool);
    void* context;
    void (*retain)(void*);
    void (*release)(void*);
};
// An observation's number is its index plus one, so the first is 1 and sits at index 0. Erasing an
// entry would shift the numbers already given out.
std::vector<Observer> observers;
// Raised once for each observation the library ends; the proxy property test expects 2 after its
// garbage collection.
int unobserved = 0;
// Host case 31 notes the lead's hp before it drops the lead, which shows whether a handle assigned
// by the script had reached the program's field.
int poked_lead_hp = 0;

// A program-owned int[] and the array tokens handed out for it.
std::vector<int> scores{3, 1, 2};
// Host case 25 alone counts here, while the release callback counts a release of any token. A test
// that compares the two therefore sets both to 0 first.
int tokens_given = 0;
int tokens_released = 0;

// Operations on the program's strings: token is the ProgramString.
int string_operation(const void* token, const char* operation, const void* arguments, unsigned, void* output) {
    // The const is cast away because opAssign writes to the string.
    auto* text = static_cast<ProgramString*>(const_cast<void*>(token));
    const auto* a = static_cast<const script_value*>(arguments);
    auto* reply = static_cast<script_value*>(output);
    // The reply only points at its text, so the text must outlive this call. The next read or
    // opAdd overwrites it, and the caller has to take the bytes before then.
    static std::string reply_text;
    const std::string name = operation;
    // The right-hand side is either another program string, passed as a reference to its
    // ProgramString, or plain text with a size. A copy is returned in both cases, so the caller
    // need not care which it was.
    auto argument = [&]() {
        if (a[0].kind == value_reference) {
            const auto& other = reinterpret_cast<const ProgramString*>(uintptr_t(a[0].unsigned_value))->bytes;
            return std::string(other.begin(), other.end());
        }
        return std::string(a[0].data, a[0].size);
    };
    // Both answer from a copy, so opAdd leaves the program's string as it was.
    if (name == "read" || name == "opAdd") {
        reply_text.assign(text->bytes.begin(), text->bytes.end());
        if (name == "opAdd") reply_text += argument();
        *reply = {value_string, 0, 0, 0, reply_text.data(), unsigned(reply_text.size()), nullptr};
    } else if (name == "length") {
        *reply = {value_uint32, 0, text->bytes.size(), 0, nullptr, 0, nullptr};
    } else if (name == "opAssign") {
        // The value is copied out before the write, so assigning a string to itself does not read
        // bytes that are being replaced.
        const std::string value = argument();
        text->bytes.assign(value.begin(), value.end());
    } else {
        // Other names are refused. The tests still call substr and find on such a string, so the
        // library has to work those out from the text that read gives.
        return -1;
    }
    return 0;
}

// Array tokens are the program's std::vector<int>.
int party_operation(const char* operation, const script_value* a, script_value* reply);

// Serves badges held by value. The reply to "get" carries the address of the element itself, so a
// script's write to level lands in the vector, and that address lasts only until the vector
// reallocates. "insert" first copies the badge, since the source may be an element of this same
// vector that the insertion shifts: m.insert_last(m[1]) is such a case.
int medals_operation(const char* operation, const script_value* a, script_value* reply) {
    const std::string name = operation;
    // Operations without arguments, such as "size", may come with a null a; the index is then 0
    // and is not used.
    const size_t index = a ? size_t(a[0].unsigned_value) : 0;
    auto badge_of = [](const script_value& record) {
        return reinterpret_cast<Badge*>(uintptr_t(record.unsigned_value));
    };
    // This reply differs from party_operation's only in its unsigned value: 0 here for objects
    // held by value, 1 there for handles.
    if (name == "kind")
        *reply = {value_native_object, 0, 0, 0, nullptr, 0, nullptr};
    else if (name == "size")
        reply->unsigned_value = medals.size();
    else if (name == "get")
        *reply = {
            value_native_object, 1, uint64_t(reinterpret_cast<uintptr_t>(&medals.at(index))), 0, badge_descriptor, 0,
            badge_descriptor};
    else if (name == "copy_to")
        *badge_of(a[1]) = medals.at(index);
    else if (name == "set")
        medals.at(index) = *badge_of(a[1]);
    else if (name == "insert")
        medals.insert(medals.begin() + long(index), Badge(*badge_of(a[1])));
    else if (name != "identity")
        return -1;
    // "identity" also ends here, with the caller's reply record left as it came.
    return 0;
}

// Serves dictionary handles. The array owns one reference to each non-null element: "set" gives up
// the old one and takes a new one, while "get" lends the pointer without retaining it.
int bags_operation(const char* operation, const script_value* a, script_value* reply) {
    const std::string name = operation;
    const size_t index = a ? size_t(a[0].unsigned_value) : 0;
    if (name == "kind") {
        reply->kind = value_module_object;
    } else if (name == "size") {
        reply->unsigned_value = bags.size();
    } else if (name == "get") {
        reply->kind = value_module_object;
        // A null element goes out as 0, which the script sees as a null handle.
        reply->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(bags.at(index)));
    } else if (name == "set" && a[1].kind == value_module_object) {
        // An element may be null, as bags[1] is when the test starts, and then there is nothing to
        // release.
        if (bags.at(index)) zoq_scripting_module_object_release(bags[index]);
        bags[index] = zoq_scripting_module_object_retain(
            reinterpret_cast<const module_object_record*>(uintptr_t(a[1].unsigned_value)));
    } else if (name != "identity") {
        return -1;
    }
    return 0;
}

// Serves an array of arrays. "element_array" hands out the address of the inner vector, and that
// address comes back as a token of its own, which scores_operation then treats as a plain int
// array.
int rows_operation(const char* operation, const script_value* a, script_value* reply) {
    const std::string name = operation;
    const size_t index = a ? size_t(a[0].unsigned_value) : 0;
    if (name == "kind") {
        reply->kind = value_nested_array;
    } else if (name == "size") {
        reply->unsigned_value = rows.size();
    } else if (name == "element_array") {
        reply->kind = value_reference;
        reply->signed_value = int64_t(reinterpret_cast<uintptr_t>(&rows.at(index)));
        reply->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&rows.at(index)));
    } else if (name == "insert_default" && index == rows.size()) {
        rows.emplace_back();
    } else if (name != "identity") {
        return -1;
    }
    return 0;
}

// The single entry for array operations. It picks the element type by the token's address: party,
// rows, medals and bags go to their own functions, and any other token is taken as a
// std::vector<int>. That covers the global scores, Crew::marks, the inner vectors of rows and the
// entries of made_arrays. An array with another element type needs its own test here.
int scores_operation(const void* token, const char* operation, const void* arguments, unsigned, void* output) {
    auto& scores = *static_cast<std::vector<int>*>(const_cast<void*>(token));
    const auto* a = static_cast<const script_value*>(arguments);
    // These four tests must come before the int operations, which would otherwise read handles,
    // rows or badges as ints.
    if (token == &party) return party_operation(operation, a, static_cast<script_value*>(output));
    if (token == &rows) return rows_operation(operation, a, static_cast<script_value*>(output));
    if (token == &medals) return medals_operation(operation, a, static_cast<script_value*>(output));
    if (token == &bags) return bags_operation(operation, a, static_cast<script_value*>(output));
    auto* reply = static_cast<script_value*>(output);
    const std::string name = operation;
    // a[0] is an element index for most operations, the new size for "resize" and the capacity for
    // "reserve". For "remove" it is the first element and a[1] the count, so 1 and 2 erase the
    // elements at 1 and 2.
    const size_t index = a ? size_t(a[0].unsigned_value) : 0;
    if (name == "kind")
        *reply = {value_int32, 0, 4, 0, nullptr, 0, nullptr};
    else if (name == "identity")
        reply->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&scores));
    else if (name == "retain")
        *reply = {value_reference, 0, uint64_t(reinterpret_cast<uintptr_t>(&scores)), 0, nullptr, 0, nullptr};
    else if (name == "size")
        reply->unsigned_value = scores.size();
    else if (name == "address")
        reply->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&scores.at(index)));
    else if (name == "get")
        *reply = {value_int32, scores.at(index), 0, 0, nullptr, 0, nullptr};
    else if (name == "set")
        scores.at(index) = int(a[1].signed_value);
    else if (name == "insert")
        scores.insert(scores.begin() + long(index), int(a[1].signed_value));
    else if (name == "resize")
        scores.resize(index);
    else if (name == "reserve")
        scores.reserve(index);
    else if (name == "remove")
        scores.erase(scores.begin() + long(index), scores.begin() + long(index + a[1].unsigned_value));
    else
        return -1;
    return 0;
}

// Serves npc handles. Elements are bare pointers that may be null, and "get" replies with address
// 0 for a null one. "resize" to a larger size fills up with null pointers. A "set" or "insert"
// whose value is not a native object is refused with -1.
int party_operation(const char* operation, const script_value* a, script_value* reply) {
    const std::string name = operation;
    const size_t index = a ? size_t(a[0].unsigned_value) : 0;
    // A record with address 0 becomes a null pointer, which is how p.insert_last(null) stores an
    // empty handle.
    auto npc_of_record = [](const script_value& record) {
        return reinterpret_cast<Npc*>(uintptr_t(record.unsigned_value));
    };
    if (name == "kind")
        *reply = {value_native_object, 0, 1, 0, nullptr, 0, nullptr};
    else if (name == "size")
        reply->unsigned_value = party.size();
    else if (name == "get")
        *reply = {value_native_object,
                  1,
                  uint64_t(reinterpret_cast<uintptr_t>(party.at(index))),
                  0,
                  npc_descriptor,
                  0,
                  "npc"};
    else if (name == "set" && a[1].kind == value_native_object)
        party.at(index) = npc_of_record(a[1]);
    else if (name == "insert" && a[1].kind == value_native_object)
        party.insert(party.begin() + long(index), npc_of_record(a[1]));
    else if (name == "resize")
        party.resize(index);
    else if (name != "identity")
        return -1;
    return 0;
}

// Leases are created nowhere else, which keeps live_leases true. Whoever receives one must return
// it through the release callback in source_access, which deletes it.
Lease* new_lease(const char* descriptor, void* object) {
    live_leases++;
    return new Lease{descriptor, object};
}

// The program's side: players by id, bags as texts, sounds by id.
struct FakeProgram {
    std::map<unsigned long long, std::string> players;
    std::map<unsigned long long, std::string> bags;
    // The ids that came in through function 99, in order, so a test can see both that a handle was
    // released and how often.
    std::vector<unsigned long long> released;
    std::vector<std::string> array_texts;
    // Keeps the text of the last set_text alive after host() has returned.
    std::string last_text;
    std::string exception_report;
    unsigned exception_frames = 0;
    // Players and bags draw from the same counter, so no id names both, and counting from 1 means
    // that 0 never names an object.
    unsigned long long next_id = 1;
};
FakeProgram program;

void set_uint(script_value* record, unsigned long long value) {
    record->kind = value_uint64;
    record->unsigned_value = value;
}

// The text is copied into the program first because the record only points at it. The pointer
// holds until the next set_text, so one host call can answer a single text this way; case 2 uses a
// buffer of its own.
void set_text(script_value* record, const std::string& text) {
    program.last_text = text;
    record->kind = value_string;
    record->data = program.last_text.data();
    record->size = unsigned(program.last_text.size());
}

// Goes by the size and does not look for a terminator.
std::string text_of(const script_value& record) { return std::string(record.data, record.size); }

void count_entry(void* user, const script_value*, const script_value*) { ++*static_cast<int*>(user); }

// Does the program's work for the function with the given number. Null means success; any other
// return value is the message that the script catches as an exception. Results go into *result,
// and for methods a[0] is the object. Outputs are answered by writing through the argument
// records, either into the record itself or to the address it carries.
const char* host(unsigned function, const host_argument* a, unsigned count, script_value* result) {
    // Static because result->data points at it after the return. Cases 6, 19 and 35 share it, so a
    // vec2 result is overwritten by the next one.
    static float vector[2];
    // Backs the text output of case 2, whose record is read after the return.
    static std::string out_text;
    switch (function) {
    // For this number the parameters have another meaning: a is the report text and count is the
    // number of stack frames.
    case 0xFFFFFFFE:
        program.exception_report = reinterpret_cast<const char*>(a);
        program.exception_frames = count;
        return nullptr;
    case 1:
        result->kind = value_int32;
        result->signed_value = a[0].value.signed_value + a[1].value.signed_value;
        return nullptr;
    case 2: {
        const std::string text = text_of(a[0].value);
        // "first rest" has its space at 5, which gives "first". Without a space, find returns npos
        // and the whole text is taken.
        out_text = text.substr(0, text.find(' '));
        auto* head = const_cast<script_value*>(&a[1].value);
        head->data = out_text.data();
        head->size = unsigned(out_text.size());
        head->kind = value_string;
        // The enum output is answered in the record's signed value; 2 is blue, which follows
        // green=1.
        const_cast<script_value*>(&a[2].value)->signed_value = 2;
        return nullptr;
    }
    case 3:
        // The name is stored under the id that the next line returns and then counts up. The
        // script's handle stands for this id: it comes back in a[0] of the methods and at last in
        // case 99.
        program.players[program.next_id] = text_of(a[0].value);
        set_uint(result, program.next_id++);
        return nullptr;
    case 4:
        set_text(result, program.players[a[0].value.unsigned_value]);
        return nullptr;
    // The result is the receiver's own record, so p.rename('bo').rename('cy') goes on with the
    // same player and leaves "cy".
    case 5:
        program.players[a[0].value.unsigned_value] = text_of(a[1].value);
        *result = a[0].value;
        return nullptr;
    // Script floats arrive as doubles, and the value type goes back as its eight raw bytes.
    case 6:
        vector[0] = float(a[0].value.double_value);
        vector[1] = float(a[1].value.double_value);
        result->kind = value_bytes;
        result->data = reinterpret_cast<const char*>(vector);
        result->size = 8;
        return nullptr;
    case 8: {
        float y = 0;
        // y is the second float of the vec2, at byte 4. memcpy is used because the data pointer
        // need not be aligned for a float.
        std::memcpy(&y, a[0].value.data + 4, 4);
        result->kind = value_double;
        result->double_value = y;
        return nullptr;
    }
    // The id depends on the text, so "abc" gives 503. The length and describe functions then show
    // that this same id came back to them.
    case 9:
        set_uint(result, 500 + a[0].value.size);
        return nullptr;
    case 10:
        result->kind = value_int32;
        result->signed_value = int(a[0].value.unsigned_value);
        return nullptr;
    // Arrays travel as text: "A", the count, a colon, then for each element its length, a colon
    // and its digits. {1, -2, 30} arrives as "A3:1:12:-22:30" and goes back doubled as
    // "A3:1:22:-42:60".
    case 11: {
        std::string input = text_of(a[0].value), output = "A";
        const size_t colon = input.find(':');
        const int n = std::stoi(input.substr(1, colon - 1));
        output += std::to_string(n) + ":";
        size_t position = colon + 1;
        for (int i = 0; i < n; i++) {
            const size_t separator = input.find(':', position);
            const int length = std::stoi(input.substr(position, separator - position));
            const std::string value = std::to_string(2 * std::stoi(input.substr(separator + 1, size_t(length))));
            output += std::to_string(value.size()) + ":" + value;
            // The lengths are needed because nothing separates one element from the next. In the
            // example the first element's colon is at 4 and its length is 1, so the second element
            // starts at 6.
            position = separator + 1 + size_t(length);
        }
        set_text(result, output);
        return nullptr;
    }
    case 12: {
        // The dictionary arrives as a record that belongs to this call, which is why it is
        // released below once its entries are counted.
        auto* record = reinterpret_cast<module_object_record*>(uintptr_t(a[0].value.unsigned_value));
        int entries = 0;
        zoq_scripting_module_object_query(record, 1, nullptr, 0, count_entry, &entries);
        zoq_scripting_module_object_release(record);
        result->kind = value_int32;
        result->signed_value = entries;
        return nullptr;
    }
    // An initializer list also starts here. host() has no case for the list factory's number, so
    // {{'k', 'v'}, {'l', 'w'}} can only become "k=v;l=w;" by this case and one case 14 for each
    // pair.
    case 13:
        program.bags[program.next_id] = "";
        set_uint(result, program.next_id++);
        return nullptr;
    case 14:
        program.bags[a[0].value.unsigned_value] += text_of(a[1].value) + "=" + text_of(a[2].value) + ";";
        return nullptr;
    case 15:
        set_text(result, program.bags[a[0].value.unsigned_value]);
        return nullptr;
    // The callback comes in a heap cell that this call must delete. The function itself is not
    // called: a set cell answers x + 100, so 5 gives 105, and an empty one answers -1.
    case 16: {
        auto* cell = reinterpret_cast<void**>(uintptr_t(a[0].value.unsigned_value));
        const bool present = *cell != nullptr;
        result->kind = value_int32;
        result->signed_value = present ? a[1].value.signed_value + 100 : -1;
        delete cell;
        return nullptr;
    }
    // A text as the return value is a failure, and the script gets this very text from
    // get_exception_info().
    case 17:
        return "the program refused";
    case 18:
        return nullptr;
    // The argument's bytes are copied before scaling, so the script's own vec2 stays as it was.
    // (4, 2.5) times 2 gives 8 and 5.
    case 19: {
        std::memcpy(vector, a[0].value.data, 8);
        vector[0] *= float(a[1].value.double_value);
        vector[1] *= float(a[1].value.double_value);
        result->kind = value_bytes;
        result->data = reinterpret_cast<const char*>(vector);
        result->size = 8;
        return nullptr;
    }
    case 20:
        set_text(result, "sound " + std::to_string(a[0].value.unsigned_value));
        return nullptr;
    // For a method of a program object a[0] holds the object's address. The result is ten times
    // the new hp, so 15 healed by 3 answers 180, which neither the field's 18 nor the script
    // body's -1 could be taken for.
    case 21: {
        auto* npc = reinterpret_cast<Npc*>(uintptr_t(a[0].value.unsigned_value));
        npc->hp += int(a[1].value.signed_value);
        result->kind = value_int32;
        result->signed_value = npc->hp * 10;
        return nullptr;
    }
    // A source factory answers with a new lease, not with the object's address; made_npcs keeps
    // the object alive.
    case 22:
        made_npcs.push_back(std::make_unique<Npc>(Npc{int(a[0].value.signed_value), 0.5f, {}}));
        set_uint(result, uint64_t(reinterpret_cast<uintptr_t>(new_lease(npc_descriptor, made_npcs.back().get()))));
        return nullptr;
    // Unlike the factories, this hands out the object's address with its descriptor and makes no
    // lease. The library obtains one through the first callback of source_access.
    case 23:
        result->kind = value_native_object;
        result->signed_value = 1;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&hero_npc));
        result->data = npc_descriptor;
        result->type = "npc";
        return nullptr;
    // The token is the address of the vector itself, so two calls give the same token and the
    // script finds both handles identical.
    case 25:
        tokens_given++;
        result->kind = value_native_array;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&scores));
        return nullptr;
    case 26:
        program.array_texts.clear();
        // Goes by count, so an argument that is missing or added shows up in the test's
        // comparison.
        for (unsigned i = 0; i < count; i++) program.array_texts.push_back(text_of(a[i].value));
        return nullptr;
    // One element of three characters that is no number, sent for a float[], so that the library
    // has to reject the reply.
    case 27:
        set_text(result, "A1:3:abc");
        return nullptr;
    // An update function answers by changing its receiver's record, so the script's variable
    // changes as well as the returned value.
    case 28: {
        std::string upper = text_of(a[0].value);
        // The cast matters because toupper is undefined for a negative char.
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        set_text(const_cast<script_value*>(&a[0].value), upper);
        return nullptr;
    }
    case 24:
        destructor_runs++;
        return nullptr;
    case 29:
    case 30:
        result->kind = value_native_object;
        result->signed_value = 1;
        result->unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(function == 29 ? static_cast<void*>(&the_crew) : &hero_npc));
        result->data = function == 29 ? crew_descriptor : odd_descriptor;
        result->type = result->data;
        return nullptr;
    case 34: {
        Npc* npc = reinterpret_cast<Npc*>(uintptr_t(a[0].value.unsigned_value));
        // The old name has to be copied out before the new one is written over it below.
        reinterpret_cast<ProgramString*>(uintptr_t(a[2].value.unsigned_value))->bytes = npc->name.bytes;
        const std::string name = text_of(a[1].value);
        npc->name.bytes.assign(name.begin(), name.end());
        *reinterpret_cast<int*>(uintptr_t(a[3].value.unsigned_value)) = npc->hp;
        auto& next = const_cast<host_argument&>(a[4]);
        set_uint(&next.value, uint64_t(reinterpret_cast<uintptr_t>(new_lease(npc_descriptor, &hero_npc))));
        // The transport tells the library that the value is a lease for a handle output and not a
        // plain number.
        next.transport = transport_proxy_handle_answer;
        return nullptr;
    }
    case 37: {
        // A factory that answers every output it is asked for.
        reinterpret_cast<ProgramString*>(uintptr_t(a[1].value.unsigned_value))->bytes = {'h', 'i'};
        // Here the enum output is four bytes of memory and not a signed value as in case 2. Lowest
        // byte first, they read as 2.
        std::memcpy(const_cast<char*>(a[2].value.data), "\2\0\0\0", 4);
        auto* out = const_cast<host_argument*>(a);
        set_uint(&out[3].value, uint64_t(reinterpret_cast<uintptr_t>(new_lease(npc_descriptor, &hero_npc))));
        out[3].transport = transport_proxy_handle_answer;
        const script_value key{value_string, 0, 0, 0, "z", 1, nullptr};
        const script_value entry{value_int32, 1, 0, 0, nullptr, 0, nullptr};
        // The new dictionary is handed over and not released here, the reverse of case 12, where
        // the host gets the record and releases it.
        out[4].value.kind = value_module_object_transfer;
        out[4].value.unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(zoq_scripting_module_object_create(1, &key, &entry, 1)));
        out[4].transport = transport_module_handle_answer;
        made_npcs.push_back(std::make_unique<Npc>(Npc{int(a[0].value.signed_value), 0.5f, {}}));
        set_uint(result, uint64_t(reinterpret_cast<uintptr_t>(new_lease(npc_descriptor, made_npcs.back().get()))));
        return nullptr;
    }
    case 40: {
        // The type may be null and must not be added to a string then.
        ref_seen = std::to_string(a[1].value.kind) + " " + (a[1].value.type ? a[1].value.type : "");
        made_npcs.push_back(std::make_unique<Npc>(Npc{int(a[0].value.signed_value), 0.5f, {}}));
        set_uint(result, uint64_t(reinterpret_cast<uintptr_t>(new_lease(npc_descriptor, made_npcs.back().get()))));
        return nullptr;
    }
    case 42: {
        // Objects passed by value arrive as their bytes and text.
        float v[2];
        // The vec2 arrives as bytes and the string as text, so w = (8, 5) and 'abc' give 8 + 5 + 3
        // = 16.
        std::memcpy(v, a[0].value.data, 8);
        result->kind = value_double;
        result->double_value = v[0] + v[1] + double(a[1].value.size);
        return nullptr;
    }
    case 45:
        result->kind = value_native_array;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&bags));
        return nullptr;
    case 44:
        result->kind = value_native_array;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&medals));
        return nullptr;
    case 43:
        result->kind = value_native_array;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&rows));
        return nullptr;
    case 39: {
        // Sums the array and appends to it in the program's storage.
        auto* values = reinterpret_cast<std::vector<int>*>(uintptr_t(a[1].value.unsigned_value));
        int sum = 0;
        // The conditional yields a copy, or an empty vector for a null array, so the push_back
        // below does not disturb the loop.
        for (int value : values ? *values : std::vector<int>{}) sum += value;
        // Added after the sum is taken. The test finds 99 at index 3 of the script's own array,
        // which shows that both sides use the same storage.
        if (values) values->push_back(99);
        result->kind = value_int32;
        result->signed_value = values ? sum : -1;
        return nullptr;
    }
    case 35:
        vector[0] = 7;
        vector[1] = 8;
        result->kind = value_bytes;
        result->data = reinterpret_cast<const char*>(vector);
        result->size = 8;
        return nullptr;
    // A string reference goes back as the address of the program's string; later reads and
    // length() go through string_operation.
    case 36:
        set_uint(result, uint64_t(uintptr_t(&reinterpret_cast<Npc*>(uintptr_t(a[0].value.unsigned_value))->name)));
        return nullptr;
    case 32:
        result->kind = value_native_array;
        result->unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(&party));
        return nullptr;
    case 31:
        // The program drops the crew's lead and tells its observers.
        poked_lead_hp = the_crew.lead ? the_crew.lead->hp : -1;
        // Cleared only after the line above has read the lead's hp.
        the_crew.lead = nullptr;
        // Works on a copy because an observer's callback may start or end observations, and adding
        // to the vector being walked would break the loop.
        for (const Observer& observer : std::vector<Observer>(observers)) {
            if (observer.field != &the_crew.lead) continue;
            // The context is retained across both notifications, so it cannot go away between
            // them.
            observer.retain(observer.context);
            observer.changed(observer.context, true);
            observer.changed(observer.context, false);
            observer.release(observer.context);
        }
        return nullptr;
    // Reached when the last script handle to a player, bag or sound goes; a[0] holds its id.
    case 99:
        program.released.push_back(a[0].value.unsigned_value);
        return nullptr;
    default:
        return "unknown host function";
    }
    (void)count;
}

const Lease& lease_of(const void* lease) { return *static_cast<const Lease*>(lease); }
// Casts without asking for the descriptor, so the result may be used only once the lease is known
// to be for an Npc. The same holds for crew_of.
Npc* npc_of(const void* lease) { return static_cast<Npc*>(lease_of(lease).object); }
Crew* crew_of(const void* lease) { return static_cast<Crew*>(lease_of(lease).object); }
// Compares the pointers and not the texts, so the lease's descriptor must come from the arrays
// defined above.
bool is(const void* lease, const char* descriptor) { return lease_of(lease).descriptor == descriptor; }

// The entries are matched to the contract by position alone. Two of them, the handle setter and
// the module object setter, look alike to the compiler, so swapping them would build and then
// store the wrong kind of pointer. The callbacks answer 0 for success and a negative number for a
// refusal. Tokens here are addresses inside the program's objects, so giving one back frees
// nothing.
const zoq_scripting_source_access source_access = {
    168,
    14,
    [](const void* descriptor, void* object, void** lease) {
        *lease = new_lease(static_cast<const char*>(descriptor), object);
        return 0;
    },
    [](void* lease) {
        // The counterpart of new_lease: the lease goes, and the object it names stays.
        live_leases--;
        delete static_cast<Lease*>(lease);
        return 0;
    },
    [](const void* lease, zoq_scripting_source_description* out) {
        const Lease& l = lease_of(lease);
        *out = {l.descriptor, l.descriptor, l.object, 0, l.descriptor, l.object};
        return 0;
    },
    [](const void* lease, const char*, int, void** out) {
        *out = new_lease(lease_of(lease).descriptor, lease_of(lease).object);
        // The second lease is independent of the first and has to be released by itself.
        return 0;
    },
    [](const void* lease, const char*, const char* name, int, zoq_scripting_source_field* out) {
        // Computed for any lease but used only further down, after the crew and badge leases have
        // been dealt with or refused.
        Npc* npc = npc_of(lease);
        if (is(lease, badge_descriptor) && std::strcmp(name, "level") == 0)
            *out = {"level", "int level", &static_cast<Badge*>(lease_of(lease).object)->level, value_int32, 4, 0};
        else if (is(lease, crew_descriptor) && std::strcmp(name, "spot") == 0)
            *out = {"spot", "vec2 spot", crew_of(lease)->spot, value_bytes, 8, 8};
        else if (is(lease, crew_descriptor) || is(lease, badge_descriptor))
            return -5;
        else if (std::strcmp(name, "name") == 0)
            *out = {"name", "string name", &npc->name, value_string, 0, 0};
        else if (std::strcmp(name, "hp") == 0)
            *out = {"hp", "int hp", &npc->hp, value_int32, 4, 0};
        else if (std::strcmp(name, "speed") == 0)
            *out = {"speed", "float speed", &npc->speed, value_float, 4, 0};
        else
            return -5;
        return 0;
    },
    [](const void* lease, const char*, const char* name, int, void** token) {
        const std::string field = name;
        // The tokens are the addresses of the members and not their present values, so later reads
        // and writes through a token see the member as it is at that moment.
        if (is(lease, crew_descriptor)) {
            Crew* crew = crew_of(lease);
            *token = field == "lead"    ? static_cast<void*>(&crew->lead)
                     : field == "tags"  ? static_cast<void*>(&crew->tags)
                     : field == "marks" ? static_cast<void*>(&crew->marks)
                     : field == "notes" ? static_cast<void*>(&crew->notes)
                                        : nullptr;
            return *token ? 0 : -1;
        }
        // The name is the one member of an Npc that is reached by a token here; hp and speed come
        // from the field callback above.
        if (field != "name") return -1;
        *token = &npc_of(lease)->name;
        return 0;
    },
    [](void*) {
        // Only counted: the token is the address of something the program goes on owning.
        tokens_released++;
        return 0;
    },
    []() -> const char* { return "unsupported"; },
    // Primitive tokens are the addresses themselves.
    [](int, void* address, int, void** token) {
        *token = address;
        return 0;
    },
    string_operation,
    // Handle fields: the token is the Npc* field.
    [](const void* token, void** lease) {
        // The field is read at the time of the call. A null handle is still a success, with a null
        // lease.
        Npc* npc = *static_cast<Npc* const*>(token);
        *lease = npc ? new_lease(npc_descriptor, npc) : nullptr;
        return 0;
    },
    [](const void* token, const void* value) {
        const auto* record = static_cast<const script_value*>(value);
        // A null handle also arrives as a native object, with address 0, and clears the field.
        if (record->kind != value_native_object) return -1;
        *static_cast<Npc**>(const_cast<void*>(token)) = reinterpret_cast<Npc*>(uintptr_t(record->unsigned_value));
        return 0;
    },
    [](const void* token, void (*changed)(void*, bool), void* context, void (*retain)(void*),
       void (*release)(void*)) -> unsigned long long {
        observers.push_back({token, changed, context, retain, release});
        // Taken after the push, so the number is the index plus one and the first observation is
        // 1.
        return observers.size();
    },
    [](unsigned long long observation) {
        // The number turns back into an index by subtracting one. Clearing the field makes host
        // case 31 pass over this entry.
        observers.at(observation - 1).field = nullptr;
        unobserved++;
        return 0;
    },
    scores_operation,
    [](const void* lease, const char*, const char* name, void** out) {
        // A member held by value gets a lease that points into the crew, so c.rank.level = 7
        // changes the_crew itself.
        if (!is(lease, crew_descriptor) || std::strcmp(name, "rank") != 0) return -1;
        *out = new_lease(badge_descriptor, &crew_of(lease)->rank);
        return 0;
    },
    // Module-object fields: the token is the module_object_record* field.
    [](const void* token, void* output) {
        auto* record = static_cast<script_value*>(output);
        record->kind = value_module_object;
        record->unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(*static_cast<module_object_record* const*>(token)));
        return 0;
    },
    [](const void* token, const void* value) {
        const auto* record = static_cast<const script_value*>(value);
        auto*& field = *static_cast<module_object_record**>(const_cast<void*>(token));
        if (record->kind != value_module_object) return -1;
        // The field owns its reference, so the old one is given up before the new one is taken; a
        // field that is still null has nothing to give up.
        if (field) zoq_scripting_module_object_release(field);
        field = zoq_scripting_module_object_retain(
            reinterpret_cast<const module_object_record*>(uintptr_t(record->unsigned_value)));
        return 0;
    },
    [](const char* type, void** token) {
        if (std::strcmp(type, "int[]") != 0) return -1;
        // A deque keeps the addresses of earlier entries when it grows, and those addresses are
        // the tokens already handed out.
        made_arrays.push_back({});
        *token = &made_arrays.back();
        return 0;
    },
    [](const char* data, unsigned size, void** token) {
        // The bytes are copied, so the token does not depend on the caller's buffer.
        made_strings.push_back({std::vector<char>(data, data + size)});
        *token = &made_strings.back();
        return 0;
    },
};

void bind() {
    // A function's static is initialized once in the process, so every test can call bind() and
    // run alone while the library is bound a single time. The source access is set before the
    // host.
    static const int bound = [] {
        zoq_scripting_configure(declarations);
        zoq_scripting_set_source_access(&source_access);
        return zoq_scripting_set_host(declarations, host);
    }();
    // A failed ASSERT leaves only bind(); the calling test goes on.
    ASSERT_EQ(bound, 0) << zoq_scripting_last_error();
}

// One script covers the wrapper modes in turn. v starts as (1.5, 2.5), gets x = 4 and is scaled by
// 2 to 8 and 5, then sum adds the three characters of 'abc' and gives 16. The length 503 shows
// that the sound's id came back to the program.
TEST(HostBridge, CallsHostFunctionsOfEveryMode) {
    bind();
    EXPECT_EQ(run(R"(
        string run() {
            string head; ui::colors color = ui::red;
            split('first rest', head, color);
            player@ p = player('ann');
            string r = add(2, 40) + ' ' + head + ' ' + int(color) + ' ' + p.get_name() + ' ';
            p.rename('bo').rename('cy');
            r += p.get_name() + ' ';
            vec2 v(1.5, 2.5);
            r += v.x + ' ' + v.y + ' ';
            v.x = 4;
            vec2 w = scaled(v, 2);
            r += w.x + ' ' + w.y + ' ' + sum(w, 'abc') + ' ';
            media::sound s('abc');
            r += s.length() + ' ' + ui::describe(s) + ' ';
            int[] doubled_values = doubled({1, -2, 30});
            r += doubled_values.length() + ':' + doubled_values[0] + ',' + doubled_values[1] + ',' + doubled_values[2] + ' ';
            dictionary d = {{'a', 1}, {'b', 'x'}};
            r += count_keys(d) + ' ';
            bag@ b = {{'k', 'v'}, {'l', 'w'}};
            r += b.text() + ' ';
            r += apply(function(int x) { return x; }, 5);
            return r;
        })"),
              "42 first 2 ann cy 1.5 2.5 8 5 16 503 sound 503 3:2,-4,60 2 k=v;l=w; 105");
}

TEST(HostBridge, ArrayTextsAndUpdatedStringReceivers) {
    bind();
    EXPECT_EQ(run(R"(
        string run() {
            int[] empty;
            uint64[] wide = {0xFFFFFFFFFFFFFFFF};
            keep_texts(empty, {5, -1}, wide, null);
            string word = 'abc';
            string loud = word.shout();
            try { bad_floats(); } catch { return word + loud + ' ' + get_exception_info(); }
            return '';
        })"),
              "ABCABC invalid floating-point array element size");
    // An empty array and a null handle stay apart as "A0:" and "N". The largest uint64 arrives as
    // the text "-1", so a reader of these texts has to take the element type into account.
    EXPECT_EQ(program.array_texts, (std::vector<std::string>{"A0:", "A2:1:52:-1", "A1:2:-1", "N"}));
}

TEST(HostBridge, RaisesHostFailuresAndReleasesHandles) {
    bind();
    // The program's state is shared between tests, so releases counted earlier must be cleared.
    program.released.clear();
    EXPECT_EQ(run(R"(
        string run() {
            string r;
            try { fail(); } catch { r += get_exception_info() + ' '; }
            player@ p = player('dee');
            keep(p);
            keep(p);
            @p = null;
            return r;
        })"),
              "the program refused ");
    // Passing the handle to keep() twice must not release it; only setting p to null does, and
    // exactly once. This is an ASSERT because the next line reads entry 0.
    ASSERT_EQ(program.released.size(), 1u);
    EXPECT_EQ(program.players[program.released[0]], "dee");
}

// The section "broken" does not parse. The other sections still work, as the other tests show, and
// a module that calls the lost function must fail to build with an error that names the section.
TEST(HostBridge, LeavesOutFailingSections) {
    bind();
    script_module_handle* module = zoq_scripting_module_get("needs_missing", 2);
    zoq_scripting_module_add_section(module, "m", "int f() { return program_broken(); }", 0);
    EXPECT_LT(zoq_scripting_module_build(module), 0);
    EXPECT_NE(std::string(zoq_scripting_last_error()).find("left out of zoq_program: broken"), std::string::npos)
        << zoq_scripting_last_error();
    zoq_scripting_module_discard(module);
    zoq_scripting_module_release(module);
}

TEST(HostBridge, SkipsApiFunctionsOfTheRuntimeInterfaceAndSendsExceptionReports) {
    bind();
    // "print" belongs to the runtime interface: the host's record is refused.
    EXPECT_EQ(run(R"(
        void inner() { throw('deep'); }
        void middle() { inner(); }
        string run() { print(''); try { middle(); } catch {} return 'ok'; })"),
              "ok");
    // The frames are inner, middle and run.
    EXPECT_EQ(program.exception_frames, 3u);
    // rfind with position 0 tests for a prefix, which leaves the column after "Line: 2 (" open.
    EXPECT_EQ(program.exception_report.rfind("Function: void inner()\r\nFile: caller\r\nLine: 2 (", 0), 0u)
        << program.exception_report;
}

TEST(HostBridge, UnboundProgramApiRaises) {
    bind();
    zoq_scripting_set_host(nullptr, nullptr);
    EXPECT_EQ(run("string run() { try { add(1, 2); } catch { return get_exception_info(); } return 'no'; }"),
              "the compiled program's API is unavailable");
    // bind() will not bind again because its static has been initialized, so the host must be put
    // back here for the tests that follow.
    EXPECT_EQ(zoq_scripting_set_host(declarations, host), 0);
}

// hp goes from 10 to 15 by the script's own write and to 18 by heal(3), so both paths have to
// reach the same field. secret() has no source-method line in the declarations and must raise
// instead of running its script body.
TEST(HostBridge, ProxiesReachFieldsMethodsAndFactoriesOfProgramObjects) {
    bind();
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            npc@ a = hero();
            npc@ b = hero();
            string r = (a is b) + ' ' + a.hp + ' ' + a.speed + ' ';
            a.hp += 5;
            r += a.heal(3) + ' ' + a.hp + ' ';
            npc@ c = npc(40);
            r += c.hp + ' ' + c.speed + ' ' + (c is a) + ' ';
            try { a.secret(); } catch { r += get_exception_info(); }
            return r;
        })"),
              "true 10 1.5 180 18 40 0.5 false native source-object method dispatch is unavailable");
    EXPECT_EQ(hero_npc.hp, 18);
    ASSERT_EQ(made_npcs.size(), 1u);
    EXPECT_EQ(made_npcs[0]->hp, 40);
    // Proxies may wait for the collector, so the leases are counted after a collection.
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
    EXPECT_EQ(destructor_runs, 0);
}

// The program's observer learns where the engine's stack stands around each host call.
int enter_result = 1;
int enters = 0;
int leaves = 0;
// A copy, because the position is passed as a pointer for the length of the callback only.
zoq_scripting_stack_position entered_at{};

const zoq_scripting_execution_observer observer = {
    [] { return 1; },
    [] {},
    [] { return 0; },
    [](void*, void (*)(void*, const zoq_scripting_execution_frame*)) {},
    [](zoq_scripting_stack_position*) { return 1; },
    [](const zoq_scripting_stack_position* position) {
        enters++;
        entered_at = *position;
        // With 1 the host call goes ahead; with -1 the library must drop it and raise an exception
        // in the script.
        return enter_result;
    },
    [] { leaves++; },
    nullptr,
};

TEST(HostBridge, HostCallsPlaceTheNativeWordStack) {
    bind();
    zoq_scripting_set_execution_observer(&observer);
    EXPECT_EQ(run("string run() { return '' + add(1, 2); }"), "3");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    EXPECT_GT(entered_at.free_words, 0);
    EXPECT_EQ(entered_at.arguments_prepared, 0);
    // Entry is now refused. leaves must stay at 1 afterwards, since a stack that was not entered
    // must not be left.
    enter_result = -1;
    EXPECT_EQ(run("string run() { try { add(1, 2); } catch { return get_exception_info(); } return ''; }"),
              "unable to enter native word stack");
    EXPECT_EQ(leaves, 1);
    // enter_result is still -1 here, so the observer has to go before another test makes a host
    // call.
    zoq_scripting_set_execution_observer(nullptr);
}

// Calls a function without arguments in a module that is already built, so its globals keep their
// values from one call to the next. When a call fails, the library's error text is returned, and
// the failed comparison then shows the reason.
std::string call_text(script_module_handle* module, const char* declaration) {
    script_function_handle* function = zoq_scripting_module_function_by_decl(module, declaration);
    script_value result{};
    const int code = zoq_scripting_function_call(function, nullptr, 0, &result, 0, nullptr, 0);
    zoq_scripting_function_release(function);
    return code == 0 ? std::string(result.data ? result.data : "", result.size) : zoq_scripting_last_error();
}

TEST(HostBridge, RemovingTheContractGivesTheLeasesBack) {
    bind();
    hero_npc.hp = 10;
    script_module_handle* module = zoq_scripting_module_get("keeper", 2);
    zoq_scripting_module_set_access_mask(module, 0xFFFFFFFF);
    zoq_scripting_module_add_section(module, "keeper", R"(
        external shared class npc;
        external shared npc@ hero();
        external shared int[]@ scores();
        npc@ kept;
        int[]@ marks;
        string keep() { @kept = hero(); @marks = scores(); return '' + kept.hp + ' ' + marks.length(); }
        string touch() { try { return '' + kept.hp; } catch { return get_exception_info(); } return ''; }
        string touch_marks() {
            string seen = marks.length() + ' ';
            try { marks.insert_last(7); } catch { return seen + get_exception_info(); }
            return seen;
        })",
                                     0);
    ASSERT_EQ(zoq_scripting_module_build(module), 0) << zoq_scripting_last_error();
    zoq_scripting_module_reset_globals(module);
    // Earlier tests may have changed the program's array and the token counters.
    scores = {3, 1, 2};
    tokens_given = tokens_released = 0;
    EXPECT_EQ(call_text(module, "string keep()"), "10 3");
    // The global kept holds one lease, even though the call that filled it has ended.
    EXPECT_EQ(live_leases, 1);
    // Removing the table must return leases and tokens at once, although the module's globals
    // still hold the proxies.
    zoq_scripting_set_source_access(nullptr);
    EXPECT_EQ(live_leases, 0);
    EXPECT_EQ(tokens_released, tokens_given);
    zoq_scripting_set_source_access(&source_access);
    // Putting the table back does not revive old proxies: kept stays cut off until keep() fetches
    // the hero anew below.
    EXPECT_EQ(call_text(module, "string touch()"), "native source-object field access is unavailable");
    // A kept array no longer reaches the program through the removed table.
    EXPECT_EQ(call_text(module, "string touch_marks()"), "0 native source-object array access is unavailable");
    EXPECT_EQ(scores, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(call_text(module, "string keep()"), "10 3");
    zoq_scripting_module_discard(module);
    zoq_scripting_module_release(module);
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
}

// The compiled program calls a module function with its objects: they arrive
// as proxies and a returned proxy goes back as the program's object, held
// until the caller releases the result.
TEST(HostBridge, ProgramObjectsAsCallArgumentsAndResults) {
    bind();
    hero_npc.hp = 12;
    script_module_handle* module = zoq_scripting_module_get("callee", 2);
    zoq_scripting_module_set_access_mask(module, 0xFFFFFFFF);
    zoq_scripting_module_add_section(module, "callee", R"(
        external shared class npc;
        external shared class badge;
        int hp_of(npc@ p) { return p is null ? -1 : p.hp; }
        npc@ same(npc@ p) { return p; }
        int level_of(badge@ b) { return b.level; })",
                                     0);
    ASSERT_EQ(zoq_scripting_module_build(module), 0) << zoq_scripting_last_error();
    // The same record that host case 23 answers with: the address, the descriptor and the type
    // name.
    const script_value hero{
        value_native_object, 1, uint64_t(reinterpret_cast<uintptr_t>(&hero_npc)), 0, npc_descriptor, 0, "npc"};
    // A null handle is a native object record with no address, descriptor or type.
    const script_value none{value_native_object, 0, 0, 0, nullptr, 0, nullptr};
    const auto call = [&](const char* declaration, const script_value& argument, void** object) {
        script_function_handle* function = zoq_scripting_module_function_by_decl(module, declaration);
        script_value result{};
        // object receives the hold on a returned program object and may be null when the result is
        // a plain number.
        const int code = zoq_scripting_function_call(function, &argument, 1, &result, 0, object, 1);
        zoq_scripting_function_release(function);
        return std::make_pair(code, result);
    };
    // The count is compared with this starting value and not with 0.
    const int leases_before = live_leases;
    EXPECT_EQ(call("int hp_of(npc@)", hero, nullptr).second.signed_value, 12);
    EXPECT_EQ(call("int hp_of(npc@)", none, nullptr).second.signed_value, -1);
    // An npc given for a badge must be turned down by its type; otherwise the hp would be read as
    // a level.
    EXPECT_LT(call("int level_of(badge@)", hero, nullptr).first, 0);
    EXPECT_EQ(std::string(zoq_scripting_last_error()), "ERROR: Type mismatch for parameter 1");
    void* held = nullptr;
    const auto [code, result] = call("npc@ same(npc@)", hero, &held);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result.kind, value_native_object);
    EXPECT_EQ(result.unsigned_value, uint64_t(reinterpret_cast<uintptr_t>(&hero_npc)));
    EXPECT_NE(held, nullptr);
    EXPECT_GT(live_leases, leases_before);
    // The result keeps its lease until this release; then the collection lets the count fall back.
    zoq_scripting_function_result_release(held);
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, leases_before);
    zoq_scripting_module_discard(module);
    zoq_scripting_module_release(module);
}

// The field has to behave like a script string while its bytes stay in the program: substr(-2, 5)
// of "Zed" counts from the end and gives "ed", and find gives 2.
TEST(HostBridge, StringFieldsOfProxiesAreTheProgramsStrings) {
    bind();
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            npc@ a = hero();
            string r = a.name + ' ' + a.name.length() + ' ';
            a.name = 'Zed';
            string copy = a.name;
            return r + copy + ' ' + ('hi ' + a.name) + ' ' + a.name.substr(-2, 5) + ' ' + a.name.find('d', 0);
        })"),
              "Ann 3 Zed hi Zed ed 2");
    EXPECT_EQ(std::string(hero_npc.name.bytes.begin(), hero_npc.name.bytes.end()), "Zed");
    // Copies that the engine makes for containers read and write the program's string.
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            npc@ a = hero();
            dictionary d;
            d.set('n', a.name);
            any x(a.name);
            string kept;
            x.retrieve(kept);
            d.set('m', 'Moe');
            d.get('m', a.name);
            return string(d['n']) + ' ' + kept + ' ' + a.name;
        })"),
              "Zed Zed Moe");
    // d.get wrote its output straight into a.name, so the program's string has changed too.
    EXPECT_EQ(std::string(hero_npc.name.bytes.begin(), hero_npc.name.bytes.end()), "Moe");
}

// scores holds {3, 1, 2} at the start, with the sum 6. Setting s[0] to 10, adding 4 and sorting
// gives {1, 2, 4, 10}, and t sees the fourth element because both handles name one vector.
TEST(HostBridge, ProgramArraysStayInProgramStorage) {
    bind();
    tokens_given = tokens_released = 0;
    EXPECT_EQ(run(R"(
        external shared int[]@ scores();
        string run() {
            int[]@ s = scores();
            int[]@ t = scores();
            int sum = 0;
            for (uint i = 0; i < s.length(); i++) sum += s[i];
            s[0] = 10;
            s.insert_last(4);
            s.sort_ascending();
            return (s is t) + ' ' + sum + ' ' + t.length();
        })"),
              "true 6 4");
    EXPECT_EQ(scores, (std::vector<int>{1, 2, 4, 10}));
    EXPECT_EQ(tokens_given, 2);
    // Each call of scores() gave a token, even though both handles compare as the same array, so
    // two must come back.
    EXPECT_EQ(tokens_released, 2);
}

// Module objects as the compiled program sees them.
struct Seen {
    std::vector<std::string> texts;
};

// Writes an entry as key/kind:value, with "-" for a missing key. Kinds with an odd number print
// the unsigned value and those with an even number the signed one, so a uint8 of 44 reads
// "c/3:44".
void remember(void* user, const script_value* first, const script_value* second) {
    std::string text = first ? text_of(*first) : "-";
    if (second) {
        text += "/" + std::to_string(second->kind) + ":";
        if (second->kind == value_string)
            text += text_of(*second);
        else if (second->kind == value_double)
            text += std::to_string(second->double_value);
        else
            text += std::to_string(second->kind % 2 == 1 ? (long long)second->unsigned_value : second->signed_value);
    }
    static_cast<Seen*>(user)->texts.push_back(text);
}

// Only the signed value is filled in; the type, if given, names the script type to which the
// number is to be converted.
script_value number(int kind, long long value, const char* type = nullptr) {
    script_value record{};
    record.kind = kind;
    record.signed_value = value;
    record.type = type;
    return record;
}

// The record points at the caller's bytes, so they must outlive it; the tests pass literals.
script_value text(const char* bytes) {
    script_value record{};
    record.kind = value_string;
    record.data = bytes;
    record.size = unsigned(std::strlen(bytes));
    return record;
}

TEST(HostBridge, SourceMethodsPassReferencesAndReturnEveryKind) {
    bind();
    hero_npc.hp = 10;
    // An earlier test leaves the name as "Moe".
    hero_npc.name.bytes = {'A', 'n', 'n'};
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            npc@ a = hero();
            string old = 'x';
            int hp = 0;
            npc@ next;
            a.swap_name('Sam', old, hp, next);
            int[] values = {1, 2, 3};
            int total = a.total(values);
            values.insert_last(5);
            return old + ' ' + a.name + ' ' + hp + ' ' + (next is a) + ' ' + a.where().x + ',' + a.where().y + ' ' +
                   a.title() + ' ' + a.title().length() + ' ' + total + ' ' + values[3] + ' ' + a.total(null);
        })"),
              "Ann Sam 10 true 7,8 Sam 3 6 99 -1");
    // The script's {1, 2, 3} moved into an array of the program when total() was called. The host
    // then added 99, and the script's later insert_last(5) went to the same place.
    EXPECT_EQ(made_arrays.back(), (std::vector<int>{1, 2, 3, 99, 5}));
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
}

// Every output must come back along with the new object. twin is the hero itself and not a copy,
// and box holds the single entry made in host case 37.
TEST(HostBridge, SourceFactoriesAnswerTheirOutputs) {
    bind();
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            string said;
            ui::colors color = ui::red;
            npc@ twin;
            dictionary@ box;
            npc@ n = npc(7, said, color, twin, box);
            return n.hp + ' ' + said + ' ' + int(color) + ' ' + (twin is hero()) + ' ' + box.size();
        })"),
              "7 hi 2 true 1");
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        string run() {
            ref@ thing = hero();
            return '' + npc(5, thing).hp;
        })"),
              "5");
    // The ref@ arrives as a record that still carries the type name of the object it held.
    EXPECT_EQ(ref_seen, "17 npc");
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
}

// Inserting 7 through g[0] must change the inner vector and not a copy of it. The new row {8, 9}
// is first added empty at index 2 and then filled, since rows_operation can insert only an empty
// row.
TEST(HostBridge, NativeArraysOfArrays) {
    bind();
    rows = {{1}, {5, 6}};
    EXPECT_EQ(run(R"(
        external shared int[][]@ rows();
        string run() {
            int[][]@ g = rows();
            string r = g.length() + ' ' + g[0].length() + ' ' + g[1][0] + ' ';
            g[0].insert_last(7);
            g.insert_last({8, 9});
            int[][] copy = g;
            return r + g.length() + ' ' + copy[0][1] + ' ' + copy[2][1];
        })"),
              "2 1 5 3 7 9");
    EXPECT_EQ(rows, (std::deque<std::vector<int>>{{1, 7}, {5, 6}, {8, 9}}));
}

int entry_count(module_object_record* record) {
    int entries = 0;
    zoq_scripting_module_object_query(record, 1, nullptr, 0, count_entry, &entries);
    return entries;
}

TEST(HostBridge, NativeArraysOfContainerHandles) {
    bind();
    const script_value key = text("k"), value = number(value_int32, 1);
    // Creating an object gives the caller one reference, which the array holds from here on.
    bags = {zoq_scripting_module_object_create(1, &key, &value, 1), nullptr};
    EXPECT_EQ(run(R"(
        external shared dictionary@[]@ bags();
        string run() {
            dictionary@[]@ b = bags();
            string r = b.length() + ' ' + b[0].size() + ' ' + (b[1] is null) + ' ';
            dictionary d = {{'a', 1}, {'b', 2}};
            @b[1] = d;
            return r + b[1].size();
        })"),
              "2 1 true 2");
    // Storing d retained it, so the dictionary outlives the script's local variable. The loop
    // below gives back one reference for each element.
    ASSERT_NE(bags[1], nullptr);
    EXPECT_EQ(entry_count(bags[1]), 2);
    for (module_object_record* record : bags) zoq_scripting_module_object_release(record);
    bags.clear();
}

TEST(HostBridge, NativeArraysOfSharedClassObjects) {
    bind();
    medals = {{1}, {2}};
    // Proxies point at the elements, so room is reserved to keep insert_last from moving them.
    medals.reserve(8);
    EXPECT_EQ(run(R"(
        external shared class badge;
        external shared badge[]@ medals();
        string run() {
            badge[]@ m = medals();
            string r = m.length() + ' ' + m[0].level + ' ';
            m[1].level = 33;
            badge own;
            try { m.insert_last(own); } catch { r += get_exception_info() + ' '; }
            m.insert_last(m[1]);
            return r + m.length() + ' ' + m[2].level;
        })"),
              "2 1 native source-object array element is not a native object 3 33");
    // The module's own badge is refused, since it is no object of the program, and the size stays
    // 2. Inserting m[1] then makes the third element, a copy with level 33.
    ASSERT_EQ(medals.size(), 3u);
    EXPECT_EQ(medals[1].level, 33);
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
}

// Null handles must survive in both directions: read from p[1], inserted by the script and copied
// into a module array.
TEST(HostBridge, NativeArraysOfProxyHandles) {
    bind();
    party = {&hero_npc, nullptr};
    hero_npc.hp = 10;
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared npc@ hero();
        external shared npc@[]@ party();
        string run() {
            npc@[]@ p = party();
            string r = p.length() + ' ' + p[0].hp + ' ' + (p[0] is hero()) + ' ' + (p[1] is null) + ' ';
            @p[1] = hero();
            p.insert_last(null);
            npc@[] copy = p;
            return r + p.length() + ' ' + (copy[1] is hero()) + ' ' + (copy[2] is null);
        })"),
              "2 10 true true 3 true true");
    EXPECT_EQ(party, (std::vector<Npc*>{&hero_npc, &hero_npc, nullptr}));
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
}

TEST(HostBridge, ProxyPropertiesOfEveryKindReachTheProgramsFields) {
    bind();
    const script_value key = text("k"), value = number(value_int32, 1);
    // The crew starts with null tags, and the script reads c.tags['k'], so a dictionary with that
    // key has to exist first.
    the_crew.tags = zoq_scripting_module_object_create(1, &key, &value, 1);
    hero_npc.hp = 10;
    EXPECT_EQ(run(R"(
        external shared class npc;
        external shared class crew;
        external shared class odd;
        external shared npc@ hero();
        external shared crew@ the_crew();
        external shared odd@ an_odd();
        string run() {
            crew@ c = the_crew();
            string r = c.lead.hp + ' ' + (c.lead is hero()) + ' ' + c.rank.level + ' ' + c.spot.x + ',' + c.spot.y + ' ';
            c.rank.level = 7;
            c.spot.x = 9;
            r += int(c.tags['k']) + ' ' + c.marks.length() + ' ' + (c.notes is null) + ' ';
            c.tags['n'] = 2;
            c.marks.insert_last(8);
            dictionary extra = {{'a', 1}};
            @c.notes = extra;
            @c.lead = npc(3);
            r += c.lead.hp + ' ';
            poke();
            r += (c.lead is null) + ' ';
            try { @c.marks = array<int>(); } catch { r += get_exception_info() + ' '; }
            r += c.marks.length() + ' ';
            try { an_odd(); } catch { r += get_exception_info(); }
            return r;
        })"),
              "10 true 4 1.5,2.5 1 2 true 3 true rebinding an array handle of a native source-object field is not "
              "supported 3 native source-object field references are not yet available in runtime modules");
    EXPECT_EQ(the_crew.rank.level, 7);
    EXPECT_EQ(the_crew.spot[0], 9.0f);
    // The script's 8 was added, and the refused attempt to rebind the handle left the array alone.
    EXPECT_EQ(the_crew.marks, (std::vector<int>{5, 6, 8}));
    EXPECT_EQ(entry_count(the_crew.tags), 2);
    ASSERT_NE(the_crew.notes, nullptr);
    EXPECT_EQ(entry_count(the_crew.notes), 1);
    // The lead was the npc(3) made by the script when poke() ran, so the handle assignment had
    // reached the program's field.
    EXPECT_EQ(poked_lead_hp, 3);
    EXPECT_EQ(the_crew.lead, nullptr);
    zoq_scripting_garbage_collect(1);
    EXPECT_EQ(live_leases, 0);
    EXPECT_EQ(unobserved, 2);
    for (module_object_record* record : {the_crew.tags, the_crew.notes}) zoq_scripting_module_object_release(record);
    // the_crew outlives this test and must not keep pointers to released objects.
    the_crew.tags = the_crew.notes = nullptr;
}

TEST(ModuleObjects, CreateQueryMutateAndCompareDictionaries) {
    bind();
    const script_value keys[] = {text("a"), text("b")};
    const script_value values[] = {number(value_int32, 5), text("x")};
    module_object_record* d = zoq_scripting_module_object_create(1, keys, values, 2);
    ASSERT_NE(d, nullptr);
    Seen seen;
    // A query by key answers 1 and visits the entry when it exists; for "zz" it answers 0 and
    // visits nothing.
    EXPECT_EQ(zoq_scripting_module_object_query(d, 0, "a", 1, remember, &seen), 1);
    EXPECT_EQ(zoq_scripting_module_object_query(d, 0, "zz", 2, remember, &seen), 0);
    zoq_scripting_module_object_query(d, 2, nullptr, 0, remember, &seen);
    // Asked twice on purpose: the number stays 1 while nothing changes and is 3 after the mutation
    // below.
    zoq_scripting_module_object_query(d, 2, nullptr, 0, remember, &seen);
    // The uint8 type keeps the low eight bits: 300 - 256 = 44.
    const script_value narrowed = number(value_int32, 300, "uint8");
    EXPECT_EQ(zoq_scripting_module_object_mutate(d, 0, "c", 1, &narrowed), 1);
    zoq_scripting_module_object_query(d, 2, nullptr, 0, remember, &seen);
    EXPECT_EQ(zoq_scripting_module_object_query(d, 0, "c", 1, remember, &seen), 1);
    EXPECT_EQ(zoq_scripting_module_object_mutate(d, 1, "zz", 2, nullptr), 0);
    // This mutation creates the missing key "e" with an empty value, which shows as "e/0:0".
    EXPECT_EQ(zoq_scripting_module_object_mutate(d, 3, "e", 1, nullptr), 1);
    EXPECT_EQ(zoq_scripting_module_object_query(d, 0, "e", 1, remember, &seen), 1);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"a/8:5", "-/9:1", "-/9:1", "-/9:3", "c/3:44", "e/0:0"}));

    module_object_record* retained = zoq_scripting_module_object_retain(d);
    module_object_record* clone = zoq_scripting_module_object_clone(d);
    // Retaining gives another reference to the same object, while the clone is an object of its
    // own.
    EXPECT_EQ(zoq_scripting_module_object_identity(retained), zoq_scripting_module_object_identity(d));
    EXPECT_NE(zoq_scripting_module_object_identity(clone), zoq_scripting_module_object_identity(d));
    module_object_record* any = zoq_scripting_module_object_create(0, nullptr, nullptr, 0);
    // A dictionary cannot be assigned to an any, and the any stays empty, as the query below
    // shows.
    EXPECT_EQ(zoq_scripting_module_object_assign(any, d), -1);
    Seen empty;
    EXPECT_EQ(zoq_scripting_module_object_query(any, 0, nullptr, 0, remember, &empty), 1);
    EXPECT_EQ(empty.texts, (std::vector<std::string>{"/0:0"}));
    EXPECT_EQ(zoq_scripting_module_object_mutate(any, 1, "a", 1, nullptr), -1);
    // The object behind d is released twice, through d and through retained, because it has two
    // references.
    for (module_object_record* record : {d, retained, clone, any}) zoq_scripting_module_object_release(record);

    script_value native{};
    native.kind = value_native_object;
    // An any cannot be made from a program object: the call returns null and leaves the reason in
    // the last error.
    EXPECT_EQ(zoq_scripting_module_object_create(0, nullptr, &native, 1), nullptr);
    EXPECT_STREQ(zoq_scripting_last_error(), "unsupported any value for a runtime module");
}

} // namespace
