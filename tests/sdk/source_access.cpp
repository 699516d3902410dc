// The program's side of script modules in the shape of the host glue: a shared
// class with its converter, the source-access table the library reaches its
// objects through, and host calls that take and return its handles.
// Built with tests/sdk/scripting on the include path, whose plugin header
// brings the runtime scripting layer in.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstring>

namespace {

// The five members cover a plain number, a string, a handle, an array held by value and an array
// held by handle. The tests compare the addresses of some of them with what the access table
// reports, and the converter list below names their types as text, so a change of type here must
// be matched there.
class Player : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Player;
    // Construction takes two steps: the constructor that takes this tag leaves the member defaults
    // in place, and a __zoq_construct overload sets the values afterwards.
    struct __zoq_base_construct_tag {};
    explicit Player(__zoq_base_construct_tag) {}
    void __zoq_construct() {}
    // Reached when a maker passes a number and a text, as zoq_make_handle<Player>(10,
    // string("Ann")) does. The overload without arguments leaves hp at 0.
    void __zoq_construct(int value, const string& text) {
        hp = value;
        name = text;
    }
    int heal(int amount) { return hp += amount; }
    // The previous name must be copied out before the assignment replaces it. With name "Cy" and
    // text "Di", old receives "Cy" and name becomes "Di".
    void rename(const string& text, string& old) {
        old = name;
        name = text;
    }
    int hp = 0;
    string name;
    // Starts out null, which handle_fields relies on for its first read.
    zoq_handle<Player> partner;
    zoq_owned_value<zoq_array<int>> scores;
    // No test assigns this handle, so it stays null; array_fields needs that to see a null array
    // refused.
    zoq_handle<zoq_array<float>> weights;
};

// Related to Player only through the managed base, so it serves as the registered class that a
// cast or a handle write for Player must reject.
class Other : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Other;
    struct __zoq_base_construct_tag {};
    explicit Other(__zoq_base_construct_tag) {}
    void __zoq_construct() {}
};

// Returns its own parameter, so the result refers to the object that was passed in. host_calls
// depends on this when it compares object addresses across the call.
zoq_handle<Player> keep(zoq_handle<Player> player) { return player; }

} // namespace

// C linkage keeps the function's name unmangled. The tables are built on the first call, and later
// calls return the same module. They are allocated with new and not deleted, so the pointers in
// the module stay valid until the process ends, even while static objects are being destroyed.
extern "C" const void* zoq_host_module_data() {
    using namespace ZOQ_Scripting_Internal;
    // The type texts mirror the C++ members: "Player@" stands for a handle, "int[]" for an array
    // held by value and "float[]@" for a handle to an array. Field lookups use the names given
    // here, so "mana", which is not listed, is reported as missing.
    static const auto* converters = new const std::vector<host_value_converter>{
        source_object_converter<Player>("Player", true,
                                        {source_field<Player, &Player::hp>("hp", "int"),
                                         source_field<Player, &Player::name>("name", "string"),
                                         source_field<Player, &Player::partner>("partner", "Player@"),
                                         source_field<Player, &Player::scores>("scores", "int[]"),
                                         source_field<Player, &Player::weights>("weights", "float[]@")}),
        source_object_converter<const Player>("Player", true, {}),
        source_object_converter<Other>("Other", false, {}),
    };
    // The builder is keyed by the handle type, not by Player, because keep takes a handle. What it
    // returns is a handle on the heap, and the second function must delete it as exactly that
    // type.
    static const auto* builders = new const std::vector<host_object_builder>{
        {&typeid(zoq_handle<Player>),
         [](const host_field* fields, unsigned int count, bool null_handle) -> void* {
             // A null handle still yields an allocated, empty handle, so the returned pointer
             // itself is not null.
             if (null_handle) return new zoq_handle<Player>();
             auto* object = new zoq_handle<Player>(zoq_make_handle<Player>());
             // Copies hp and passes over other names. One field {"hp", 7} gives a Player with hp 7
             // and its remaining members at their defaults.
             for (unsigned int index = 0; index < count; ++index)
                 if (std::string_view(fields[index].name) == "hp") host_assign((*object)->hp, fields[index].value);
             return object;
         },
         [](void* object) { delete static_cast<zoq_handle<Player>*>(object); }}};
    // Stays empty because host_calls makes its own function entries and invokes them directly.
    static const auto* functions = new const std::vector<host_function>();
    static const auto* values = new const std::vector<host_dictionary_value>();
    static const host_module module{functions, builders, "", 0, converters, values};
    return &module;
}

