// ZOQ SDK: owned values and value access.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Owned values: independently owned storage for objects held by value

struct zoq_empty_field_t {};
inline constexpr zoq_empty_field_t zoq_empty_field{};
struct zoq_assigned_value_t {};
inline constexpr zoq_assigned_value_t zoq_assigned_value{};
struct zoq_default_first_t {};
inline constexpr zoq_default_first_t zoq_default_first{};

// Declared here for the owned values' assignments; defined under value access.
template <class T>
auto zoq_deref(T&& x) noexcept(std::is_lvalue_reference_v<T> && !zoq_is_handle<std::remove_cvref_t<T>>::value &&
                               !zoq_is_owned<std::remove_cvref_t<T>>::value &&
                               !std::is_pointer_v<std::remove_cvref_t<T>>) -> decltype(auto);

// Reaches only an operator that takes V itself, not one that needs V converted to a class first.
template <class V>
struct zoq_exact_operand {
    operator const V&() const;
};

template <class T, bool Writable>
class zoq_owned_value {
public:
    using value_type = T;
    using element_type = T;
    zoq_owned_value() : object_(zoq_new_object<T>()) {}
    zoq_owned_value(zoq_empty_field_t) {}
    template <class... Args>
    zoq_owned_value(std::in_place_t, Args&&... args) : object_(zoq_new_object<T>(std::forward<Args>(args)...)) {}
    zoq_owned_value(const zoq_owned_value& other)
        : object_(other.object_ ? zoq_copy_object<T>(*other.object_) : nullptr) {}
    template <bool W>
    zoq_owned_value(const zoq_owned_value<T, W>& other)
        : object_(other.shared() ? zoq_copy_object<T>(*other.shared()) : nullptr) {}
    zoq_owned_value(zoq_owned_value&&) noexcept = default;
    zoq_owned_value(const T& value) : object_(zoq_copy_object<T>(value)) {}
    template <class V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, std::remove_cv_t<T>> &&
             !std::is_same_v<std::remove_cvref_t<V>, zoq_owned_value> &&
             !zoq_is_handle<std::remove_cvref_t<V>>::value &&
             !std::is_same_v<std::remove_cvref_t<V>, zoq_empty_field_t> &&
             (std::is_constructible_v<T, V&&> || std::is_assignable_v<std::remove_const_t<T>&, V&&>))
        zoq_owned_value(V&& value) {
        using Plain = std::remove_const_t<T>;
        if constexpr (std::is_constructible_v<T, V&&> && !zoq_script_class<T>) {
            object_ = zoq_new_object<T>(std::forward<V>(value));
        } else if constexpr (zoq_script_class<T> && std::is_same_v<T, Plain> &&
                             !std::is_base_of_v<Plain, std::remove_cvref_t<V>> &&
                             requires { std::forward<V>(value).operator Plain(); }) {
            // An object that converts itself to the class: the object its conversion returns is taken
            // over, never copied (the class may have no copy).
            object_ = zoq_held_value([&]() -> Plain { return std::forward<V>(value).operator Plain(); }).shared();
        } else {
            object_ = assigned_object(std::forward<V>(value));
        }
    }
    template <class U>
    requires(std::is_base_of_v<std::remove_const_t<T>, std::remove_const_t<U>>)
        zoq_owned_value(const zoq_handle<U>& handle)
        : object_(zoq_copy_object<T>(*handle)) {}
    // The object of a handle of another class converts as the object itself does.
    template <class U>
    requires(!std::is_base_of_v<std::remove_const_t<T>, std::remove_const_t<U>>)
        zoq_owned_value(const zoq_handle<U>& handle)
        : zoq_owned_value(*handle) {}
    // Initialised by assignment: the value first, then the default object that it is assigned to. A
    // class's own opAssign is given a value of another type converted to the class before that.
    template <class V>
    zoq_owned_value(zoq_assigned_value_t, V&& source) {
        using D = std::remove_cvref_t<V>;
        if constexpr (
            requires { typename T::zoq_script_assignment; } && !zoq_script_class<D> && !zoq_is_handle<D>::value &&
            !zoq_is_owned<D>::value && std::is_constructible_v<T, V&&> &&
            !requires(T & target, zoq_exact_operand<D> operand) { target.opAssign(operand); }) {
            const T converted(std::forward<V>(source));
            object_ = assigned_object(converted);
        } else {
            object_ = assigned_object(zoq_deref(std::forward<V>(source)));
        }
    }

    // The object is default constructed before the value is made, then assigned it.
    template <class F>
    zoq_owned_value(zoq_default_first_t, F&& value) {
        using O = std::remove_const_t<T>;
        zoq_owner<O> object = zoq_new_object<O>();
        auto&& held = value();
        decltype(auto) made = zoq_deref(held);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(made)>, O>)
            zoq_script_assign(*object, made);
        else
            *object = made;
        object_ = std::move(object);
    }

    // A class without a copy assignment (an opAssign of other types only) is copied member by member
    // into the object of a class that holds one.
    zoq_owned_value& operator=(const zoq_owned_value& other) requires(std::is_copy_assignable_v<T> ||
                                                                      requires(T & a, const T& b) {
                                                                          a.__zoq_assign_members(b);
                                                                      }) {
        if (this != &other) zoq_assign_members(value(), other.value());
        return *this;
    }
    template <class V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, zoq_owned_value>) zoq_owned_value& operator=(V&& other) {
        if constexpr (requires {
                          other.shared();
                          *other;
                      })
            value() = *other;
        else
            value() = std::forward<V>(other);
        return *this;
    }

    static zoq_owned_value zoq_adopt(const zoq_handle<T>& handle) {
        zoq_owned_value owned{zoq_empty_field};
        owned.object_ = handle.shared();
        return owned;
    }
    void zoq_initialize(zoq_owned_value&& source) {
        if (!object_) object_ = std::move(source.object_);
    }

    T& value() const {
        if (!object_) zoq_raise("Null pointer access");
        return *object_;
    }
    operator T&() const { return value(); }
    // Like a handle: the object's implicit conversion and its call operator.
    template <class U>
    requires(requires { typename T::zoq_script_conversion_type; } &&
             std::is_same_v<U, typename T::zoq_script_conversion_type>)
    operator U() const {
        return static_cast<U>(value());
    }
    // ... and the handle conversions that the SDK declares for it (a var to the container it holds).
    template <class U>
    requires(zoq_is_handle<U>::value&& requires(const T& object) {
        { zoq_handle_conversion(object, std::type_identity<U>{}) } -> std::same_as<U>;
    })
    operator U() const {
        return zoq_handle_conversion(value(), std::type_identity<U>{});
    }
    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        return value()(std::forward<Args>(args)...);
    }
    T* operator->() const { return &value(); }
    T& operator*() const { return value(); }
    const zoq_owner<T>& shared() const { return object_; }
    void reset() { object_.reset(); }
    template <class Index>
    decltype(auto) operator[](Index&& index) const {
        return value()[std::forward<Index>(index)];
    }
    // Only the count reaches the out-of-line release, never the value's storage, so loops reach
    // the object without reloading the pointer.
    [[gnu::always_inline]] ~zoq_owned_value() {
        ZOQ_GC::collector::release(object_);
        ::new (static_cast<void*>(&object_)) zoq_owner<T>();
    }

