// ZOQ SDK: var, any, ref, weakref, grid and dictionary.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Dynamic values: var, any, ref, weakref, grid and dictionary

// An object that handles can reach, which a var holds by value in an owner of its own: a handle taken of
// the value shares it, and a copy of the var copies it.
template <class D>
concept zoq_var_object = zoq_is_container<D>::value ||
                         (std::is_base_of_v<zoq_managed_object, D> && !std::is_base_of_v<zoq_engine_object, D>);

// The object of type T that a var's storage holds by value, as itself or in an owner; else null.
template <class T>
const T* zoq_held_by_value(const std::any& value) {
    if (const T* plain = std::any_cast<T>(&value)) return plain;
    if (const auto* owned = std::any_cast<zoq_owned_value<T, false>>(&value)) return owned->shared().get();
    if (const auto* owned = std::any_cast<zoq_owned_value<T, true>>(&value)) return owned->shared().get();
    return nullptr;
}

// A value of any type; numbers convert to every number type, as dictionary values do.
class var {
public:
    var() = default;
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, var>) var(T&& value) { *this = std::forward<T>(value); }
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, var>) var& operator=(T&& value) {
        using D = std::remove_cvref_t<T>;
        write_ = nullptr;
        handle_type_ = nullptr;
        handle_to_const_ = false;
        owner_ = nullptr;
        if constexpr (std::is_same_v<D, bool>)
            value_ = value;
        else if constexpr (std::is_floating_point_v<D>)
            value_ = static_cast<double>(value);
        else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
            value_ = static_cast<int64>(value);
        else if constexpr (std::is_integral_v<D>)
            value_ = static_cast<uint64>(value);
        else if constexpr (std::is_enum_v<D>)
            value_ = static_cast<int64>(value);
        else if constexpr (std::is_convertible_v<D, const char*>)
            value_ = string(value);
        else if constexpr (std::is_function_v<std::remove_pointer_t<D>>) // a function: a handle of its signature
            return *this = zoq_handle<decltype(std::function(value))>(value);
        else if constexpr (zoq_is_owned<D>::value) // an element of an array of arrays: its value
            return *this = value.value();
        else if constexpr (zoq_managed_handle<D>)
            value_ = zoq_handle<zoq_managed_object>(value), write_ = &write_held<D>,
            handle_type_ = &typeid(typename D::element_type),
            handle_to_const_ = std::is_const_v<typename D::element_type>;
        else if constexpr (zoq_var_object<D>)
            hold_object(zoq_owned_value<D>(std::forward<T>(value)));
        else
            value_ = D(std::forward<T>(value)), write_ = &write_held<D>;
        return *this;
    }
    // Stores the value in target when the types agree (numbers convert); false otherwise.
    template <class T>
    bool retrieve(T& target) const {
        const T* exact = nullptr;
        if constexpr (zoq_var_object<T>)
            exact = zoq_held_by_value<T>(value_);
        else
            exact = std::any_cast<T>(&value_);
        if (exact) {
            target = *exact;
            return true;
        }
        if constexpr (std::is_arithmetic_v<T>) {
            if (const double* d = std::any_cast<double>(&value_)) return target = zoq_real_to_number<T>(*d), true;
            if (const int64* i = std::any_cast<int64>(&value_)) return target = static_cast<T>(*i), true;
            if (const uint64* u = std::any_cast<uint64>(&value_)) return target = static_cast<T>(*u), true;
            if (const bool* b = std::any_cast<bool>(&value_)) return target = static_cast<T>(*b), true;
        } else if constexpr (zoq_is_handle<T>::value) {
            using E = typename T::element_type;
            if constexpr (std::is_base_of_v<zoq_managed_object, E>) {
                if (handle_to_const_ && !std::is_const_v<E>) return false;
                if (const auto* h = std::any_cast<zoq_handle<zoq_managed_object>>(&value_))
                    return target = T(zoq_owner_cast<E>(h->shared())), true;
                if (owner_) return target = T(zoq_owner_cast<E>(owner_(value_).shared())), true;
            } else if constexpr (zoq_var_object<std::remove_const_t<E>>) {
                using O = zoq_owned_value<std::remove_const_t<E>>;
                if (const O* owned = std::any_cast<O>(&value_)) return target = T(owned->shared()), true;
            }
        }
        return false;
    }
    // A copy of the object behind a held handle that was declared of T itself (as a dictionary gives it).
    template <class T>
    bool retrieve_from_handle(T& target) const {
        if constexpr (std::is_base_of_v<zoq_managed_object, T> && zoq_var_object<T>) {
            const auto* held = std::any_cast<zoq_handle<zoq_managed_object>>(&value_);
            if (held && *held && handle_type_ && *handle_type_ == typeid(T))
                return target = *zoq_owner_cast<T>(held->shared()), true;
        }
        return false;
    }
    // A number initialises or is assigned to a number variable as it stands.
    template <class T>
    requires(std::is_arithmetic_v<T>) operator T() const {
        T result{};
        retrieve(result);
        return result;
    }
    explicit operator string() const {
        string result;
        retrieve(result);
        return result;
    }
    // A handle of a container the SDK declares a conversion to (json_object@, json_array@): the one held.
    template <class U, class V = var>
    requires(zoq_is_handle<U>::value && requires(const V& value) {
        { zoq_handle_conversion(value, std::type_identity<U>{}) } -> std::same_as<U>;
    }) operator U() const {
        return zoq_handle_conversion(static_cast<const V&>(*this), std::type_identity<U>{});
    }
    bool empty() const { return !value_.has_value(); }
    bool is_empty() const { return empty(); }
    void clear() {
        value_.reset(), write_ = nullptr, handle_type_ = nullptr, handle_to_const_ = false, owner_ = nullptr;
    }
    bool get_empty() const { return empty(); }
    bool get_is_integer() const { return holds<int64>() || holds<uint64>(); }
    bool get_is_signed() const { return holds<int64>() || holds<double>(); }
    bool get_is_numeric() const { return get_is_integer() || holds<double>(); }
    bool get_is_boolean() const { return holds<bool>(); }
    bool get_is_string() const { return holds<string>(); }
    // Numbers compare by value, strings by their bytes; other values are equal only when both are empty.
    int opCmp(const var& other) const {
        if (get_is_string() && other.get_is_string()) {
            const int order = std::any_cast<const string&>(value_).str().compare(std::any_cast<const string&>(other.value_).str());
            return (order > 0) - (order < 0);
        }
        if ((get_is_numeric() || get_is_boolean()) && (other.get_is_numeric() || other.get_is_boolean())) {
            const double a = static_cast<double>(*this), b = static_cast<double>(other);
            return (a > b) - (a < b);
        }
        return empty() && other.empty() ? 0 : empty() ? -1 : 1;
    }
    // "/", "%" and "**" reach these through zoq_divide, zoq_modulo and zoq_power.
    template <class R>
    var opDiv(const R& other) const;
    template <class R>
    var opDiv_r(const R& other) const;
    template <class R>
    var opMod(const R& other) const;
    template <class R>
    var opMod_r(const R& other) const;
    template <class R>
    var opPow(const R& other) const;
    template <class R>
    var opPow_r(const R& other) const;
    template <class R>
    var& operator+=(const R& other);
    template <class R>
    var& operator-=(const R& other);
    template <class R>
    var& operator*=(const R& other);
    var& operator++();
    var operator++(int);
    var& operator--();
    var operator--(int);
    var operator-() const;
    var operator+() const;
    const std::any& native() const { return value_; }
    // The class a held object handle was declared with (a null handle keeps it), else null.
    const std::type_info* handle_type() const { return handle_type_; }
    void zoq_write_text(std::ostream& output, int depth) const {
        if (const double* d = std::any_cast<double>(&value_))
            zoq_write_value(output, *d, depth);
        else if (const int64* i = std::any_cast<int64>(&value_))
            output << *i;
        else if (const uint64* u = std::any_cast<uint64>(&value_))
            output << *u;
        else if (const bool* b = std::any_cast<bool>(&value_))
            output << (*b ? "true" : "false");
        else if (const string* t = std::any_cast<string>(&value_))
            output << t->str();
        else if (write_)
            write_(output, value_, depth);
    }

