// Runs the emitted classes and accessor forms: the two construction phases
// around the base, the destructor chain, operator and conversion members,
// and how often accessors run. The methods the classes declare are defined
// here, as the function emitters write them.
#include "api/zoq.hpp"

#include <cstdio>
#include <string>

static std::string trail;

static int32 trace(int32 step) {
    trail += std::to_string(step) + " ";
    return step;
}

template <int Step>
struct Trace {
    Trace() { trace(Step); }
};

static int32 level = 2;
static int32 level_writes = 0;
static int32 get_level() { return level; }
static void set_level(int32 value) {
    level = value;
    level_writes++;
}
static void set_level_at(uint index, int32 value) { level = static_cast<int32>(index) * 100 + value; }

namespace zoq_sample_space {
inline int32 total = 1;
}

#include "class_samples.cpp"

double Pair::area() const { return 2.5; }
string Pair::label() const { return string("pair"); }
void ZoqWritten::run() {}

Root::~Root() {
    if (!this->zoq_source_finalized) {
        this->zoq_source_finalized = true;
        ::ZOQ_NativeExecution::finalize_source_chain(*this);
    }
}
void Root::__zoq_finalize() { trail += "~Root "; }
Leaf::~Leaf() {
    if (!this->zoq_source_finalized) {
        this->zoq_source_finalized = true;
        ::ZOQ_NativeExecution::finalize_source_chain(*this);
    }
}
void Leaf::__zoq_finalize() {
    trail += "~Leaf ";
    this->Middle::__zoq_finalize();
}

Counted::Counted(int32 start) : Counted(__zoq_base_construct_tag{}) { this->__zoq_construct(start); }
void Counted::__zoq_construct(int32 start) {
    this->__zoq_init_default_fields();
    this->__zoq_init_explicit_fields();
    value = start;
}
bool Counted::opEquals(int64 other) { return value == other; }
int32 Counted::opCmp(const Counted& other) const { return value - other.value; }
int32 Counted::opIndex(int32 position) { return value * 10 + position; }
Counted& Counted::opAddAssign(const Counted& other) {
    value += other.value;
    return *this;
}
int32 Counted::opSub_r(int32 other) const { return other - value; }
int32 Counted::opNeg() const { return -value; }
Counted& Counted::opPreInc() {
    ++value;
    return *this;
}
Counted& Counted::opAssign(const Counted& other) {
    value = other.value + 1000;
    return *this;
}
int32 Counted::opShl(int32 count) { return value << count; }

int32 Amount::opImplConv() const { return static_cast<int32>(cents / 100); }
double Amount::opImplConv__zoq_double() const { return cents / 100.0; }
string Amount::opConv() const { return string(std::to_string(cents) + " cents"); }
double Amount::scale(int64 factor) { return static_cast<double>(cents * factor); }
double Amount::scale(double factor) { return cents * factor + 0.5; }

int32 Holder::get_value() {
    calls++;
    return stored;
}
void Holder::set_value(int32 value) {
    calls += 10;
    stored = value;
}
int32 Holder::twice(int32 value) { return value * 2; }
int32 Holder::get_slot(int32 index) { return stored + index; }
void Holder::set_slot(int32 index, int32 value) { stored = index * 100 + value; }

// Prints the label and the trail, on the line begun by earlier calls with an empty label.
static void line(const char* label) {
    if (!trail.empty() && trail.back() == ' ') trail.pop_back();
    std::printf("%s%s%s\n", label, *label ? " " : "", trail.c_str());
    trail.clear();
}

static void show(const char* label, std::initializer_list<int32> values) {
    if (*label) trail += std::string(label) + " ";
    for (int32 value : values) trail += std::to_string(value) + " ";
}

