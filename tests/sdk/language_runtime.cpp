// Execution limits, handle conversions, string positions, array randomness, async work and the
// default random generator, in the shape of generated code.
#include "sdk_test_checks.h"

#include <atomic>

namespace {

inline constexpr ::ZOQ_NativeExecution::stack_profile recurse_profile = {1, 100, 100, 1, 0, nullptr, 0, nullptr, 0};

int recurse(int n) {
    zoq_function_scope zoq_function_scope_guard("int recurse(int)", "recurse", "limits.zoq", true, nullptr, 0, 0,
                                                &recurse_profile);
    zoq_function_scope_guard.location(14, 5);
    return n == 0 ? 0 : 1 + recurse(n - 1);
}

int plain(int n) {
    zoq_function_scope zoq_function_scope_guard("int plain(int)", "plain", "limits.zoq", true);
    zoq_function_scope_guard.location(20, 5);
    return n == 0 ? 0 : 1 + plain(n - 1);
}

// Makes an array in its innermost frame: the factory's frame is no script frame.
int makes_array(int n) {
    zoq_function_scope zoq_function_scope_guard("int makes_array(int)", "makes_array", "limits.zoq", true);
    if (n > 0) return 1 + makes_array(n - 1);
    return int(::zoq_native_template_factory<zoq_array<int>>("int[]@ $fact(uint)")(2u).length());
}

// The line of the innermost frame where `call` raises its script exception.
template <class Call>
int raised_line(Call call) {
    return raised(call, [](const zoq_script_error& error) { return error.site().line; });
}

void check_limits() {
    // Blocks of 100, 200 and 400 words up to 400 in use: frames of 101 words need 104 free, so the
    // first goes into the second block, the next three into the third, and a fifth does not fit.
    ZOQ_NativeExecution::configure_stack(1600, 400);
    check(recurse(3) == 3, "frames within the stack limit");
    check(raised([] { recurse(4); }) == "Stack overflow", "profiled frames beyond the stack limit");
    check(raised_line([] { recurse(4); }) == 14, "a frame beyond the stack limit raises at its caller's line");
    check(ZOQ_NativeExecution::state().stack.profile == nullptr && recurse(3) == 3, "the stack unwinds");
    ZOQ_NativeExecution::configure_stack(0, 0);
    ZOQ_NativeExecution::configure_call_frames(50, 10);
    check(plain(48) == 48 && raised([] { plain(60); }) == "Stack overflow", "call-frame limit");
    check(plain(49) == 49, "the call depth unwinds");
    check(makes_array(49) == 51, "a system function's frame does not count towards the limit");
    check(raised_line([] { plain(60); }) == 20 && ZOQ_NativeExecution::state().innermost == &ZOQ_NativeExecution::root,
          "a refused call raises at its caller's line, and the frames unwind");
    ZOQ_NativeExecution::configure_call_frames(0, 10);
}

class Meters : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Meters;
    struct __zoq_base_construct_tag {};
    explicit Meters(__zoq_base_construct_tag) {}
    void __zoq_construct() {}
    void __zoq_finalize() {}
    int opImplConv() { return value * 100; }
    operator int() const { return const_cast<Meters*>(this)->opImplConv(); }
    using zoq_script_conversion_type = int;
    Meters& opAssign(int meters) {
        value = meters;
        return *this;
    }
    template <typename ZoqOther>
    decltype(auto) operator=(const ZoqOther& other) {
        return opAssign(other);
    }
    using zoq_script_assignment = void;
    int value = 0;
};

void check_handle_conversions() {
    zoq_handle<Meters> length = zoq_make_handle<Meters>();
    zoq_handle<Meters> same = length;
    length = 3;
    const int centimeters = length;
    check(same->value == 3 && centimeters == 300, "handle value assignment and conversion through the object");
    same = nullptr;
    check(raised([&] { same = 4; }) == "Null pointer access", "value assignment through a null handle");
}

void check_positions() {
    const string text("abababa");
    check(*text.find(string("aba"), true) == zoq_array<uint64>{0, 2, 4}, "overlapping positions");
    check(*text.find(string("aba"), false) == zoq_array<uint64>{0, 4}, "separate positions");
    check(text.find(string("x"), true)->is_empty() && text.find(string(), true)->is_empty(), "no positions");
    check(text.find(string("b"), 2) == 3, "find from a start still gives one index");
}