private:
    // A default object given its value by assignment; a const one is assigned before it becomes const.
    // An object of the class itself is assigned member by member where the class has no copy assignment.
    template <class V>
    static zoq_owner<T> assigned_object(V&& value) {
        using O = std::remove_const_t<T>;
        zoq_owner<O> object = zoq_new_object<O>();
        if constexpr (std::is_same_v<std::remove_cvref_t<V>, O>)
            zoq_script_assign(*object, value);
        else
            *object = std::forward<V>(value);
        return object;
    }

    zoq_owner<T> object_;
};

template <class Phase, class Member>
Member zoq_default_field(const Member&) {
    return Member{};
}
// The default phase of an empty owned field; the phase number keeps the call
// dependent, so a phase that no constructor runs is never instantiated.
template <int Phase, class T, bool W>
void zoq_default_field(zoq_owned_value<T, W>& member) {
    member.zoq_initialize(zoq_owned_value<T, W>{});
}

// ---------------------------------------------------------------------------------------------
// Value access

// An object given by reference, or a temporary, comes back as it is (a temporary lives to the
// end of the expression that made it); no call of an object given by reference can throw.
template <class T>
auto zoq_deref(T&& x) noexcept(std::is_lvalue_reference_v<T> && !zoq_is_handle<std::remove_cvref_t<T>>::value &&
                               !zoq_is_owned<std::remove_cvref_t<T>>::value &&
                               !std::is_pointer_v<std::remove_cvref_t<T>>) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_handle<D>::value || zoq_is_owned<D>::value) {
        return *x;
    } else if constexpr (std::is_pointer_v<D>) {
        if (!x) zoq_raise("Null pointer access: pointer is null");
        return *x;
    } else if constexpr (std::is_lvalue_reference_v<T>) {
        return (x);
    } else {
        return static_cast<T&&>(x);
    }
}

