// ZOQ SDK: managed objects and handles.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Managed objects, the cycle collector and handles

// A U* converts to a T*: the compiler's own test, which instantiates no library trait classes
// for each pair of types (handle conversions ask it for every class).
template <class U, class T>
concept zoq_pointer_converts = __is_convertible(U*, T*);

// The shared owner of the object behind a handle: a std::shared_ptr<void> whose stored pointer is
// the object as a T*. Its words, counts and control blocks are those of a std::shared_ptr<T>,
// without an instantiation of the standard owner for each type; the destructor is the erased
// owner's own, one for all types.
template <class T>
class zoq_owner : std::shared_ptr<void> {
    using erased_owner = std::shared_ptr<void>;

public:
    zoq_owner() = default;
    zoq_owner(std::nullptr_t) noexcept {}
    // Shares the ownership of owner, pointing at object.
    template <class U>
    zoq_owner(std::shared_ptr<U> owner, T* object) noexcept : erased_owner(std::move(owner), erase(object)) {}
    template <class U>
    requires zoq_pointer_converts<U, T> zoq_owner(std::shared_ptr<U> object) noexcept
        : erased_owner(std::move(object), erase(object.get())) {}
    template <class U>
    requires zoq_pointer_converts<U, T> zoq_owner(const zoq_owner<U>& other) noexcept
        : erased_owner(other.erased(), erase(other.get())) {}
    template <class U>
    requires zoq_pointer_converts<U, T> zoq_owner(zoq_owner<U>&& other) noexcept
        : erased_owner(static_cast<erased_owner&&>(other), erase(other.get())) {}

    T* get() const noexcept { return static_cast<T*>(erased_owner::get()); }
    T& operator*() const noexcept { return *get(); }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    long use_count() const noexcept { return erased_owner::use_count(); }
    void swap(zoq_owner& other) noexcept { erased_owner::swap(other); }
    void reset() noexcept { erased_owner::reset(); }
    const std::shared_ptr<void>& erased() const noexcept { return *this; }

private:
    template <class>
    friend class zoq_owner;
    static void* erase(T* object) noexcept { return const_cast<std::remove_cv_t<T>*>(object); }
};

template <class T>
class zoq_ref_box;

// The owner's object as a T, under the same ownership; empty when the object is not a T. A T that
// is no managed object comes out of the box that a "ref" handle keeps it in.
template <class T, class U>
zoq_owner<T> zoq_owner_cast(const zoq_owner<U>& owner) {
    if constexpr (std::is_base_of_v<zoq_managed_object, U> && !std::is_base_of_v<zoq_managed_object, T>) {
        const auto* box = dynamic_cast<const zoq_ref_box<std::remove_cv_t<T>>*>(owner.get());
        return box ? zoq_owner<T>(box->held()) : nullptr;
    } else {
        if (T* object = dynamic_cast<T*>(owner.get())) return zoq_owner<T>(owner.erased(), object);
        return nullptr;
    }
}

// A weak reference to an owner's object: locked, it gives the owner, or an empty one once the
// object is gone.
template <class T>
class zoq_weak_owner {
public:
    zoq_weak_owner() = default;
    zoq_weak_owner(const zoq_owner<T>& owner) : owner_(owner.erased()) {}
    zoq_owner<T> lock() const {
        std::shared_ptr<void> owner = owner_.lock();
        T* object = static_cast<T*>(owner.get());
        return zoq_owner<T>(std::move(owner), object);
    }

private:
    std::weak_ptr<void> owner_;
};

namespace ZOQ_GC {

class collector;
inline collector& instance();

class collector {
public:
    void track(const std::shared_ptr<zoq_managed_object>& object) {
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.push_back(object);
    }
    bool due() {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.size() >= next_collection_;
    }
    // Frees every group of collected objects that only references from inside the group keep
    // alive. Returns the number of objects freed.
    std::size_t collect();
    // A collection when one is due, out of line: run after each collected object is made.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used, gnu::noinline]] static void run_due() {
        if (instance().due()) instance().collect();
    }
#else
    static void run_due();
#endif
    std::size_t tracked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.size();
    }
    // Ends a shared owner with one call in place of the inline count changes: the owner is
    // left empty, and only the count it held reaches the call.
    template <class T>
    [[gnu::always_inline]] static void release(zoq_owner<T>& owner) noexcept {
        void* words[2];
        static_assert(sizeof owner == sizeof words && sizeof owner == sizeof(std::shared_ptr<void>));
        std::memcpy(words, static_cast<void*>(&owner), sizeof words);
        ::new (static_cast<void*>(&owner)) zoq_owner<T>();
        if (words[1]) release(words[1]);
    }
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used, gnu::noinline]] static void release(void* count) noexcept {
        void* words[2] = {nullptr, count};
        std::shared_ptr<void> owner;
        std::memcpy(static_cast<void*>(&owner), words, sizeof words);
    }