private:
    std::any value_;
    void (*write_)(std::ostream&, const std::any&, int) = nullptr; // the text of a held object
    const std::type_info* handle_type_ = nullptr;
    bool handle_to_const_ = false; // a handle to a const object comes out only as one
    // The owner of a managed object held by value, through which handles of its bases share it.
    zoq_handle<zoq_managed_object> (*owner_)(const std::any&) = nullptr;
    template <class D>
    void hold_object(zoq_owned_value<D>&& object) {
        value_ = std::move(object), write_ = &write_held<zoq_owned_value<D>>;
        if constexpr (std::is_base_of_v<zoq_managed_object, D>)
            owner_ = [](const std::any& value) {
                return zoq_handle<zoq_managed_object>(std::any_cast<const zoq_owned_value<D>&>(value).shared());
            };
    }
    template <class D>
    static void write_held(std::ostream& output, const std::any& value, int depth) {
        if constexpr (zoq_managed_handle<D>) {
            const auto& held = std::any_cast<const zoq_handle<zoq_managed_object>&>(value);
            zoq_write_value(output, D(zoq_owner_cast<typename D::element_type>(held.shared())), depth);
        } else {
            zoq_write_value(output, std::any_cast<const D&>(value), depth);
        }
    }
    template <class T>
    bool holds() const {
        return std::any_cast<T>(&value_) != nullptr;
    }
    template <class T>
    static T zoq_real_to_number(double value) {
        if constexpr (std::is_integral_v<T>)
            return zoq_real_to_integer<T>(value);
        else
            return static_cast<T>(value);
    }
};