// The object whose member is named, as zoq_deref gives it; a temporary too is given by reference, so
// that its fields are read and assigned in place and never moved out of it (its destructor may read them).
template <class T>
auto& zoq_member_object(T&& x) noexcept(noexcept(zoq_deref(std::forward<T>(x)))) {
    auto&& object = zoq_deref(std::forward<T>(x));
    return object;
}

// The object a "&inout" or "&out" reference parameter is given: the one a handle holds (a null
// handle raises), or the object itself, a temporary too (it lives to the end of the call's expression).
template <class T>
auto& zoq_argument_object(T&& x) {
    if constexpr (zoq_is_handle<std::remove_cvref_t<T>>::value)
        return *x;
    else
        return static_cast<std::remove_reference_t<T>&>(x);
}

// The text of the number or bool that an object's conversion gives, for a string parameter.
template <class N, class T>
::string zoq_text_through(const T& value) {
    return ::string(static_cast<N>(zoq_deref(value)));
}

template <class T>
auto zoq_field_value(T&& x) noexcept(std::is_lvalue_reference_v<T> && !zoq_is_owned<std::remove_cvref_t<T>>::value)
    -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_owned<D>::value)
        return x.value();
    else if constexpr (std::is_lvalue_reference_v<T>)
        return (x);
    else
        return D(std::move(x));
}

// An element of a container; of a container value that ends with the call reading it (one that a
// get accessor returns) a copy.
template <class C, class I>
decltype(auto) zoq_element_of(C&& container, I&& index) {
    if constexpr (std::is_lvalue_reference_v<C> || zoq_is_handle<std::remove_cvref_t<C>>::value)
        return zoq_deref(container)[std::forward<I>(index)];
    else
        return std::remove_cvref_t<decltype(zoq_deref(container)[index])>(zoq_deref(container)[index]);
}

// A full expression of the script whose generated C++ makes temporaries inside lambdas (a get
// accessor's result, indexed; a branch of a conditional): its guard holds the objects behind them
// to its end, where they die in the script. Guards nest per thread; co-routines run on threads of
// their own.
class zoq_full_expression {
public:
    zoq_full_expression() noexcept : outer_(innermost()) { innermost() = this; }
    zoq_full_expression(const zoq_full_expression&) = delete;
    zoq_full_expression& operator=(const zoq_full_expression&) = delete;
    ~zoq_full_expression() { end(); }
    // Releases what the guard holds; the destructors this runs see the guard around it.
    void end() noexcept {
        if (!active_) return;
        active_ = false;
        innermost() = outer_;
        std::vector<std::shared_ptr<void>> kept = std::move(kept_);
    }
    void keep(std::shared_ptr<void> owner) { kept_.push_back(std::move(owner)); }
    static zoq_full_expression*& innermost() noexcept {
        static thread_local zoq_full_expression* guard = nullptr;
        return guard;
    }

private:
    zoq_full_expression* outer_;
    bool active_ = true;
    std::vector<std::shared_ptr<void>> kept_;
};

template <class T>
struct zoq_kept_value {
    T value;
    template <class F>
    explicit zoq_kept_value(F& make) : value(make()) {}
};

// The result of make(), a temporary whose object the innermost full expression keeps: a handle
// comes back as it is, an object value as the kept object, built in place (so that a script
// object stays one object); a reference or number passes through. Without a guard (which the
// generated code does not leave out) an object value is kept until the next one.
template <class F>
decltype(auto) zoq_keep_temporary(F&& make) {
    using R = decltype(make());
    using D = std::remove_cvref_t<R>;
    zoq_full_expression* guard = zoq_full_expression::innermost();
    if constexpr (std::is_reference_v<R> || !std::is_class_v<D>) {
        return make();
    } else if constexpr (zoq_is_handle<D>::value) {
        D handle = make();
        if (guard && handle) guard->keep(handle.shared().erased());
        return handle;
    } else {
        auto kept = std::make_shared<zoq_kept_value<D>>(make);
        D& object = kept->value;
        if (guard) {
            guard->keep(std::move(kept));
        } else {
            static thread_local std::shared_ptr<void> unguarded;
            unguarded = std::move(kept);
        }
        return (object);
    }
}