int main() {
    ZOQ_NativeExecution::entry entry;
    entry.require_admitted();

    zoq_handle<Built> built = zoq_make_handle<Built>();
    line("order");
    built->items->insert_last(7);
    zoq_owned_value<Built> copy{*built};
    trail += std::to_string(copy->items->length()) + " " + std::to_string(copy->d1) + " " + std::to_string(copy->b1);
    line("copy");

    zoq_handle<Leaf> leaf = zoq_make_handle<Leaf>();
    leaf.reset();
    line("chain");
    zoq_handle<Leaf> collected = zoq_make_handle<Leaf>();
    collected->zoq_gc_finalize();
    collected.reset();
    line("collected");

    Counted a(5), b(2);
    show("operators", {a == 5, 5 == a, a != 4, a[2], 10 - a, -a});
    a += b;
    show("", {a.value});
    show("", {(++a).value});
    show("", {a << 1, a < b, a >= b});
    a = b;
    show("", {a.value});
    line("");

    Amount money;
    money.cents = 250;
    const int32 whole = money;
    const double exact = money;
    const float narrow = money;
    const int64 wide = money;
    std::printf("conversions %d %.2f %.2f %lld %s %.1f %.1f\n", whole, exact, narrow, static_cast<long long>(wide),
                static_cast<string>(money).c_str(), money.scale(2), money.scale(2.0));

    zoq_handle<Holder> held = zoq_make_handle<Holder>();
    Holder& h = *held;
    h.stored = 4;
    h.plain = 8;
    show("reads", {zoq_sample_read_getter(h)});
    show("", {zoq_sample_read_field(h)});
    show("", {zoq_sample_read_method(h)(21)});
    // Each accessor form with the number of getter (1) and setter (10) calls.
    const auto counted = [&](const char* label, auto form) {
        h.calls = 0;
        const int32 value = form(h);
        show(label, {value, h.calls});
    };
    counted("set", zoq_sample_assign_setter);
    counted("add", zoq_sample_add_setter);
    counted("power", zoq_sample_power_setter);
    counted("increment", zoq_sample_increment_setter);
    show("", {h.stored});
    show("fields", {zoq_sample_assign_field(h)});
    show("", {zoq_sample_add_field(h)});
    show("", {zoq_sample_divide_field(h)});
    show("", {zoq_sample_increment_field(h)});
    line("");
    // The forms of members that the analysis found to be a property or a field.
    h.calls = 0;
    show("known", {zoq_sample_read_known_getter(h), h.calls, zoq_sample_read_known_method(h)(4)});
    zoq_sample_assign_known_setter(h);
    zoq_sample_add_known_setter(h);
    show("", {h.stored, h.calls, zoq_sample_read_known_field(h), zoq_sample_assign_known_field(h)});
    show("", {zoq_sample_divide_known_field(h), zoq_sample_increment_known_field(h), h.plain});
    line("");
    zoq_sample_assign_slot(h);
    show("indexed", {h.stored});
    show("", {zoq_sample_read_slot(h)});
    h.list->insert_last(1);
    h.list->insert_last(2);
    h.text = string("cat");
    show("", {zoq_sample_assign_list(h)});
    show("", {zoq_sample_read_list(h)});
    show("", {zoq_sample_assign_known_list(h), zoq_sample_read_known_list(h)});
    zoq_sample_assign_letter(h);
    string word("word");
    zoq_sample_assign_word_letter(word);
    trail += std::string(h.text.c_str()) + " " + zoq_sample_read_letter(h).c_str() + " " + word.c_str();
    line("");
    zoq_array<int32> levels;
    zoq_sample_assign_level_at(levels);
    show("levels", {level});
    zoq_sample_assign_level();
    zoq_sample_multiply_level();
    zoq_sample_shift_level();
    show("", {level, level_writes});
    line("");
    std::printf("types %d %d %d %d\n", static_cast<int>(Color::Blue), static_cast<int>(Color_zoq_values::High),
                static_cast<int>(FIRST_FLAG), static_cast<int>(Color::Low));
    return 0;
}