// Arithmetic and comparisons with a var (or a var handle) on either side. A number keeps its kind, so
// an integer with an integer stays an integer; a bool counts as an integer, any other value as 0.
// "+" joins the texts when either side is a string; comparisons follow opCmp.
template <class T>
struct zoq_var_view : std::false_type {}; // specialised by the types that read as a var
template <>
struct zoq_var_view<var> : std::true_type {
    static const var& get(const var& value) { return value; }
};
template <>
struct zoq_var_view<zoq_handle<var>> : std::true_type {
    static const var& get(const zoq_handle<var>& value) { return zoq_deref(value); }
};
template <class T>
concept zoq_var_operand = zoq_var_view<std::remove_cvref_t<T>>::value;
template <class T>
concept zoq_var_peer = zoq_var_operand<T> || std::is_arithmetic_v<std::remove_cvref_t<T>> ||
                       std::is_enum_v<std::remove_cvref_t<T>> || std::is_same_v<std::remove_cvref_t<T>, string>;

namespace zoq_var_detail {
template <class T>
decltype(auto) value(const T& x) {
    if constexpr (zoq_var_operand<T>)
        return zoq_var_view<T>::get(x);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<int64>(x);
    else
        return (x);
}
template <class F>
var with_number(const var& v, F&& f) {
    const std::any& held = v.native();
    if (const int64* i = std::any_cast<int64>(&held)) return var(f(*i));
    if (const uint64* u = std::any_cast<uint64>(&held)) return var(f(*u));
    if (const double* d = std::any_cast<double>(&held)) return var(f(*d));
    if (const bool* b = std::any_cast<bool>(&held)) return var(f(static_cast<int64>(*b)));
    return var(f(int64(0)));
}
template <class T>
var with_number(const T& x, auto&& f) {
    return var(f(x));
}
template <class L, class R, class F>
var apply(const L& left, const R& right, F f) {
    return with_number(value(left), [&](auto a) { return with_number(value(right), [&](auto b) { return f(a, b); }); });
}
inline string text(const var& v) {
    std::ostringstream output;
    v.zoq_write_text(output, 0);
    return string(output.str());
}
template <class T>
string text(const T& x) {
    if constexpr (std::is_same_v<T, string>)
        return x;
    else
        return string() + x;
}
template <class T>
bool holds_string(const T& x) {
    if constexpr (zoq_var_operand<T>)
        return value(x).get_is_string();
    else
        return std::is_same_v<T, string>;
}
template <class L, class R>
int compare(const L& left, const R& right) {
    const auto& a = value(left);
    const auto& b = value(right);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(b)>, var>)
        return var(a).opCmp(b);
    else
        return a.opCmp(var(b));
}
} // namespace zoq_var_detail

template <class L, class R>
    requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>