// The handle through which a method is called, held for the call: the method may drop the last
// other handle to its own object.
template <class T>
decltype(auto) zoq_kept(T&& object) {
    if constexpr (zoq_is_handle<std::remove_cvref_t<T>>::value)
        return std::remove_cvref_t<T>(object);
    else
        return std::forward<T>(object);
}

template <class T>
zoq_handle<T> zoq_handle_of(const zoq_handle<T>& handle) {
    return handle;
}
// "@h = ..." rebinds the handle variable itself.
template <class T>
zoq_handle<T>& zoq_handle_of(zoq_handle<T>& handle) {
    return handle;
}
// "@f" of a function: the function, which a funcdef handle takes.
template <class R, class... A>
auto zoq_handle_of(R (&function)(A...)) {
    return &function;
}
template <class T, bool W>
zoq_handle<T> zoq_handle_of(const zoq_owned_value<T, W>& owned) {
    return zoq_handle<T>(owned.shared());
}
// "@this" of a script object: shares the ownership of the handle that created it.
template <class T>
requires std::is_base_of_v<zoq_managed_object, T> zoq_handle<T> zoq_handle_of(T& object) {
    return zoq_handle<T>(zoq_owner_cast<T>(object.zoq_shared_self()));
}
// A temporary engine object given for a handle: a new object that the handle holds takes it over.
template <class T>
requires(std::is_base_of_v<zoq_managed_object, T> && !std::is_lvalue_reference_v<T> &&
         !zoq_script_class<T>) zoq_handle<T> zoq_handle_of(T&& object) {
    return zoq_handle<T>(zoq_new_object<T>(std::move(object)));
}

template <class T>
const void* zoq_handle_identity(const zoq_handle<T>& handle) {
    return handle.identity();
}
// A handle of a script function is that function: two handles of one function are the same.
template <class R, class... P>
const void* zoq_handle_identity(const zoq_handle<std::function<R(P...)>>& handle) {
    if (const std::function<R(P...)>* function = handle.get())
        if (R(*const* target)(P...) = function->template target<R (*)(P...)>())
            return reinterpret_cast<const void*>(*target);
    return handle.identity();
}

template <class T>
class weakref;
template <class V>
struct zoq_is_weak_reference : std::false_type {};
template <class T>
struct zoq_is_weak_reference<weakref<T>> : std::true_type {};

template <class L, class R>
bool zoq_identity_equal(const L& left, const R& right) {
    auto identity = [](const auto& value) -> const void* {
        using V = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>)
            return nullptr;
        else if constexpr (std::is_function_v<V>)
            return reinterpret_cast<const void*>(&value);
        else if constexpr (std::is_pointer_v<V> && std::is_function_v<std::remove_pointer_t<V>>)
            return reinterpret_cast<const void*>(value); // "@f": the function itself
        else if constexpr (zoq_is_handle<V>::value)
            return zoq_handle_identity(value);
        else if constexpr (zoq_is_owned<V>::value)
            return zoq_handle<typename V::value_type>(value.shared()).identity();
        else if constexpr (zoq_is_weak_reference<V>::value)
            return value.get().identity(); // the object it leads to, null once that is gone
        else if constexpr (std::is_polymorphic_v<V>)
            return dynamic_cast<const void*>(&value);
        else
            return &value;
    };
    return identity(left) == identity(right);
}

template <class T>
// Releases what a global holds, before static destruction: a held object or handle, or the
// elements of a container (whose objects may still run script destructors).
void zoq_release_global(T& global) noexcept {
    if constexpr (requires { global.reset(); })
        global.reset();
    else if constexpr (requires { global.delete_all(); })
        global.delete_all();
    else if constexpr (requires { global.resize(0u); } && !std::is_same_v<T, string>)
        global.resize(0u);
}