#else
    static void release(void* count) noexcept;
#endif

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<zoq_managed_object>> objects_;
    std::size_t next_collection_ = 1024;
    bool collecting_ = false;
};

inline collector& instance() {
    static collector* shared = new collector();
    return *shared;
}

struct shutdown_collection {
    shutdown_collection() { instance(); }
    ~shutdown_collection() { instance().collect(); }
};

} // namespace ZOQ_GC

class zoq_managed_object {
public:
    bool zoq_source_finalized = false;
    std::weak_ptr<zoq_managed_object> zoq_self;
    zoq_managed_object() = default;
    zoq_managed_object(const zoq_managed_object&) {}
    zoq_managed_object& operator=(const zoq_managed_object&) { return *this; }
    virtual ~zoq_managed_object() = default;
    virtual void zoq_gc_references(zoq_gc_visitor&) {}
    virtual void zoq_gc_finalize() {}
    virtual int zoq_engine_event(int, const void*, const char**) { return -1; }
    // A value assignment from source in the class of this object (script classes): false where
    // that class has no copy of its own.
    virtual bool zoq_assign_value(const zoq_managed_object&) { return false; }
    // Whether the class has a script destructor (generated classes that have one say so).
    virtual bool zoq_has_destructor() const { return false; }
    // The shared owner of a new managed object, one for every class (no static_pointer_cast or
    // owner type of its own; defined in the SDK object where there is one): an object of a
    // collected class joins the collector.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] static std::shared_ptr<zoq_managed_object> zoq_adopt(zoq_managed_object* object, bool collected) {
        std::shared_ptr<zoq_managed_object> owner(object, collected ? &zoq_release<true> : &zoq_release<false>);
        object->zoq_self = owner;
        if (collected) ZOQ_GC::instance().track(owner);
        return owner;
    }
    // The end of the last owner. The script destructor runs first, under a new owner: a handle
    // that it stores keeps the object, which is freed only once that owner ends too.
    template <bool Collected>
    [[gnu::used]] static void zoq_release(zoq_managed_object* object) noexcept {
        if (object->zoq_source_finalized || !object->zoq_has_destructor()) {
            delete object;
            return;
        }
        std::shared_ptr<zoq_managed_object> revived(object, &zoq_release<Collected>);
        object->zoq_self = revived;
        object->zoq_gc_finalize();
        if (Collected && revived.use_count() > 1) ZOQ_GC::instance().track(revived);
    }
#else
    static std::shared_ptr<zoq_managed_object> zoq_adopt(zoq_managed_object* object, bool collected);
#endif
    zoq_owner<zoq_managed_object> zoq_shared_self() const {
        std::shared_ptr<zoq_managed_object> self = zoq_self.lock();
        if (!self) zoq_raise("Null pointer access");
        return self;
    }
};

// An object compared with null is compared as a handle, which an object value never is (only null
// itself, not a literal 0, takes this).
template <class Null>
    requires std::is_null_pointer_v<Null>
bool operator==(const zoq_managed_object&, Null) {
    return false;
}

// What a "ref" handle holds for an object that is no managed object (an array, a grid): the
// object's owner, shared; the handle's identity is that object's.
class zoq_ref_box_base : public zoq_managed_object {
public:
    virtual const void* held_identity() const = 0;
};
template <class T>
class zoq_ref_box final : public zoq_ref_box_base {
public:
    explicit zoq_ref_box(zoq_owner<T> held) : held_(std::move(held)) {}
    const zoq_owner<T>& held() const { return held_; }
    const void* held_identity() const override { return held_.get(); }

private:
    zoq_owner<T> held_;
};