auto operator+(const L& left, const R& right) {
    if constexpr (std::is_same_v<L, string> || std::is_same_v<R, string>) {
        return zoq_var_detail::text(zoq_var_detail::value(left)) + zoq_var_detail::text(zoq_var_detail::value(right));
    } else {
        if (zoq_var_detail::holds_string(left) || zoq_var_detail::holds_string(right))
            return var(zoq_var_detail::text(zoq_var_detail::value(left)) +
                       zoq_var_detail::text(zoq_var_detail::value(right)));
        return zoq_var_detail::apply(left, right, [](auto a, auto b) { return a + b; });
    }
}
#define ZOQ_VAR_OPERATOR(symbol)                                                                                   \
    template <class L, class R>                                                                                    \
        requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>                   \
    var operator symbol(const L& left, const R& right) {                                                           \
        return zoq_var_detail::apply(left, right, [](auto a, auto b) { return a symbol b; });                     \
    }
ZOQ_VAR_OPERATOR(-)
ZOQ_VAR_OPERATOR(*)
#undef ZOQ_VAR_OPERATOR
#define ZOQ_VAR_COMPARISON(symbol)                                                                                 \
    template <class L, class R>                                                                                    \
        requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>                   \
    bool operator symbol(const L& left, const R& right) {                                                          \
        return zoq_var_detail::compare(left, right) symbol 0;                                                      \
    }
ZOQ_VAR_COMPARISON(==)
ZOQ_VAR_COMPARISON(!=)
ZOQ_VAR_COMPARISON(<)
ZOQ_VAR_COMPARISON(<=)
ZOQ_VAR_COMPARISON(>)
ZOQ_VAR_COMPARISON(>=)
#undef ZOQ_VAR_COMPARISON

#define ZOQ_VAR_METHOD(method, helper)                                                                             \
    template <class R>                                                                                             \
    var var::method(const R& other) const {                                                                        \
        return zoq_var_detail::apply(*this, other, [](auto a, auto b) { return helper(a, b); });                  \
    }                                                                                                              \
    template <class R>                                                                                             \
    var var::method##_r(const R& other) const {                                                                    \
        return zoq_var_detail::apply(other, *this, [](auto a, auto b) { return helper(a, b); });                  \
    }
ZOQ_VAR_METHOD(opDiv, zoq_divide)
ZOQ_VAR_METHOD(opMod, zoq_modulo)
ZOQ_VAR_METHOD(opPow, zoq_power)
#undef ZOQ_VAR_METHOD
template <class R>
var& var::operator+=(const R& other) {
    return *this = *this + other;
}
template <class R>
var& var::operator-=(const R& other) {
    return *this = *this - other;
}
template <class R>
var& var::operator*=(const R& other) {
    return *this = *this * other;
}
// A number variable compounded with a var takes the var result as its own type, as t = t + r does.
#define ZOQ_VAR_NUMBER_COMPOUND(symbol)                                                                            \
    template <class T>                                                                                             \
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)                                              \
    T& operator symbol##=(T& left, const var& right) {                                                             \
        return left = static_cast<T>(left symbol right);                                                           \
    }
ZOQ_VAR_NUMBER_COMPOUND(+)
ZOQ_VAR_NUMBER_COMPOUND(-)
ZOQ_VAR_NUMBER_COMPOUND(*)
#undef ZOQ_VAR_NUMBER_COMPOUND
inline var& var::operator++() { return *this += int64(1); }
inline var var::operator++(int) {
    var old = *this;
    ++*this;
    return old;
}
inline var& var::operator--() { return *this -= int64(1); }
inline var var::operator--(int) {
    var old = *this;
    --*this;
    return old;
}
template <class V>
    requires std::is_same_v<V, var>
string::string(const V& value) : string(zoq_var_detail::text(value)) {}
inline var var::operator-() const {
    return zoq_var_detail::with_number(*this, [](auto a) { return -a; });
}
inline var var::operator+() const {
    return zoq_var_detail::with_number(*this, [](auto a) { return +a; });
}