// The implicit copy of a script class copies in the class of the target object, which the source
// must be of or derive from: through base handles the two may differ from the handles' class. The
// target handle may be a temporary, as a conditional of a handle and an object gives.
template <class Target, class Source>
auto zoq_assign_through_handle(Target&& target, Source&& source) -> decltype(auto) {
    auto& object = zoq_deref(target);
    using Object = std::remove_cvref_t<decltype(object)>;
    // An opAssign that takes a handle is given the source handle itself.
    if constexpr (
        !requires { object = zoq_deref(source); } && requires { object = std::forward<Source>(source); }) {
        return (object = std::forward<Source>(source));
        // A weak reference gives the object to copy, a const one a const object.
    } else if constexpr (!requires { object = zoq_deref(source); } &&
                         zoq_is_weak_reference<std::remove_cvref_t<Source>>::value) {
        return zoq_assign_through_handle(target, source.get());
    } else if constexpr (zoq_script_class<Object> && !requires { typename Object::zoq_script_assignment; } &&
                         std::is_same_v<decltype(object = zoq_deref(source)), Object&>) {
        const auto& value = zoq_deref(source);
        if (!object.zoq_assign_value(value)) object = value;
        return (object);
    } else {
        return (object = zoq_deref(std::forward<Source>(source)));
    }
}

// A real converts to an integer as the processor's signed truncating conversion does, 32-bit for the
// types up to 32 bits (uint too) and 64-bit for the others: out-of-range values and NaN give its
// "integer indefinite" value, so uint(3e9) is 2147483648.
template <class T>
T zoq_real_to_integer(double value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value != 0;
    } else if constexpr (sizeof(T) <= 4) {
        const int32 wide = (value >= -2147483648.0 && value < 2147483648.0) ? static_cast<int32>(value) : INT32_MIN;
        return static_cast<T>(wide);
    } else {
        const int64 wide =
            (value >= -9223372036854775808.0 && value < 9223372036854775808.0) ? static_cast<int64>(value) : INT64_MIN;
        return static_cast<T>(wide);
    }
}

// Stores a value in a field (a real in an integer as the processor converts it) and gives the field.
template <class Field, class Value>
auto zoq_assign_field(Field& field, Value&& value) -> decltype(auto) {
    if constexpr (std::is_integral_v<Field> && std::is_floating_point_v<std::remove_cvref_t<Value>>)
        field = zoq_real_to_integer<Field>(value);
    else
        field = std::forward<Value>(value);
    return zoq_field_value(field);
}

// A class without a default value or a copy assignment keeps its object: the analysis lets no call
// give it one. A copy assignment from a mutable object only is given a variable.
template <class T>
void zoq_assign_default(T& value) {
    if constexpr (std::is_default_constructible_v<T> && std::is_assignable_v<T&, T>) {
        value = T{};
    } else if constexpr (std::is_default_constructible_v<T> && std::is_assignable_v<T&, T&>) {
        T fresh{};
        value = fresh;
    }
}

// A const output parameter is read-only in its function, not in the caller's storage it names: that
// starts from the default value too.
template <class T>
void zoq_reset_out(T& value) {
    using Stored = std::remove_const_t<T>;
    Stored& stored = const_cast<Stored&>(value);
    if constexpr (zoq_is_owned<Stored>::value)
        zoq_assign_default(stored.value());
    else
        zoq_assign_default(stored);
}

class zoq_parameter_release {
public:
    template <class... Parameters>
    explicit zoq_parameter_release(Parameters&...) {}
};

template <class T>
struct zoq_default_ref {
    T value{};
    operator T&() && { return value; }
    operator T&() & { return value; }
};

// The default of a reference parameter: a variable is passed itself, a value
// as a temporary that lives until the call's statement ends.
template <class T>
T& zoq_as_place(T& place) {
    return place;
}
template <class T>
T& zoq_as_place(std::type_identity_t<T>&& value) {
    return value;
}

// A property given to an output parameter: the parameter writes a variable of its own type, which the
// set accessor takes at the end of the statement, unless the statement raised.
template <class T, class Set>
class zoq_property_slot_of {
public:
    explicit zoq_property_slot_of(Set set) : set_(std::move(set)) {}
    zoq_property_slot_of(const zoq_property_slot_of&) = delete;
    zoq_property_slot_of& operator=(const zoq_property_slot_of&) = delete;
    ~zoq_property_slot_of() noexcept(false) {
        if (std::uncaught_exceptions() == raised_) set_(value_);
    }
    operator T&() { return value_; }

private:
    Set set_;
    T value_{};
    int raised_ = std::uncaught_exceptions();
};
template <class T, class Set>
zoq_property_slot_of<T, Set> zoq_property_slot(Set set) {
    return zoq_property_slot_of<T, Set>(std::move(set));
}
// A slot given for a number: a comparison with the number on the left takes it too.
template <class S>
inline constexpr bool zoq_output_slot = false;
template <class T, class Set>
inline constexpr bool zoq_output_slot<zoq_property_slot_of<T, Set>> = true;