namespace {

using namespace ZOQ_Scripting_Internal;

// Bound once during static initialization; the tests below reach program objects through this one
// table.
const zoq_scripting_source_access& access = program_source_access();

const source_class* player_class() { return source_class_of(typeid(Player)); }

// Takes a lease that the caller must give back with access.release. The result starts as null, so
// a retain that writes nothing shows up as a null lease.
void* lease(const zoq_handle<Player>& player) {
    void* held = nullptr;
    access.retain(player_class(), player.get(), &held);
    return held;
}

// Builds the string from the stated size, so the text needs no terminating zero.
std::string text_of(const script_value& value) { return std::string(value.data, value.size); }

// Follows the owner count of one object: 1 for the local handle, 2 with a lease, and back to 1
// once the lease and the cast result are both released.
void leases_and_casts() {
    auto player = zoq_make_handle<Player>(10, string("Ann"));
    void* held = lease(player);
    check(held != nullptr, "a program object is retained");
    check(player.shared().use_count() == 2, "a lease shares the object's ownership");
    zoq_scripting_source_description description{};
    // The status is tested first, so the type names are compared only after describe has
    // succeeded.
    check(access.describe(held, &description) == 0 && std::strcmp(description.declared_type, "Player") == 0 &&
              std::strcmp(description.dynamic_type, "Player") == 0 && description.flags == 1 &&
              description.object == player.get(),
          "a lease describes its class, its sharing and its object");
    void* same = nullptr;
    // A successful cast hands out a further lease on the object, which needs its own release.
    check(access.cast(held, "Player", zoq_source_cast_dynamic, &same) == 0 && same, "a cast to the class");
    zoq_scripting_source_description other{};
    access.describe(same, &other);
    check(other.identity == description.identity, "one object, one identity");
    void* wrong = nullptr;
    // A refused cast leaves the output null, so there is nothing to release afterwards.
    check(access.cast(held, "Other", zoq_source_cast_dynamic, &wrong) == zoq_source_type_mismatch && !wrong,
          "a cast to an unrelated class is refused");
    // A name that was not registered gives the same status as a registered but unrelated class.
    check(access.cast(held, "Missing", zoq_source_cast_dynamic, &wrong) == zoq_source_type_mismatch,
          "a cast to an unknown class is refused");
    access.release(same);
    access.release(held);
    // A count above 1 here would mean that the lease or the cast result still holds a share.
    check(player.shared().use_count() == 1, "released leases give the object back");
}

// Compares addresses as well as kinds, which shows that a field is exposed at its place inside the
// object and not as a copy.
void fields_in_place() {
    auto player = zoq_make_handle<Player>(10, string("Ann"));
    void* held = lease(player);
    struct Case {
        const char* name;
        int kind;
        unsigned size;
        const void* address;
    };
    // The string is expected with size 0, while the handle has kind 0 and the size of the C++
    // handle type.
    const Case cases[] = {{"hp", value_int32, 4, &player->hp},
                          {"name", value_string, 0, &player->name},
                          {"partner", 0, sizeof(zoq_handle<Player>), &player->partner}};
    for (const Case& c : cases) {
        zoq_scripting_source_field field{};
        check(access.field(held, "Player", c.name, 1, &field) == 0 && int(field.kind) == c.kind &&
                  field.size == c.size && field.address == c.address,
              c.name);
    }
    zoq_scripting_source_field missing{};
    check(access.field(held, "Player", "mana", 0, &missing) == zoq_source_missing_field, "a missing field");
    access.release(held);
}

// The rows run in order on one borrowed token, so a row starts from the text that the previous row
// left in player->name.
void string_operations() {
    auto player = zoq_make_handle<Player>(1, string("Ann"));
    void* held = lease(player);
    void* token = nullptr;
    // Field tokens are given back with release_field, unlike leases, which go through release.
    check(access.borrow_field(held, "Player", "name", 1, &token) == 0 && token, "a string field is borrowed");
    void* made = nullptr;
    access.create_string("Bo", 2, &made);
    // The same text is passed in two forms, inline with its length and as a reference to a string
    // token, so the operations are tried with both.
    const script_value bo_text{value_string, 0, 0, 0, "Bo", 2, nullptr};
    const script_value bo_token{value_reference, 0, uint64(reinterpret_cast<uintptr_t>(made)), 0, nullptr, 0, nullptr};
    struct Case {
        const char* operation;
        const script_value* argument;
        const char* text;  // the reply's text, or null
        long long number;  // the reply's number otherwise
        const char* field; // the field afterwards
    };
    // opAdd answers "AnnBo" and leaves the field at "Ann", whereas opAddAssign changes the field
    // itself. The first opEquals compares "Ann" with "Bo" and gives 0; after opAssign the same
    // comparison gives 1.
    const Case cases[] = {
        {"read", nullptr, "Ann", 0, "Ann"},
        {"length", nullptr, nullptr, 3, "Ann"},
        {"opAdd", &bo_text, "AnnBo", 0, "Ann"},
        {"opEquals", &bo_token, nullptr, 0, "Ann"},
        {"opAddAssign", &bo_token, nullptr, 0, "AnnBo"},
        {"opAssign", &bo_text, nullptr, 0, "Bo"},
        {"opEquals", &bo_token, nullptr, 1, "Bo"},
        {"isEmpty", nullptr, nullptr, 0, "Bo"},
    };
    for (const Case& c : cases) {
        script_value reply{};
        const int status = access.string_operation(token, c.operation, c.argument, c.argument ? 1 : 0, &reply);
        // A number may arrive in the signed or the unsigned member, so a match in either one
        // counts.
        const bool answered = c.text ? reply.kind == value_string && text_of(reply) == c.text
                                     : reply.signed_value == c.number || reply.unsigned_value == uint64(c.number);
        check(status == 0 && answered && player->name.str() == c.field, c.operation);
    }
    script_value reply{};
    // Failure is a negative status, with the explanation available from last_error.
    check(access.string_operation(token, "insert", &bo_text, 1, &reply) < 0 && std::strlen(access.last_error()) > 0,
          "an operation the program does not answer fails with a text");
    access.release_field(made);
    access.release_field(token);
    access.release(held);
}

// Takes one handle field through null, a stored object, a refused object and null again. A later
// check depends on the state the earlier ones left.
void handle_fields() {
    auto player = zoq_make_handle<Player>(1, string("Ann"));
    auto partner = zoq_make_handle<Player>(2, string("Bo"));
    void* held = lease(player);
    void* token = nullptr;
    access.borrow_field(held, "Player", "partner", 1, &token);
    // Starts as a non-null dummy, so a null result proves that read_handle wrote to it.
    void* read = reinterpret_cast<void*>(1);
    check(access.read_handle(token, &read) == 0 && read == nullptr, "a null handle field reads as no lease");
    // A native object travels as its raw address, with the class pointer in the data member and
    // the class name last. No lease is involved, so the local handle must keep the object alive.
    const script_value stored{value_native_object,
                              1,
                              uint64(reinterpret_cast<uintptr_t>(partner.get())),
                              0,
                              reinterpret_cast<const char*>(player_class()),
                              0,
                              "Player"};
    check(access.write_handle(token, &stored) == 0 && player->partner == partner, "a handle is stored in the field");
    // Reading a non-null handle produces a lease, which is released below.
    check(access.read_handle(token, &read) == 0 && read && lease_of(read).object == partner.get(),
          "the stored handle reads back");
    access.release(read);
    auto other = zoq_make_handle<Other>();
    const script_value unrelated{value_native_object,
                                 1,
                                 uint64(reinterpret_cast<uintptr_t>(other.get())),
                                 0,
                                 reinterpret_cast<const char*>(source_class_of(typeid(Other))),
                                 0,
                                 "Other"};
    // The second half of the condition checks that a refused write leaves the earlier partner in
    // place.
    check(access.write_handle(token, &unrelated) == zoq_source_type_mismatch && player->partner == partner,
          "an object of another class is refused");
    // A value-initialized script value stands for null.
    const script_value none{};
    check(access.write_handle(token, &none) == 0 && !player->partner, "null clears the field");
    access.release_field(token);
    access.release(held);
}

// Reads through the program's own array interface instead of the access table, so it gives an
// independent view of what the token operations did.
std::vector<int> elements(const zoq_array<int>& array) {
    std::vector<int> items;
    for (uint index = 0; index < array.length(); ++index) items.push_back(array[index]);
    return items;
}

// An array field through array tokens: its elements stay the program's.
void array_fields() {
    auto player = zoq_make_handle<Player>(1, string("Ann"));
    void* held = lease(player);
    void* token = nullptr;
    check(access.borrow_field(held, "Player", "scores", 1, &token) == 0 && token, "an array field is borrowed");
    // A reference to the live array, not a copy, so the comparison after a row sees that row's
    // change.
    const zoq_array<int>& scores = player->scores.value();
    // Fills the signed and unsigned members with the same number, so either may be read.
    const auto number = [](long long n) { return script_value{value_int32, n, uint64(n), 0, nullptr, 0, nullptr}; };
    struct Case {
        const char* operation;
        std::vector<script_value> arguments;
        int status;
        uint64 reply; // the reply's unsigned or signed number
        std::vector<int> after;
    };
    // The rows build on one another. Inserting at index 1 of {5} appends, while index 3 of {5, 7}
    // fails and changes nothing. Index 2 is likewise out of range for the two-element {9, 7}.
    // Resizing to 3 adds a 0, and the removal then takes 9 and 7 away, leaving {0}.
    const Case cases[] = {
        {"kind", {}, 0, 4, {}},
        {"insert", {number(0), number(5)}, 0, 0, {5}},
        {"insert", {number(1), number(7)}, 0, 0, {5, 7}},
        {"insert", {number(3), number(1)}, zoq_source_exception, 0, {5, 7}},
        {"size", {}, 0, 2, {5, 7}},
        {"get", {number(1)}, 0, 7, {5, 7}},
        {"set", {number(0), number(9)}, 0, 0, {9, 7}},
        {"get", {number(2)}, zoq_source_exception, 0, {9, 7}},
        {"resize", {number(3)}, 0, 0, {9, 7, 0}},
        {"remove", {number(0), number(2)}, 0, 0, {0}},
        {"sort", {}, zoq_source_invalid, 0, {0}},
    };
    for (const Case& c : cases) {
        script_value reply{};
        const int status =
            access.array_token(token, c.operation, c.arguments.data(), unsigned(c.arguments.size()), &reply);
        const bool answered = reply.unsigned_value == c.reply || uint64(reply.signed_value) == c.reply;
        // The reply counts only for rows that succeed, but the array contents are compared after
        // failures too.
        check(status == c.status && (status != 0 || answered) && elements(scores) == c.after, c.operation);
    }
    script_value address{};
    const script_value first = number(0);
    // The rows above must leave at least one element, because this takes the address of element 0.
    check(access.array_token(token, "address", &first, 1, &address) == 0 &&
              address.unsigned_value == uint64(reinterpret_cast<uintptr_t>(&scores[0])),
          "elements are bound at the program's storage");
    script_value retained{}, identity{}, same{};
    access.array_token(token, "retain", nullptr, 0, &retained);
    access.array_token(token, "identity", nullptr, 0, &identity);
    // The first token is released before the retained one is used, which shows that the retained
    // token does not depend on it.
    access.release_field(token);
    void* kept = reinterpret_cast<void*>(uintptr_t(retained.unsigned_value));
    check(access.array_token(kept, "identity", nullptr, 0, &same) == 0 &&
              same.unsigned_value == identity.unsigned_value,
          "a retained token is the same array");
    access.release_field(kept);
    void* none = nullptr;
    // Borrowing fails for a null array handle and gives no token to release.
    check(access.borrow_field(held, "Player", "weights", 1, &none) == zoq_source_invalid && !none,
          "a null array handle is refused");
    access.release(held);
}

// Calls program functions through their type-erased form. A null return means success, and
// otherwise the return is the error text.
void host_calls() {
    auto player = zoq_make_handle<Player>(4, string("Cy"));
    void* held = lease(player);
    host_argument arguments[1] = {};
    arguments[0].value.kind = value_uint64;
    // The handle argument is passed as the address of its lease, held in an unsigned integer.
    arguments[0].value.unsigned_value = reinterpret_cast<uintptr_t>(held);
    script_value result{};
    const auto call = &host_function_call<zoq_handle<Player>, zoq_handle<Player>>;
    // The function pointer is cast to a common type here; C++ requires it to be cast back to its
    // real signature before it is called.
    check(call(reinterpret_cast<void (*)()>(&keep), arguments, 1, &result) == nullptr && result.kind == value_uint64 &&
              lease_of(reinterpret_cast<void*>(uintptr_t(result.unsigned_value))).object == player.get(),
          "a handle crosses in as a lease and back as a new lease");
    access.release(reinterpret_cast<void*>(uintptr_t(result.unsigned_value)));
    access.release(held);

    // A module's own object of the class arrives built from its fields.
    const host_field fields[] = {{"hp", {value_int32, 7, 0, 0, nullptr, 0, nullptr}}};
    host_argument by_fields{};
    by_fields.fields = fields;
    by_fields.field_count = 1;
    // Marks the argument as given by its fields, so the value member stays empty.
    by_fields.has_fields = 1;
    check(call(reinterpret_cast<void (*)()>(&keep), &by_fields, 1, &result) == nullptr &&
              static_cast<Player*>(lease_of(reinterpret_cast<void*>(uintptr_t(result.unsigned_value))).object)->hp == 7,
          "a script object passed by its fields becomes a program object");
    access.release(reinterpret_cast<void*>(uintptr_t(result.unsigned_value)));

    // A method: the receiver first, a string by value, a string output through a token.
    void* old = nullptr;
    access.create_string("", 0, &old);
    host_argument method[3] = {};
    // The receiver is passed as a raw object address with its class, not as a lease.
    method[0].value = {value_native_object,
                       1,
                       uint64(reinterpret_cast<uintptr_t>(player.get())),
                       0,
                       reinterpret_cast<const char*>(player_class()),
                       0,
                       "Player"};
    method[1].value = {value_string, 0, 0, 0, "Di", 2, nullptr};
    method[2].value = {value_reference, 0, uint64(reinterpret_cast<uintptr_t>(old)), 0, nullptr, 0, nullptr};
    const host_function rename =
        make_source_method<&Player::rename>("rename", "void rename(const string &in, string &out)");
    // The name was "Cy" before the call, so the output token must hold "Cy" while the object now
    // holds "Di".
    check(rename.invoke(nullptr, method, 3, &result) == nullptr && player->name.str() == "Di" &&
              static_cast<const source_token*>(old)->text.str() == "Cy",
          "a method call writes its output through the library's token");
    access.release_field(old);

    // A factory answers a lease of the new object.
    host_argument made[2] = {};
    made[0].value = {value_int32, 9, 0, 0, nullptr, 0, nullptr};
    made[1].value = {value_string, 0, 0, 0, "Ed", 2, nullptr};
    // The argument types int and const string& select the two-argument __zoq_construct.
    const host_function factory =
        make_source_factory<Player, int, const string&>("Player", "Player@ Player(int, string)");
    check(factory.invoke(nullptr, made, 2, &result) == nullptr && result.kind == value_uint64,
          "a factory makes an object");
    // The pointer is borrowed from the lease in the result, so it is read only before that lease
    // is released.
    const auto* built =
        static_cast<const Player*>(lease_of(reinterpret_cast<void*>(uintptr_t(result.unsigned_value))).object);
    check(built->hp == 9 && built->name.str() == "Ed", "the factory passed its arguments");
    access.release(reinterpret_cast<void*>(uintptr_t(result.unsigned_value)));
    // One argument is passed where two are needed, and the exact error text is expected.
    check(std::strcmp(factory.invoke(nullptr, made, 1, &result), "wrong number of arguments for a program function") ==
              0,
          "a factory refuses a wrong number of arguments");
}

} // namespace

// The test functions make their own objects, so they do not depend on this order.
int main() {
    leases_and_casts();
    fields_in_place();
    string_operations();
    handle_fields();
    array_fields();
    host_calls();
    return failures;
}