// "@v = h" of a var (a dictionary value) stores the handle that h denotes.
class zoq_var_handle_slot {
public:
    explicit zoq_var_handle_slot(var& target) : target_(target) {}
    template <class V>
    zoq_var_handle_slot& operator=(V&& value) {
        using D = std::remove_cvref_t<V>;
        if constexpr (std::is_same_v<D, std::nullptr_t>)
            target_ = zoq_handle<zoq_managed_object>();
        else if constexpr (std::is_pointer_v<D> && std::is_function_v<std::remove_pointer_t<D>>)
            target_ = value; // "@f" of a function
        else
            target_ = zoq_handle_of(std::forward<V>(value));
        return *this;
    }

private:
    var& target_;
};
inline zoq_var_handle_slot zoq_handle_of(var& value) { return zoq_var_handle_slot(value); }

// An out argument that a failed retrieval did not set takes its type's default value, but for
// the int64 and double forms, which write to the argument itself: they leave it as it was.
template <class T>
constexpr bool zoq_direct_out = std::is_same_v<T, int64> || std::is_same_v<T, double>;
template <class T>
bool zoq_out_retrieved(bool retrieved, T& target) {
    if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T> && !zoq_direct_out<T>)
        if (!retrieved) target = T{};
    return retrieved;
}

// "any": a managed box for one value of any type.
class any : public zoq_managed_object {
public:
    any() = default;
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, any> && !std::is_same_v<std::remove_cvref_t<T>, var>)
    explicit any(T&& value) : value_(std::forward<T>(value)) {}
    // A value that holds an any (a dictionary's) converts to a copy of it.
    explicit any(const var& value) : value_(value) {
        if (const any* held = zoq_held_by_value<any>(value.native())) value_ = held->value_;
    }
    // A value assigned to an any is stored in it.
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, any>) any& operator=(T&& value) {
        store(std::forward<T>(value));
        return *this;
    }
    template <class T>
    void store(T&& value) {
        value_ = std::forward<T>(value);
    }
    // A handle is retrieved only when the held object is of its class (null otherwise).
    template <class T>
    bool retrieve(T& target) const {
        bool retrieved = value_.retrieve(target);
        if constexpr (zoq_is_handle<T>::value) retrieved = retrieved && target.get() != nullptr;
        return zoq_out_retrieved(retrieved, target);
    }
    template <class T>
    bool zoq_retrieve(T& target) const {
        return value_.retrieve(target);
    }
    bool empty() const { return value_.empty(); }
    bool is_empty() const { return empty(); }
    bool get_empty() const { return empty(); }
    bool get_is_integer() const { return value_.get_is_integer(); }
    bool is_integer() const { return get_is_integer(); }
    bool get_is_signed() const { return value_.get_is_signed(); }
    bool is_signed() const { return get_is_signed(); }
    bool get_is_numeric() const { return value_.get_is_numeric(); }
    bool is_numeric() const { return get_is_numeric(); }
    bool get_is_boolean() const { return value_.get_is_boolean(); }
    bool is_boolean() const { return get_is_boolean(); }
    bool get_is_string() const { return value_.get_is_string(); }
    bool is_string() const { return get_is_string(); }
    void clear() { value_.clear(); }
    // A number held converts as a cast asks ("int(a.value)"); anything else gives 0.
    template <class T>
    requires(std::is_arithmetic_v<T>) explicit operator T() const { return static_cast<T>(value_); }
    const std::any& native() const { return value_.native(); }

private:
    var value_;
};

// "ref": a handle to an object of any class.
using ref = zoq_managed_object;

template <class T>
class weakref {
public:
    weakref() = default;
    weakref(const zoq_handle<T>& target) : target_(target.shared()) {}
    // "@w = h" points it at another object (or at none).
    weakref& operator=(const zoq_handle<T>& target) {
        target_ = target.shared();
        return *this;
    }
    zoq_handle<T> get() const { return zoq_handle<T>(target_.lock()); }
    operator zoq_handle<T>() const { return get(); } // the implicit cast to a handle
    operator zoq_handle<const T>() const requires(!std::is_const_v<T>) { return get(); } // and to a const one
    // Two weak references are equal when they lead to the same object (or both to none).
    bool opEquals(const weakref& other) const { return target_.lock().get() == other.target_.lock().get(); }
    bool operator==(const weakref& other) const { return opEquals(other); }

private:
    zoq_weak_owner<T> target_;
};