// The collector walks the handles an object holds. A visitor sees each handle that refers to a
// managed object, with a way to clear it.
class zoq_gc_visitor {
public:
    virtual ~zoq_gc_visitor() = default;
    virtual void handle(zoq_managed_object* target, long owners, void* slot, void (*clear)(void*)) = 0;
    // The clear of a handle field of type T.
    template <class T>
    static void reset(void* slot) {
        static_cast<T*>(slot)->reset();
    }
};

template <class T>
struct zoq_script_class_storage : std::false_type {};

template <class T>
struct zoq_class_name {
    static constexpr const char* value = nullptr;
};

template <class T>
concept zoq_script_class = requires {
    typename T::__zoq_script_type;
};

template <class T>
constexpr bool zoq_collected() {
    if constexpr (requires { T::zoq_script_gc; })
        return T::zoq_script_gc;
    else
        return false;
}

template <class T>
struct zoq_is_array : std::false_type {};
template <class T>
struct zoq_is_array<zoq_array<T>> : std::true_type {};
// Arrays and dictionaries: a temporary value or a list literal given for a handle makes a new object.
template <class T>
struct zoq_is_container : zoq_is_array<T> {};
template <class T>
struct zoq_is_handle : std::false_type {};
template <class T>
struct zoq_is_handle<zoq_handle<T>> : std::true_type {};

template <class T>
struct zoq_is_funcdef : std::false_type {};
template <class S>
struct zoq_is_funcdef<std::function<S>> : std::true_type {};
// A reference to a function of a funcdef's type: one of the functions of a name, chosen by its parameters.
template <class F>
struct zoq_overload_of;
template <class R, class... P>
struct zoq_overload_of<std::function<R(P...)>> {
    using type = R (&)(P...);
};

template <class T, class... Args>
zoq_owner<T> zoq_new_object(Args&&... args);

// The owner of an array made as an object, so that a reference to the array gives a handle that
// shares it. A copy, or an array moved into another, is an object of its own: it starts unlinked.
class zoq_owner_link {
public:
    zoq_owner_link() = default;
    zoq_owner_link(const zoq_owner_link&) noexcept {}
    zoq_owner_link& operator=(const zoq_owner_link&) noexcept { return *this; }
    void link(const std::shared_ptr<void>& owner) noexcept { owner_ = owner; }
    std::shared_ptr<void> lock() const noexcept { return owner_.lock(); }

private:
    std::weak_ptr<void> owner_;
};