// The property of an object, which lives to the end of the statement as the slot does.
template <class T, class O, class Set>
auto zoq_property_slot(O&& object, Set set) {
    return zoq_property_slot<T>([target = &object, set](T& value) { set(*target, value); });
}

// The copy a copy constructor with a non-const parameter works on, alive for its statement.
template <class T>
struct zoq_copied_argument {
    zoq_owner<T> object;
    operator T&() && { return *object; }
};
// A copy constructor with a non-const parameter is given a copy of the object a handle variable shows
// (made as an initialisation from it), of a const object or of a temporary handle's object (member by
// member).
template <class T>
auto zoq_copy_constructor_argument(T&& x) -> decltype(auto) {
    using V = std::remove_reference_t<decltype(zoq_deref(zoq_field_value(std::forward<T>(x))))>;
    using P = std::remove_const_t<V>;
    constexpr bool handle = zoq_is_handle<std::remove_cvref_t<T>>::value;
    if constexpr (!zoq_script_class<P> || (!std::is_const_v<V> && !handle)) {
        return zoq_field_value(std::forward<T>(x));
    } else if constexpr (handle && std::is_lvalue_reference_v<T>) {
        return zoq_copied_argument<P>{zoq_copy_object<P>(zoq_deref(x))};
    } else {
        zoq_copied_argument<P> copy{zoq_new_object<P>()};
        zoq_assign_members(*copy.object, zoq_deref(zoq_field_value(x)));
        return copy;
    }
}
template <class T>
auto zoq_const_copy_constructor_argument(const T& x) -> decltype(auto) {
    return zoq_field_value(x);
}
template <class T>
auto zoq_copy_reference_value(const T& x) {
    return std::remove_cvref_t<decltype(zoq_field_value(x))>(zoq_field_value(x));
}

template <class T, class V>
T zoq_assignment_initialize(V&& value) {
    if constexpr (std::is_default_constructible_v<T> && std::is_assignable_v<T&, V&&>) {
        T result{};
        result = std::forward<V>(value);
        return result;
    } else {
        return T(std::forward<V>(value));
    }
}

template <class T>
auto zoq_string_operand(T&& x) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_handle<D>::value) {
        if constexpr (requires { x->opImplConv(); })
            return string(x->opImplConv());
        else if constexpr (requires { x->opConv(); })
            return string(x->opConv());
        else
            return std::forward<T>(x);
    } else if constexpr (!std::is_same_v<D, string> && requires { x.opImplConv(); }) {
        return string(x.opImplConv());
    } else {
        return std::forward<T>(x);
    }
}

// The value type two branches share; a var beside any other value holds it.
template <class A, class B>
struct zoq_branch_type {
    using type = std::common_type_t<A, B>;
};
template <class A>
requires(!std::is_same_v<A, var>) struct zoq_branch_type<A, var> {
    using type = var;
};
template <class B>
struct zoq_branch_type<var, B> {
    using type = var;
};
// A handle beside an object of its class (or a derived one) shares that object; beside a
// temporary object it gives a copy of the object it names.
template <class Handle, class Object>
inline constexpr bool zoq_handle_beside_temporary_v =
    zoq_is_handle<std::decay_t<Handle>>::value && !std::is_reference_v<Object> &&
    std::is_base_of_v<zoq_managed_object, std::decay_t<Object>>;
template <class A, class B>
using zoq_conditional_result_t =
    typename std::conditional_t<zoq_handle_beside_temporary_v<A, B> || zoq_handle_beside_temporary_v<B, A>,
                                std::common_type<std::decay_t<A>, std::decay_t<B>>,
                                zoq_branch_type<std::decay_t<A>, std::decay_t<B>>>::type;