template <class T>
using const_weakref = weakref<const T>;

// "@w = ..." rebinds the weak reference itself.
template <class T>
weakref<T>& zoq_handle_of(weakref<T>& reference) {
    return reference;
}

template <class T>
class grid {
    // A bool slot is a whole byte, so that it can be reached as a bool&.
    using slot = std::conditional_t<std::is_same_v<T, bool>, zoq_bool_slot, T>;

public:
    grid() = default;
    grid(uint width, uint height) { resize(width, height); }
    grid(uint width, uint height, const T& fill)
        : width_(width), height_(height), cells_(std::size_t(width) * height, slot(fill)) {}
    // {{row 0}, {row 1}, ...}: one row for each inner list, as wide as the first.
    template <class... E>
    grid(zoq_var_list<E...> rows) {
        rows.visit([&](auto&... row) { (append_row(row), ...); });
    }
    uint width() const { return width_; }
    uint height() const { return height_; }
    void resize(uint width, uint height) {
        std::vector<slot> cells(std::size_t(width) * height);
        for (uint y = 0; y < std::min(height, height_); y++)
            for (uint x = 0; x < std::min(width, width_); x++)
                cells[std::size_t(y) * width + x] = cells_[std::size_t(y) * width_ + x];
        cells_ = std::move(cells);
        width_ = width;
        height_ = height;
    }
    T& opIndex(uint x, uint y) {
        if (x >= width_ || y >= height_) zoq_raise("Index out of bounds");
        slot& found = cells_[std::size_t(y) * width_ + x];
        if constexpr (std::is_same_v<T, bool>)
            return found.value;
        else
            return found;
    }
    const T& opIndex(uint x, uint y) const { return const_cast<grid*>(this)->opIndex(x, y); }

private:
    uint width_ = 0, height_ = 0;
    std::vector<slot> cells_;

    template <class... E>
    void append_row(zoq_var_list<E...>& row) {
        if (height_++ == 0) width_ = zoq_var_list<E...>::size;
        row.visit([&](auto&... e) { (cells_.push_back(slot(zoq_list_convert<T>(std::move(e)))), ...); });
        cells_.resize(std::size_t(height_) * width_);
    }
};
template <class T>
struct zoq_is_container<grid<T>> : std::true_type {};

class dictionary : public zoq_managed_object {
public:
    dictionary() = default;
    // {{key, value}, ...}; an omitted key is the empty one, a number key gives its text.
    template <class... E>
    dictionary(zoq_var_list<E...> list) {
        list.visit([&](auto&... pair) { (set(list_key(pair.first), std::move(pair.rest.first)), ...); });
    }
    template <class T>
    void set(const string& key, T&& value) {
        (*this)[key] = var(std::forward<T>(value));
    }
    template <class T>
    bool get(const string& key, T& value) const {
        const var* found = find(key);
        if constexpr (zoq_direct_out<T>) // a missing key leaves `value` as it was, another value type gives 0
            return found && (found->retrieve(value) || (value = 0, false));
        else
            return zoq_out_retrieved(found && (found->retrieve(value) || found->retrieve_from_handle(value)), value);
    }
    var& opIndex(const string& key) { return (*this)[key]; }
    // A const dictionary adds no key: a missing one has no value to give.
    const var& operator[](const string& key) const {
        if (const var* found = find(key)) return *found;
        zoq_raise("Invalid access to non-existing value");
    }
    bool erase(const string& key) { return delete_key(key); }
    void delete_all() { clear(); }
    // The map's own code is compiled once, in the SDK object where there is one.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] any get(const string& key) const {
        any result;
        if (const var* found = find(key)) result.store(*found);
        return result;
    }
    [[gnu::used]] var& operator[](const string& key) { return values_[key]; }
    [[gnu::used]] bool exists(const string& key) const { return values_.count(key) != 0; }
    [[gnu::used]] bool delete_key(const string& key) { return values_.erase(key) != 0; }
    [[gnu::used]] void clear() { values_.clear(); }
    [[gnu::used]] zoq_handle<zoq_array<string>> get_keys() const {
        auto keys = zoq_make_handle<zoq_array<string>>();
        for (const auto& entry : values_) keys->insert_last(entry.first);
        return keys;
    }
