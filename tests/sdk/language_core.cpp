// Hand-written C++ in the shape the back end generates, compiled against the SDK: strings,
// arrays, handles, classes with two-phase construction, cycle collection, arithmetic helpers,
// exceptions, printing, enums and the program entry.
#include "api/zoq.hpp"
#include <cstdlib>
#include <exception>
#include <iostream>

// The struct keeps the enumerator names out of the surrounding scope, while the enum inside stays
// unscoped and still converts to an integer by itself.
struct Color_zoq_values {
    // The fixed underlying type makes values without an enumerator valid, such as the 3 that
    // zoq_main casts to Color.
    enum zoq_enum_type : int32 { red = 1, green = 2, blue = 4 };
};
using Color = Color_zoq_values::zoq_enum_type;
// A specialization has to be declared before the first use that would instantiate the general
// template, so it stands ahead of all printing of a Color.
template <>
struct zoq_enum_names<::Color> {
    static constexpr bool available = true;
    static void print(std::ostream& output, ::Color value) {
        // sizeof counts the terminating null, so 6 - 1 passes the five letters of the name.
        ZOQ_Print::enumeration(output, value, string("Color", sizeof("Color") - 1),
                               {{string("red", 3), static_cast<int64>(::Color::red)},
                                {string("green", 5), static_cast<int64>(::Color::green)},
                                {string("blue", 4), static_cast<int64>(::Color::blue)}});
    }
};

// Finalizers add to this: 1 for a Node, 100 for a Holder, so one printed number tells how many of
// each are gone.
inline int destroyed = 0;

// Holder refers to Node through a handle, for which the declaration is enough here. Node holds a
// Holder by value, so Holder is defined first.
class Node;
// Closes a cycle through an owned value: a Node owns a Holder, whose handle can lead back to a
// Node. The tagged constructor only builds the bare object; the script's constructor body is
// __zoq_construct.
class Holder : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Holder;
    static constexpr bool zoq_script_gc = true;
    struct __zoq_base_construct_tag {};
    explicit Holder(__zoq_base_construct_tag) {}
    ~Holder() override {
        // The flag is set before the finalizer runs, so the chain is not entered again through
        // this test.
        if (!zoq_source_finalized) {
            zoq_source_finalized = true;
            ZOQ_NativeExecution::finalize_source_chain(*this);
        }
    }
    void __zoq_construct() {}
    void __zoq_finalize() { destroyed += 100; }
    // Reports the outgoing handle to the collector. A handle member left out here would be a link
    // that the collector cannot see.
    void zoq_gc_references(::zoq_gc_visitor& visitor) override { ::zoq_gc_trace(visitor, back); }
    zoq_handle<Node> back;
};

class Node : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Node;
    static constexpr bool zoq_script_gc = true;
    struct __zoq_base_construct_tag {};
    explicit Node(__zoq_base_construct_tag) {}
    ~Node() override {
        if (!zoq_source_finalized) {
            zoq_source_finalized = true;
            ZOQ_NativeExecution::finalize_source_chain(*this);
        }
    }
    // A copy takes the number alone; next, children and owned keep the empty state of a new Node.
    void __zoq_construct(const Node& other) { zoq_field_value = other.zoq_field_value; }
    void __zoq_construct(int value) {
        // The scope guard enters this call, under its script declaration, for as long as the body
        // runs.
        zoq_function_scope zoq_function_scope_guard("Node::Node(int)", "Node", "core.zoq", true);
        zoq_field_value = value;
    }
    void __zoq_finalize() { destroyed++; }
    // Every member that can lead to another object is reported, the owned Holder included, since
    // the way back to a Node may run through it.
    void zoq_gc_references(::zoq_gc_visitor& visitor) override {
        ::zoq_gc_trace(visitor, next);
        ::zoq_gc_trace(visitor, children);
        ::zoq_gc_trace(visitor, owned);
    }
    int zoq_field_value = 0;
    zoq_handle<Node> next;
    zoq_array<zoq_handle<Node>> children;
    // Starts empty, so creating a Node creates no Holder; zoq_main fills it for one node with
    // zoq_initialize.
    zoq_owned_value<Holder> owned{::zoq_empty_field};
};
template <>
struct zoq_script_class_storage<Node> : std::true_type {};
template <>
struct zoq_class_name<Node> {
    static constexpr const char* value = "Node";
};