template <class H, class U>
requires(
    std::is_base_of_v<zoq_managed_object, U>&& zoq_pointer_converts<U, H>) struct zoq_branch_type<zoq_handle<H>, U> {
    using type = zoq_handle<H>;
};
template <class U, class H>
requires(
    std::is_base_of_v<zoq_managed_object, U>&& zoq_pointer_converts<U, H>) struct zoq_branch_type<U, zoq_handle<H>> {
    using type = zoq_handle<H>;
};
// An engine object (an array) made beside a variable of its type gives a copy.
template <class T, bool W>
requires(!zoq_script_class<T> && !std::is_same_v<T, var>) struct zoq_branch_type<T, zoq_owned_value<T, W>> {
    using type = zoq_owned_value<T>;
};
template <class T, bool W>
requires(!zoq_script_class<T> && !std::is_same_v<T, var>) struct zoq_branch_type<zoq_owned_value<T, W>, T> {
    using type = zoq_owned_value<T>;
};
// A handle beside a variable's object (an array) shares it.
template <class H, class U, bool W>
requires std::is_convertible_v<U*, H*>
struct zoq_branch_type<zoq_handle<H>, zoq_owned_value<U, W>> {
    using type = zoq_handle<H>;
};
template <class U, bool W, class H>
requires std::is_convertible_v<U*, H*>
struct zoq_branch_type<zoq_owned_value<U, W>, zoq_handle<H>> {
    using type = zoq_handle<H>;
};
// A handle of a derived class beside an object of its base gives a handle of the base, which shares
// the object.
template <class H, class U, bool W>
requires(!std::is_convertible_v<U*, H*> &&
         std::is_convertible_v<H*, U*>) struct zoq_branch_type<zoq_handle<H>, zoq_owned_value<U, W>> {
    using type = zoq_handle<U>;
};
template <class U, bool W, class H>
requires(!std::is_convertible_v<U*, H*> &&
         std::is_convertible_v<H*, U*>) struct zoq_branch_type<zoq_owned_value<U, W>, zoq_handle<H>> {
    using type = zoq_handle<U>;
};
template <class H, class U>
requires(std::is_base_of_v<zoq_managed_object, U> && !zoq_pointer_converts<U, H> &&
         zoq_pointer_converts<H, U>) struct zoq_branch_type<zoq_handle<H>, U> {
    using type = zoq_handle<U>;
};
template <class U, class H>
requires(std::is_base_of_v<zoq_managed_object, U> && !zoq_pointer_converts<U, H> &&
         zoq_pointer_converts<H, U>) struct zoq_branch_type<U, zoq_handle<H>> {
    using type = zoq_handle<U>;
};
// A weak reference beside a handle of its class gives the handle.
template <class H, class T>
requires std::is_same_v<std::remove_const_t<T>, std::remove_const_t<H>>
struct zoq_branch_type<zoq_handle<H>, weakref<T>> {
    using type = zoq_handle<H>;
};
template <class T, class H>
requires std::is_same_v<std::remove_const_t<T>, std::remove_const_t<H>>
struct zoq_branch_type<weakref<T>, zoq_handle<H>> {
    using type = zoq_handle<H>;
};

// Only the chosen branch runs. Branches of one type keep it (a reference stays assignable);
// otherwise both give their common value type (int& with int, a handle with null).
template <class Choice, class Then, class Else>
auto zoq_conditional(Choice&& choice, Then&& then_branch, Else&& else_branch) -> decltype(auto) {
    using ThenResult = decltype(then_branch());
    using ElseResult = decltype(else_branch());
    if constexpr (std::is_same_v<ThenResult, ElseResult>) {
        if (choice) return then_branch();
        return else_branch();
    } else if constexpr (std::is_lvalue_reference_v<ThenResult> && std::is_lvalue_reference_v<ElseResult> &&
                         std::is_same_v<decltype(zoq_field_value(then_branch())),
                                        decltype(zoq_field_value(else_branch()))>) {
        // Two variables of one object type, one of them in owned storage: the chosen object itself.
        if (choice) return zoq_field_value(then_branch());
        return zoq_field_value(else_branch());
    } else {
        using Result = zoq_conditional_result_t<ThenResult, ElseResult>;
        // A handle beside a number gives its object's conversion.
        const auto value = [](auto&& branch) -> Result {
            if constexpr (zoq_is_handle<std::decay_t<decltype(branch)>>::value && !zoq_is_handle<Result>::value &&
                          std::is_arithmetic_v<Result>)
                return Result(zoq_deref(branch));
            else
                return Result(std::forward<decltype(branch)>(branch));
        };
        if (choice) return value(then_branch());
        return value(else_branch());
    }
}

// The function a conditional chose to call: null, beside a function, is no function to call.
template <class F>
decltype(auto) zoq_bound_function(F&& function) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<F>>)
        if (!function) zoq_raise("Unbound function called");
    return std::forward<F>(function);
}