#else
    any get(const string& key) const;
    var& operator[](const string& key);
    bool exists(const string& key) const;
    bool delete_key(const string& key);
    void clear();
    zoq_handle<zoq_array<string>> get_keys() const;
#endif
    uint size() const { return static_cast<uint>(values_.size()); }
    uint length() const { return size(); }
    uint get_size() const { return size(); }
    bool empty() const { return values_.empty(); }
    bool is_empty() const { return empty(); }
    uint opForBegin() const { return 0; }
    bool opForEnd(uint index) const { return index >= values_.size(); }
    uint opForNext(uint index) const { return index + 1; }
    // A copy, so that a loop variable of a var handle holds one too.
    var opForValue0(uint index) const { return std::next(values_.begin(), index)->second; }
    const string& opForValue1(uint index) const { return std::next(values_.begin(), index)->first; }
    string serialize() const;
    void zoq_write_text(std::ostream& output, int depth) const {
        if (depth > 31) {
            output << "RegisteredObject";
            return;
        }
        output << "{\n";
        bool first = true;
        for (const auto& entry : values_) {
            output << (first ? "" : ",\n") << std::string(depth + 1, '\t') << "\"" << entry.first.str() << "\":";
            entry.second.zoq_write_text(output, depth + 1);
            first = false;
        }
        output << "\n" << std::string(depth, '\t') << "}";
    }

private:
    template <class K>
    static string list_key(const K& key) {
        if constexpr (std::is_same_v<K, zoq_list_default>)
            return string();
        else
            return string(key);
    }
    std::map<string, var> values_;
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] const var* find(const string& key) const {
        const auto found = values_.find(key);
        return found != values_.end() ? &found->second : nullptr;
    }
#else
    const var* find(const string& key) const;
#endif
};
template <>
struct zoq_is_container<dictionary> : std::true_type {};

// Constructed ahead of every ordinary global: the start-up guard of the main
// unit fills them, and on Windows the order of inline variables across units
// does not follow the source.
inline zoq_array<string> ARGS [[gnu::init_priority(101)]];
inline string COMMAND_LINE [[gnu::init_priority(101)]];
// The command line as its accessor rows read it.
inline string get_COMMAND_LINE() { return COMMAND_LINE; }

// "async" and "async<T>": a function run with its arguments on a worker thread. The value it
// returns is kept as an "any"; a script exception it raises makes the work fail with its text.
// Releasing the object waits for the work. The plain "async" is async<void>.
template <class T>
class async : public zoq_managed_object {
public:
    template <class Function, class... Args>
    explicit async(Function&& function, Args&&... args) {
        worker_ = std::thread([this, function = std::decay_t<Function>(std::forward<Function>(function)),
                               arguments = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
            run([&] { return std::apply(function, arguments); });
        });
    }
    async(const async&) = delete;
    ~async() override {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else if (worker_.joinable())
            worker_.join();
    }
    void wait() const {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return complete_; });
    }
    void wait(uint milliseconds) const { try_wait(milliseconds); }
    bool try_wait(uint milliseconds = 0) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return complete_; });
    }
    bool complete() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return complete_;
    }
    bool get_complete() const { return complete(); }
    bool failed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }
    bool get_failed() const { return failed(); }
    string get_exception() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exception_;
    }
    // Waits for the work; empty when it failed or returned nothing.
    any get_value() const {
        wait();
        return value_;
    }

private:
    template <class Body>
    void run(Body&& body) {
        any value;
        string exception;
        bool failed = false;
        try {
            ZOQ_NativeExecution::entry guard;
            guard.require_admitted();
            if constexpr (std::is_void_v<decltype(body())>)
                body();
            else
                value.store(body());
        } catch (const zoq_script_error& error) {
            failed = true;
            exception = error.text();
        } catch (const std::bad_alloc&) {
            failed = true;
            exception = "Out of memory";
        } catch (...) {
            failed = true;
            exception = "Unknown exception";
        }
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
        exception_ = std::move(exception);
        failed_ = failed;
        complete_ = true;
        finished_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable finished_;
    bool complete_ = false, failed_ = false;
    string exception_;
    any value_;
    std::thread worker_;
};