void check_unicode() {
    struct form {
        string (string::*convert)() const;
        const char *input, *expected, *what;
    };
    const form forms[] = {
        {&string::to_nfd, "\xC3\xA9", "e\xCC\x81", "canonical decomposition"},
        {&string::to_nfc, "e\xCC\x81", "\xC3\xA9", "canonical composition"},
        {&string::to_nfc, "a\xCC\xA3\xCC\x87", "\xE1\xBA\xA1\xCC\x87", "marks reordered, then composed"},
        {&string::to_nfc, "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x81", "Hangul jamo compose"},
        {&string::to_nfd, "\xEA\xB0\x81", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "Hangul syllables decompose"},
        {&string::to_nfkc, "\xEF\xAC\x81 \xE2\x91\xA0", "fi 1", "compatibility forms"},
        {&string::to_nfc, "\xE2\x84\xAB", "\xC3\x85", "a singleton is not recomposed"},
        {&string::to_unaccented,
         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e",
         "Creme brulee", "accents dropped"},
        {&string::to_nfc,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "a stray byte becomes U+FFFD"},
    };
    for (const form& f : forms) check((string(f.input).*f.convert)() == string(f.expected), f.what);
    check(string("\xC3\xA9").is_nfc() && !string("e\xCC\x81").is_nfc() && string("e\xCC\x81").is_nfd(),
          "normal-form tests");
    check(string("A").general_category() == 1 && string("\xC3\xA9").general_category() == 2 &&
              string("\xE2\x82\xAC").general_category() == 20 && string().general_category() == 0,
          "general categories");
    check(string("12\xD9\xA3\xE2\x85\xA0").is_numeric() && !string("1a").is_numeric() && !string().is_numeric(),
          "numeric characters");
    check(string("\xED\xA0\x80").is_surrogate() && !string("\xED\xA0\x80").is_valid_scalar() &&
              string("\xEF\xB7\x90").is_noncharacter() && !string("\xEF\xB7\x90").is_valid_char() &&
              string("\xF0\x9F\x98\x80").is_supplementary() && string("\xEE\x80\x80").is_private_use() &&
              string("\x01\x1F").is_control() && string("\xF1\x90\x80\x80").is_reserved(),
          "character properties");
    check(raised([] { string("a").get_script(); }) == "get_script is not available in this runtime",
          "script property unavailable");
}

struct FirstPick {
    int range(int, int) const { return 0; }
};
struct WrongPick {
    int range(int, int upper) const { return upper + 1; }
};

void check_randomness() {
    zoq_array<int> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    values.shuffle();
    zoq_array<int> sorted = values;
    sorted.sort_ascending();
    check(sorted == zoq_array<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "a shuffle keeps the elements");
    const int picked = values.random();
    check(picked >= 0 && picked <= 9, "random element");
    zoq_array<int> ordered{1, 2, 3, 4};
    ordered.shuffle(FirstPick());
    check(ordered == zoq_array<int>{2, 3, 4, 1} && ordered.random(zoq_make_handle<FirstPick>()) == 2,
          "the given generator decides");
    check(raised([&] { ordered.shuffle(WrongPick()); }) == "random generator returned an index out of range",
          "a generator index out of range");
    check(raised([] { zoq_array<int>().random(); }) == "Cannot get random element from empty array",
          "random element of an empty array");

    bool in_range = true;
    for (int i = 0; i < 200; i++) {
        const int value = ::random(3, -2);
        in_range = in_range && value >= -2 && value <= 3;
    }
    check(in_range && ::random(7, 7) == 7 && ::random64(INT64_MIN, INT64_MAX) != ::random64(INT64_MIN, INT64_MAX),
          "random ranges");
    const float unit = ::random_float();
    check(unit >= 0 && unit < 1 && !::random_bool(0) && ::random_bool(100), "random reals and booleans");
    const string state = ::random_get_state();
    const int first = ::random(0, 1000000);
    check(::random_set_state(state) && ::random(0, 1000000) == first, "a saved state repeats the sequence");
    check(!::random_set_state(string("zz")) && ::random_get_state() != state, "foreign state text is refused");
}

int add(int a, int b) { return a + b; }

void check_async() {
    zoq_handle<async<int>> sum = zoq_make_handle<async<int>>(
        [](auto&&... zoq_arguments) -> decltype(auto) { return add(zoq_arguments...); }, 2, 3);
    sum->wait();
    int value = 0;
    check(sum->get_complete() && !sum->get_failed() && sum->get_value().retrieve(value) && value == 5, "async result");
    auto failing = zoq_make_handle<async<void>>([] { zoq_raise("worker failed"); });
    failing->wait();
    check(failing->failed() && failing->get_exception() == string("worker failed") && failing->get_value().empty(),
          "async failure");
    std::atomic<bool> release{false};
    auto blocked = zoq_make_handle<async<void>>([&] {
        while (!release) std::this_thread::yield();
    });
    check(!blocked->try_wait(10) && !blocked->complete(), "unfinished work");
    release = true;
    check(blocked->try_wait(10000), "finished work");
}

} // namespace

int main() {
    check_limits();
    check_handle_conversions();
    check_positions();
    check_unicode();
    check_randomness();
    check_async();
    std::printf(failures ? "%d failures\n" : "language runtime checks passed\n", failures);
    return failures ? 1 : 0;
}