class Shape : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Shape;
    // A Shape has no members that refer to objects, so it cannot be part of a cycle.
    static constexpr bool zoq_script_gc = false;
    struct __zoq_base_construct_tag {};
    explicit Shape(__zoq_base_construct_tag) {}
    ~Shape() override {
        if (!zoq_source_finalized) {
            zoq_source_finalized = true;
            ZOQ_NativeExecution::finalize_source_chain(*this);
        }
    }
    void __zoq_construct() {}
    void __zoq_finalize() { ::println(string("~Shape", 6)); }
    // Virtual, so a call through a Shape handle reaches the override in Square.
    virtual double area() const { return 0; }
};
class Square : public Shape {
public:
    using __zoq_script_type = Square;
    explicit Square(__zoq_base_construct_tag tag) : Shape(tag) {}
    ~Square() override {
        // The derived destructor runs first, while the object is still a whole Square, and starts
        // the chain there. The flag is inherited, so the Shape destructor then finds it set and
        // does not finalize again.
        if (!zoq_source_finalized) {
            zoq_source_finalized = true;
            ZOQ_NativeExecution::finalize_source_chain(*this);
        }
    }
    void __zoq_construct(double side) {
        // The base part is constructed before the derived fields are set; the finalizer below goes
        // the other way round.
        Shape::__zoq_construct();
        zoq_field_side = side;
    }
    void __zoq_finalize() {
        ::println(string("~Square", 7));
        // The base finalizer is called explicitly, which puts "~Square" before "~Shape" in the
        // output.
        Shape::__zoq_finalize();
    }
    double area() const override { return zoq_field_side * zoq_field_side; }
    double zoq_field_side = 0;
};

// A global array of objects, released with the globals before the final collection.
inline zoq_array<zoq_handle<Shape>> kept_shapes;
// Handed to the runtime as a hook in main. Releasing the array drops its handles, so the
// finalizers of shapes held only there can still print.
static void zoq_release_globals() noexcept { ::zoq_release_global(kept_shapes); }

// Recurses so that the exception rises through several script frames: failing(3) reaches depth 0
// in the fourth call, where a null handle is dereferenced.
static int failing(int depth) {
    zoq_function_scope zoq_function_scope_guard("int failing(int)", "failing", "core.zoq", true);
    zoq_function_scope_guard.location(42, 5);
    if (depth == 0) {
        zoq_handle<Node> none;
        return zoq_deref(none).zoq_field_value;
    }
    return failing(depth - 1);
}

// Deeper than the 8 MiB a Linux main thread has: the program's stack reserve holds it.
static int deep(int n) {
    zoq_function_scope zoq_function_scope_guard("int deep(int)", "deep", "core.zoq", true);
    // volatile keeps the compiler from dropping the array, so each frame takes at least 512 bytes;
    // 100000 levels need over 51 MB.
    volatile char pad[512];
    pad[0] = static_cast<char>(n);
    // The addition and the read of pad after the inner call keep the recursion from becoming a
    // loop. Depth 0 gives 0 and each level adds 1, so deep(100000) returns 100000.
    return n == 0 ? pad[0] : 1 + deep(n - 1) + pad[0] * 0;
}