template <class T>
class zoq_handle {
public:
    using element_type = T;
    zoq_handle() = default;
    zoq_handle(std::nullptr_t) {}
    zoq_handle(const zoq_handle&) = default;
    zoq_handle(zoq_handle&&) noexcept = default;
    zoq_handle& operator=(const zoq_handle& other) {
        zoq_handle copy(other);
        return *this = std::move(copy);
    }
    // The object held before goes with the moved value, through the out-of-line release.
    zoq_handle& operator=(zoq_handle&& other) noexcept {
        zoq_handle moved(std::move(other));
        object_.swap(moved.object_);
        return *this;
    }
    zoq_handle(zoq_owner<T> object) : object_(std::move(object)) {}
    // An object that native code hands in under a standard owner.
    template <class U>
    requires zoq_pointer_converts<U, T> zoq_handle(std::shared_ptr<U> object) : object_(std::move(object)) {}
    // A container value that ends here (a temporary, a returned local) moves into a new object.
    zoq_handle(T&& value) requires zoq_is_container<T>::value : object_(zoq_new_object<T>(std::move(value))) {}
    // So does one for a const handle.
    zoq_handle(std::remove_const_t<T>&& value)
    requires(std::is_const_v<T> && zoq_is_container<std::remove_const_t<T>>::value)
        : zoq_handle(zoq_handle<std::remove_const_t<T>>(std::move(value))) {}
    // A const one (a returned const value) is copied into a new object.
    zoq_handle(const std::remove_const_t<T>&& value)
    requires(std::is_const_v<T> && zoq_is_container<std::remove_const_t<T>>::value)
        : zoq_handle(zoq_handle<std::remove_const_t<T>>(std::remove_const_t<T>(value))) {}
    // So do a var, an any and an engine object that a row returns by value (with its runtime state).
    template <class U>
    requires(std::is_same_v<U, T> && (std::is_same_v<U, var> || std::is_same_v<U, any> ||
                                      std::is_base_of_v<zoq_engine_object, U>))
    zoq_handle(U&& value) : object_(zoq_new_object<T>(std::move(value))) {}
    // A list literal given for a handle of a container makes a new one.
    template <class... E>
    requires zoq_is_container<T>::value zoq_handle(zoq_var_list<E...>&& list)
        : object_(zoq_new_object<T>(std::move(list))) {}
    // So does one for a const handle.
    template <class... E>
    zoq_handle(zoq_var_list<E...>&& list)
    requires(std::is_const_v<T> && zoq_is_container<std::remove_const_t<T>>::value)
        : zoq_handle(zoq_handle<std::remove_const_t<T>>(std::move(list))) {}
    // A funcdef handle takes any callable: a function, a lambda, a delegate or a funcdef value;
    // a null function pointer (a conditional's null beside a function) leaves it null.
    // The function object is built first and moved in: one form of make_shared for each funcdef.
    template <class F>
    requires(zoq_is_funcdef<std::remove_cv_t<T>>::value && !zoq_is_handle<std::remove_cvref_t<F>>::value &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             !std::is_same_v<std::remove_cvref_t<F>, zoq_owner<T>> &&
             std::is_constructible_v<std::remove_cv_t<T>, F&&>)
    zoq_handle(F&& callable) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<F>>)
            if (!callable) return;
        object_ = std::make_shared<std::remove_cv_t<T>>(std::remove_cv_t<T>(std::forward<F>(callable)));
    }
    // A handle taken of a script object (this, or an object behind another handle) shares its owner.
    template <class U>
    requires(std::is_base_of_v<zoq_managed_object, U> && zoq_pointer_converts<U, T>) zoq_handle(U& object)
        : object_(zoq_owner_cast<U>(object.zoq_shared_self())) {}
    template <class U>
    requires(zoq_pointer_converts<U, T> && !std::is_same_v<U, T>) zoq_handle(const zoq_handle<U>& other)
        : object_(other.shared()) {}
    // A "ref" handle holds a const object as its object: a ref keeps no constness.
    template <class U>
    requires(std::is_same_v<T, zoq_managed_object> && std::is_const_v<U> && std::is_base_of_v<zoq_managed_object, U>)
    zoq_handle(const zoq_handle<U>& other)
        : object_(other.shared().erased(), const_cast<std::remove_const_t<U>*>(other.shared().get())) {}
    // A "ref" handle of an array or a grid holds it in a box.
    template <class U>
    requires(std::is_same_v<T, zoq_managed_object> && zoq_is_container<std::remove_cv_t<U>>::value &&
             !std::is_base_of_v<zoq_managed_object, U>)
    zoq_handle(const zoq_handle<U>& other) {
        if (other) {
            // A const container is boxed as its object: the box itself never writes it.
            using V = std::remove_cv_t<U>;
            const auto held = other.shared();
            auto* box = new zoq_ref_box<V>(zoq_owner<V>(held.erased(), const_cast<V*>(held.get())));
            object_ = zoq_owner<T>(zoq_managed_object::zoq_adopt(box, false));
        }
    }
    template <class U, bool W>
    requires(std::is_same_v<T, zoq_managed_object> && zoq_is_container<U>::value &&
             !std::is_base_of_v<zoq_managed_object, U>)
    zoq_handle(const zoq_owned_value<U, W>& owned) : zoq_handle(zoq_handle<U>(owned.shared())) {}
    // An object held by value hands out a handle to itself.
    template <class U, bool W>
    requires zoq_pointer_converts<U, T> zoq_handle(const zoq_owned_value<U, W>& owned) : object_(owned.shared()) {}
    zoq_handle& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    // A class with an opAssign of other types takes such values into the referenced object; an object
    // that a handle can share (held by value, or a script object) rebinds the handle.
    template <class V>
    requires(requires { typename T::zoq_script_assignment; } && !zoq_is_handle<std::remove_cvref_t<V>>::value &&
             !std::is_same_v<std::remove_cvref_t<V>, zoq_owner<T>> && !zoq_is_owned<std::remove_cvref_t<V>>::value &&
             !std::is_base_of_v<zoq_managed_object, std::remove_cvref_t<V>>)
    zoq_handle& operator=(const V& value) {
        *checked() = value;
        return *this;
    }
    // A class with an implicit conversion converts through the object, to exactly that type.
    template <class U>
    requires(requires { typename T::zoq_script_conversion_type; } &&
             std::is_same_v<U, typename T::zoq_script_conversion_type>)
    operator U() const {
        return static_cast<U>(*checked());
    }
    // Conversions that the SDK declares as zoq_handle_conversion(const T&, std::type_identity<U>);
    // null gives U's default.
    template <class U>
    requires(requires(const T& object) {
        { zoq_handle_conversion(object, std::type_identity<U>{}) } -> std::same_as<U>;
    }) operator U() const {
        return object_ ? zoq_handle_conversion(*object_, std::type_identity<U>{}) : U();
    }

    // Where a value of its script class is wanted: the object, and a null handle raises.
    operator T&() const requires zoq_script_class<T> { return *checked(); }

    T* get() const { return object_.get(); }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const { return static_cast<bool>(object_); }
    const zoq_owner<T>& shared() const { return object_; }
    void reset() { ZOQ_GC::collector::release(object_); }
    // Made empty again after the call, so that the owner's own destructor is known to do nothing.
    ~zoq_handle() {
        ZOQ_GC::collector::release(object_);
        ::new (static_cast<void*>(&object_)) zoq_owner<T>();
    }

    // A null funcdef handle holds no function to call; another null handle, no object with opCall.
    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        if constexpr (zoq_is_funcdef<std::remove_cv_t<T>>::value)
            if (!object_) zoq_raise("Unbound function called");
        return (*checked())(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const zoq_handle<U>& other) const {
        return identity() == other.identity();
    }
    bool operator==(std::nullptr_t) const { return !object_; }
    const void* identity() const {
        if constexpr (std::is_same_v<T, zoq_managed_object>) {
            const auto* box = dynamic_cast<const zoq_ref_box_base*>(object_.get());
            return box ? box->held_identity() : dynamic_cast<const void*>(object_.get());
        } else if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void*>(object_.get());
        else
            return object_.get();
    }