static void zoq_main() {
    zoq_function_scope zoq_function_scope_guard("void main()", "main", "core.zoq", true);
    // strings and numbers
    string s = string("x", 1) + 5 + string(" ", 1) + int8(-3) + string(" ", 1) + uint16(65535) + string(" ", 1) + 0.1f +
               string(" ", 1) + (1.0 / 3) + string(" ", 1) + true;
    ::println(s);
    ::println(7 + string("x", 1), 1e15, 1e14, 100.0, 0.00001, 2.5f, int64(-1), uint64(18446744073709551615ull));
    ::println(string("Hello World", 11).lower(), string("a,b,,c", 6).split(string(",", 1)));
    ::println(string("abcdef", 6).substr(2, 3), string("abcabc", 6).find(string("c", 1), 3),
              ::zoq_string_element(s, 0));
    ::println(string("a\"b\n", 4).escape(), string("x\\u00e9\\n", 9).unescape().length(),
              string("hello", 5).replace_characters(string("lo", 2), string("L", 1)), string("abcdef", 6).substr(-2),
              string("big fat cat", 11).titlecase(), string("\xC3\xA9", 2).is_valid_unicode(),
              string("\xC3", 1).is_valid_unicode(), string("aaaa", 4).count(string("a", 1), 2),
              string("one one", 7).replace(string("one", 3), string("1", 1), true, 1));
    ::println(string("%1-%0-%2%", 10).format(1, string("two", 3)), ::format_int(255, string("H", 1), 4),
              ::format_float(3.14159, string(), 0, 2));
    // arithmetic
    ::println(::zoq_divide(7, 2), ::zoq_modulo(-7, 2), ::zoq_divide(7.0, 2), ::zoq_power(2, 10), ::zoq_power(2.0, 0.5));
    ::println(::zoq_shift_right_logical(-8, 1), ::zoq_shift_right_arithmetic(-8, 1), ::zoq_shift_left(1, 33),
              ::zoq_shift_right_arithmetic(0x80000000u, 4));
    ::println(::zoq_numeric_cast<int>(3.9), ::zoq_numeric_cast<int>(-3.9), ::zoq_numeric_cast<int8>(300),
              ::zoq_numeric_cast<uint8>(-1), ::zoq_numeric_cast<int>(1e20));
    ::println(::zoq_math::sqrt(double(16)), ::zoq_math::abs(int(-3)), ::zoq_math::floor(double(-2.5)),
              ::zoq_math::powf(float(2), float(3)), ::zoq_math::fpclassify(double(0)) == FP_ZERO);
    // Integer division truncates, so the assignment below leaves 3.
    int counter = 10;
    ::zoq_divide_assign(counter, 3);
    ::println(counter, int8(127) + 1, int32(counter + 2147483645));
    // arrays and lists
    zoq_array<int> values = zoq_var_list{zoq_list_items{}, 5, 3, 9, 1};
    values.insert_last(7);
    // The list becomes 1, 3, 5, 7, 9, so find(9) gives index 4; the loop further down relies on
    // this order too.
    values.sort_ascending();
    ::println(values, values.length(), values.find(9));
    zoq_array<zoq_array<int>> rows =
        zoq_var_list{zoq_list_items{}, zoq_var_list{zoq_list_items{}, 1, 2}, zoq_var_list{zoq_list_items{}}};
    ::println(rows, rows[0][1], rows[1]->length());
    zoq_array<string> words = zoq_var_list{zoq_list_items{}, string("b", 1), string("a", 1)};
    // Descending order puts "b" first, so the join gives "b+a".
    words.sort_descending();
    ::println(::join(words, string("+", 1)));
    zoq_array<bool> flags(3, true);
    flags[1] = false;
    ::println(flags);
    // The factory is chosen by the text of its script declaration and then called with the uint
    // argument.
    auto made = ::zoq_native_template_factory<zoq_array<int>>("int[]@ $fact(uint)")(3u);
    ::println(made);
    // foreach
    int total = 0;
    {
        // Binding with auto&& keeps a container returned by value alive for the whole loop and
        // avoids copying one returned by reference.
        auto&& zoq_foreach_container = ::zoq_foreach_target(values);
        for (auto zoq_foreach_iterator = ::zoq_foreach_begin(zoq_foreach_container);
             !::zoq_foreach_end(zoq_foreach_container, zoq_foreach_iterator);
             ::zoq_foreach_next(zoq_foreach_container, zoq_foreach_iterator)) {
            int v = ::zoq_foreach_value<0>(zoq_foreach_container, zoq_foreach_iterator);
            uint i = ::zoq_foreach_value<1>(zoq_foreach_container, zoq_foreach_iterator);
            // Value 0 is the element and value 1 its index: 1*0 + 3*1 + 5*2 + 7*3 + 9*4 = 70.
            total += v * static_cast<int>(i);
        }
    }
    ::println(total);
    // enums
    static const auto* color_description = new ZOQ_Print::enum_description{string("Color"), {{string("blue"), 4}}};
    ::println(Color::green, static_cast<Color>(3),
              ZOQ_Print::enum_argument(static_cast<int32>(Color::blue), *color_description));
    // The description has a name for 4 but none for 5, so the array mixes both cases.
    zoq_array<int32> shades = zoq_var_list{zoq_list_items{}, 4, 5};
    ::println(ZOQ_Print::enum_argument(shades, *color_description));
    // handles, identity, inheritance
    zoq_handle<Shape> shape = zoq_make_handle<Square>(3.0);
    // The object was made as a Square, so the cast down succeeds and both handles refer to the
    // same object.
    zoq_handle<Square> square = zoq_cast<zoq_handle<Square>>(shape);
    zoq_handle<Node> not_node;
    ::println(zoq_deref(shape).area(), zoq_identity_equal(shape, square), zoq_identity_equal(not_node, nullptr),
              shape ? 1 : 0);
    // Clearing this handle does not end the object, because square still holds it; the finalizers
    // can print only after the next line.
    shape = nullptr;
    square = nullptr;
    // cycles
    {
        // Ties the two nodes together in several ways: a and b point at each other, a is in its
        // own children, and the Holder owned by b points back to a.
        zoq_handle<Node> a = zoq_make_handle<Node>(1);
        zoq_handle<Node> b = zoq_make_handle<Node>(2);
        zoq_deref(a).next = b;
        zoq_deref(b).next = a;
        zoq_deref(a).children.insert_last(a);
        // A node whose only link is to itself. Its local handle keeps it through the second
        // collection; it becomes garbage when the block ends.
        zoq_handle<Node> kept = zoq_make_handle<Node>(3);
        zoq_deref(kept).next = kept;
        zoq_deref(b).owned.zoq_initialize(zoq_owned_value<Holder>());
        // This link runs through an owned value, so the collector finds it only if Node reports
        // owned and Holder reports back.
        zoq_deref(b).owned->back = a;
        ::garbage_collect();
        ::println(destroyed);
        // The first collection had to spare both nodes because these handles held them. Once both
        // are cleared, only the cycle is left, and the next collection raises the count by 102:
        // two nodes and one Holder. The third adds 1 for kept.
        a = nullptr;
        b = nullptr;
        ::garbage_collect();
        ::println(destroyed, zoq_deref(kept).zoq_field_value);
    }
    ::garbage_collect();
    ::println(destroyed);
    // owned values
    zoq_owned_value<Node> owned{std::in_place, 8};
    // Copying an owned value makes a second Node, so the 9 stored in the copy leaves the 8 in the
    // original.
    zoq_owned_value<Node> copy = owned;
    copy->zoq_field_value = 9;
    // The handle refers to the object inside owned itself, so it is identical with owned and not
    // with copy.
    zoq_handle<Node> of = zoq_handle_of(owned);
    ::println(owned->zoq_field_value, copy->zoq_field_value, zoq_identity_equal(of, owned),
              zoq_identity_equal(of, copy));
    zoq_handle<Node> implicit = owned; // a handle to an object held by value
    zoq_handle<Node> rebound;
    zoq_handle_of(rebound) = implicit; // "@h = x" rebinds h
    ::println(zoq_identity_equal(implicit, owned), zoq_identity_equal(rebound, owned));
    // dynamic values
    {
        dictionary d;
        d.set(string("n"), 42);
        d.set(string("s"), string("text"));
        d.set(string("node"), zoq_make_handle<Node>(5));
        d[string("r")] = 2.5;
        int n = 0;
        double r = 0;
        string text;
        zoq_handle<Node> node;
        // The declarators run in order, so n and node are filled before println reads them. The
        // second call asks for a double where a string is stored.
        bool found = d.get(string("n"), n), typed = d.get(string("s"), r), object = d.get(string("node"), node);
        ::println(found, n, typed, d.get(string("s"), text), text, object, zoq_deref(node).zoq_field_value,
                  zoq_numeric_cast<int>(static_cast<double>(d[string("r")])), d.exists(string("x")), d.get_size());
        // Leaves the keys n, s and r for the listing and for the loop below.
        d.delete_key(string("node"));
        ::println(d, d.get_keys());
        string keys;
        {
            auto&& zoq_foreach_container = ::zoq_foreach_target(d);
            for (auto zoq_foreach_iterator = ::zoq_foreach_begin(zoq_foreach_container);
                 !::zoq_foreach_end(zoq_foreach_container, zoq_foreach_iterator);
                 ::zoq_foreach_next(zoq_foreach_container, zoq_foreach_iterator))
                keys += ::zoq_foreach_value<1>(zoq_foreach_container, zoq_foreach_iterator);
        }
        any box;
        box.store(string("boxed"));
        string unboxed;
        int wrong = 0;
        ::println(keys, box.retrieve(unboxed), unboxed, box.retrieve(wrong));
        // The number replaces the string, so the later request for a string no longer fits what is
        // stored.
        box = 7; // an assigned value is stored
        int64 seven = 0;
        ::println(box.retrieve(seven), seven, box.retrieve(unboxed));
        grid<int> g(3, 2);
        // Indexes start at 0, so (2, 1) is the last cell of a grid of 3 by 2. After the resize it
        // is read again, next to (3, 3), which exists only in the larger grid.
        g.opIndex(2, 1) = 7;
        g.resize(4, 4);
        ::println(g.width(), g.opIndex(2, 1), g.opIndex(3, 3));
        zoq_handle<Node> strong = zoq_make_handle<Node>(6);
        weakref<Node> weak(strong);
        zoq_handle<ref> untyped = strong;
        ::println(zoq_deref(weak.get()).zoq_field_value,
                  zoq_identity_equal(zoq_cast<zoq_handle<Node>>(untyped), strong),
                  zoq_cast<zoq_handle<Square>>(untyped) ? 1 : 0);
        zoq_handle<ref> other = ::zoq_ref_initialize(strong);
        const char* type = nullptr;
        ::println(zoq_identity_equal(other, strong), ::zoq_engine_event_dispatch(zoq_deref(strong), 1, nullptr, &type),
                  type, ::zoq_primitive_argument(var(3)) / 2);
        // All three handles hold the same node; one left uncleared would keep it alive and the
        // weak reference would still find it.
        strong = nullptr;
        untyped = nullptr;
        other = nullptr;
        ::println(weak.get() ? 1 : 0);
    }
    ::println(deep(100000));
    // exceptions
    try {
        failing(3);
    } catch (const ZOQ_StatementBudget::suspended&) {
        // A suspension is no script error. Without this handler ahead of the general one it would
        // be captured and printed as an exception.
        throw;
    } catch (...) {
        ::zoq_capture_exception_info();
        ::println(::get_exception_info(), ::get_exception_line(), ::get_exception_function());
    }
    // One runtime error for each pass, since a throw leaves the try block: division by zero, a
    // quotient of 2147483648 that does not fit in 32 bits, and index 10 in an array of five.
    for (auto attempt : {0, 1, 2}) {
        try {
            if (attempt == 0) ::println(::zoq_divide(1, 0));
            if (attempt == 1) ::println(::zoq_divide(INT32_MIN, -1));
            if (attempt == 2) ::println(values[10]);
        } catch (...) {
            ::zoq_capture_exception_info();
            ::println(::get_exception_info());
        }
    }
    // The global array keeps this Square beyond zoq_main, so its finalizer lines come with the
    // release of the globals.
    kept_shapes.insert_last(zoq_make_handle<Square>(1.0));
    // Nothing in zoq_main catches this, so it reaches zoq_program_entry and the run takes the path
    // of an unhandled exception.
    zoq_throw(string("the end", 7));
}