private:
    template <class U, class... Args>
    friend zoq_handle<U> zoq_make_handle(Args&&... args);
    zoq_owner<T> object_;
    T* checked() const {
        if (!object_) zoq_raise("Null pointer access");
        return object_.get();
    }
};

// Allocates a script object in two phases into the empty `owner`: the storage under a shared owner,
// then the script constructor. A failed constructor leaves the object to `owner`, whose end
// releases it and runs its destructor chain. The object is made in place, so that a new handle
// is made without a moved owner of its own to end.
template <class T, class... Args>
void zoq_new_script_object(zoq_owner<T>& owner, Args&&... args) {
    T* created = new T(typename T::__zoq_base_construct_tag{});
    ::new (static_cast<void*>(&owner))
        zoq_owner<T>(zoq_managed_object::zoq_adopt(created, zoq_collected<T>()), created);
    if constexpr (requires { T::__zoq_stack_construct(std::forward<Args>(args)...); }) {
        using profiles = decltype(T::__zoq_stack_construct(std::forward<Args>(args)...));
        const ZOQ_NativeExecution::factory_frame factory(*profiles::factory);
        created->__zoq_construct(std::forward<Args>(args)...);
    } else {
        created->__zoq_construct(std::forward<Args>(args)...);
    }
    if constexpr (zoq_collected<T>()) {
        ZOQ_GC::collector::run_due();
    }
}

template <class T, class... Args>
zoq_owner<T> zoq_new_object(Args&&... args) {
    if constexpr (std::is_const_v<T>) {
        // A const object is made as a mutable one: its constructor writes it.
        return zoq_new_object<std::remove_const_t<T>>(std::forward<Args>(args)...);
    } else if constexpr (zoq_script_class<T>) {
        zoq_owner<T> object;
        zoq_new_script_object(object, std::forward<Args>(args)...);
        return object;
    } else if constexpr (std::is_base_of_v<zoq_managed_object, T>) {
        T* created;
        if constexpr (std::is_constructible_v<T, Args&&...>)
            created = new T(std::forward<Args>(args)...);
        else
            created = new T{std::forward<Args>(args)...};
        return zoq_owner<T>(zoq_managed_object::zoq_adopt(created, false), created);
    } else {
        // Initialised by the allocation: no cleanup hands the caller's storage to the owner's
        // out-of-line destructor, so a local that receives the object can stay in registers.
        // A value that moves is built first and moved in: one form of make_shared for each type,
        // whatever the arguments (a var takes a value of any type).
        zoq_owner<T> object = [&] {
            if constexpr (std::is_constructible_v<T, Args&&...> && std::is_move_constructible_v<T>)
                return zoq_owner<T>(std::make_shared<T>(T(std::forward<Args>(args)...)));
            else if constexpr (std::is_constructible_v<T, Args&&...>)
                return zoq_owner<T>(std::make_shared<T>(std::forward<Args>(args)...));
            else
                return zoq_owner<T>(std::shared_ptr<T>(new T{std::forward<Args>(args)...}));
        }();
        if constexpr (zoq_is_array<T>::value) object->zoq_link().link(object.erased());
        return object;
    }
}