static int zoq_program_entry(int, char**) {
    ZOQ_NativeExecution::entry zoq_main_entry;
    int zoq_exit_code = 0;
    bool zoq_failed = false;
    try {
        // Stands inside the try block, so an exception raised here is captured and reported like
        // one from the script.
        zoq_main_entry.require_admitted();
        zoq_main();
    } catch (...) {
        ::zoq_capture_exception_info();
        // Only noted here, after the exception's details are captured in the handler; the report
        // waits until the coroutines are finished.
        zoq_failed = true;
    }
    // The steps from here on run after success and failure alike, and exit callbacks come before
    // finish_program ends the program's state.
    ZOQ_Coroutine::finish();
    if (zoq_failed) zoq_exit_code = ZOQ_Fatal::report_unhandled_exception();
    ZOQ_Runtime_Exit::run_on_exit();
    ZOQ_Fatal::wait_for_dialogs();
    ZOQ_Runtime_Exit::finish_program();
    return ::zoq_program_exit_status(zoq_exit_code);
}

int main(int argc, char** argv) {
    ZOQ_Fatal::install();
    // Set before the program starts, so the hook is in place whichever way the program ends.
    ZOQ_Runtime_Exit::release_globals_hook = &zoq_release_globals;
    // Covers a program that leaves through std::exit without returning from the entry. After a
    // normal run this is a second call, so finish_program must tolerate being called twice.
    std::atexit([] { ZOQ_Runtime_Exit::finish_program(); });
    std::set_terminate(ZOQ_Fatal::on_terminate);
    return ::zoq_run_program(argc, argv, &zoq_program_entry);
}