// A handle to an array given by reference: it shares the array when the array is an object (a
// variable, a field, an element or a handle's); a temporary array is copied into a new one.
template <class T>
requires zoq_is_array<std::remove_const_t<T>>::value
zoq_handle<T> zoq_shared_array(T& array) {
    if (std::shared_ptr<void> owner = array.zoq_link().lock())
        return zoq_handle<T>(zoq_owner<T>(std::move(owner), &array));
    return zoq_handle<T>(zoq_owner<T>(zoq_new_object<std::remove_const_t<T>>(array)));
}

template <class T>
struct zoq_is_function : std::false_type {};
template <class R, class... P>
struct zoq_is_function<std::function<R(P...)>> : std::true_type {};

template <class T, class... Args>
zoq_handle<T> zoq_make_handle(Args&&... args) {
    if constexpr (zoq_script_class<T> && !std::is_const_v<T>) {
        zoq_handle<T> handle;
        zoq_new_script_object(handle.object_, std::forward<Args>(args)...);
        return handle;
    } else {
        return zoq_handle<T>(zoq_new_object<T>(std::forward<Args>(args)...));
    }
}

// A script object that a call returns by value, where it is used as an object: the call builds it
// in storage under a shared owner, so that it stays that one object (no copy, one destructor run)
// and "this" in its methods is a handle.
template <class Call>
auto zoq_held_value(Call&& call) {
    using T = std::remove_cv_t<decltype(call())>;
    static_assert(zoq_script_class<T>, "a held value is a script object returned by value");
    T* created = new T(call());
    zoq_handle<T> held(zoq_owner<T>(zoq_managed_object::zoq_adopt(created, zoq_collected<T>()), created));
    if constexpr (zoq_collected<T>()) {
        ZOQ_GC::collector::run_due();
    }
    return held;
}

// A script class whose copies are default objects assigned the source (not a base's).
template <class T>
concept zoq_copied_by_assignment = std::is_same_v<typename T::__zoq_copied_by_assignment, T>;

// A copy assignment; a class that declares opAssign for other types only is copied member by member.
template <class T>
void zoq_assign_members(T& target, const T& source) {
    if constexpr (std::is_copy_assignable_v<T>)
        target = source;
    else
        target.__zoq_assign_members(source);
}

// The script's assignment of an object of its class: the copy assignment; an opAssign taking a
// mutable reference is given the source itself.
template <class T>
void zoq_script_assign(T& target, const T& source) {
    if constexpr (!std::is_copy_assignable_v<T> && requires(T& from) { target = from; })
        target = const_cast<T&>(source);
    else
        zoq_assign_members(target, source);
}

// Copies an object for value semantics: script classes through their copy constructor or default
// construction and assignment, everything else through its copy constructor.
template <class T>
zoq_owner<T> zoq_copy_object(const T& source) {
    if constexpr (std::is_const_v<T>) {
        return zoq_copy_object<std::remove_const_t<T>>(source);
    } else if constexpr (zoq_script_class<T> && !zoq_copied_by_assignment<T> &&
                         requires(T & target) { target.__zoq_construct(source); }) {
        return zoq_new_object<T>(source);
    } else if constexpr (zoq_script_class<T> && !zoq_copied_by_assignment<T> && std::is_default_constructible_v<T> &&
                         requires(T & target, T & copy) { target.__zoq_construct(copy); }) {
        // A copy constructor that takes a non-const reference is given a copy of the const source.
        zoq_owner<T> given = zoq_new_object<T>();
        zoq_assign_members(*given, source);
        return zoq_new_object<T>(*given);
    } else if constexpr (zoq_script_class<T>) {
        zoq_owner<T> copy = zoq_new_object<T>();
        zoq_assign_members(*copy, source);
        return copy;
    } else {
        return zoq_new_object<T>(source);
    }
}
