// ZOQ SDK: generated classes and cycle collection.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Helpers of generated classes

// Calls the object's event method for the kind: -1 without one, 0 handled, 1 propagation stops.
// With args null it only asks whether the method exists.
template <class Object>
int zoq_engine_event_dispatch(Object& object, int kind, const void* args, const char** type) {
    if (type) *type = zoq_class_name<std::remove_cv_t<Object>>::value;
    return object.zoq_engine_event(kind, args, type);
}

// Script methods ignore C++ constness: opEquals need not be const.
template <class Self, class Other>
bool zoq_compare_equal_value(const Self& self, Other&& other) {
    using O = std::remove_cvref_t<Other>;
    Self& target = const_cast<Self&>(self);
    if constexpr (std::is_null_pointer_v<O>) // as a handle, which an object value never is
        return false;
    else if constexpr (zoq_is_handle<O>::value && !requires { target.opEquals(other); }) // a handle parameter takes null
        return target.opEquals(zoq_deref(other));
    else
        return target.opEquals(std::forward<Other>(other));
}

// obj[index] of a class with get_opIndex and set_opIndex accessors.
template <class Object, class Index>
class zoq_indexed_property {
public:
    zoq_indexed_property(Object& object, Index index) : object_(object), index_(std::move(index)) {}
    operator decltype(std::declval<Object&>().get_opIndex(std::declval<Index>()))() const {
        return object_.get_opIndex(index_);
    }
    template <class V>
    zoq_indexed_property& operator=(V&& value) {
        object_.set_opIndex(index_, std::forward<V>(value));
        return *this;
    }

private:
    Object& object_;
    Index index_;
};

// The copy of a script object in its own class: the source must be of that class or derive from it.
template <class Self>
bool zoq_assign_dynamic(Self& self, const zoq_managed_object& source) {
    const auto* value = dynamic_cast<const Self*>(&source);
    if (!value) zoq_raise("Mismatching types in value assignment");
    // An expression test: the library trait instantiates a chain of helper classes for each class.
    if constexpr (requires(Self& target, const Self& value) { target = value; }) {
        if (value != &self) self = *value;
        return true;
    } else {
        return false;
    }
}

// A value that a reference parameter takes: the temporary, which lives to the end of the full
// expression, as a variable.
template <class T>
T& zoq_reference_slot(T&& x) {
    return x;
}

// The object of a const method that the script chose beside non-const overloads of its name, seen
// const: C++ then reaches only the const overloads.
template <class T>
decltype(auto) zoq_const_receiver(T&& x) {
    decltype(auto) object = zoq_deref(std::forward<T>(x));
    if constexpr (std::is_reference_v<decltype(object)>)
        return std::as_const(object);
    else
        return static_cast<const decltype(object)>(std::move(object));
}

// A(x) of an object of a class derived from A, or of a handle of one (a null one raises): that object
// seen as an A.
template <class Base, class T>
Base& zoq_base_view(T&& x) {
    return zoq_deref(x);
}

template <class T>
decltype(auto) zoq_primitive_argument(T&& x) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, var>)
        return static_cast<double>(x);
    else
        return std::forward<T>(x);
}

// A new "ref" handle to the object that value denotes.
template <class V>
zoq_handle<ref> zoq_ref_initialize(V&& value) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_same_v<D, std::nullptr_t>)
        return zoq_handle<ref>();
    else if constexpr (zoq_is_container<D>::value && !std::is_lvalue_reference_v<V>)
        return zoq_handle<ref>(zoq_handle<D>(std::move(value))); // a temporary moves into a new object
    else
        return zoq_handle<ref>(zoq_handle_of(value));
}

// ---------------------------------------------------------------------------------------------
// Cycle collection

template <class T>
void zoq_gc_trace(zoq_gc_visitor& visitor, T& field) {
    if constexpr (zoq_is_handle<T>::value || zoq_is_owned<T>::value) {
        using E = std::remove_cv_t<typename T::element_type>;
        E* target = const_cast<E*>(field.shared().get());
        if constexpr (std::is_base_of_v<zoq_managed_object, E>) {
            if (target)
                visitor.handle(target, field.shared().use_count(), &field, &zoq_gc_visitor::reset<T>);
        } else if constexpr (requires {
                                 target->length();
                                 target->element(0);
                             }) {
            // An array held only by this field belongs to the object: its handles count as the
            // object's own. A shared array's handles stay outside references.
            if (target && field.shared().use_count() == 1) zoq_gc_trace(visitor, *target);
        }
    } else if constexpr (requires {
                             field.length();
                             field.element(0);
                         }) {
        for (uint i = 0; i < field.length(); i++) zoq_gc_trace(visitor, field.element(i));
    }
}

template <class Base, class Self>
void zoq_gc_trace_base(Self* self, zoq_gc_visitor& visitor) {
    if constexpr (std::is_base_of_v<zoq_managed_object, Base> && !std::is_same_v<Base, zoq_managed_object>)
        self->Base::zoq_gc_references(visitor);
}

namespace ZOQ_GC {

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline std::size_t collector::collect [[gnu::used]] () {
    std::vector<std::shared_ptr<zoq_managed_object>> live;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (collecting_) return 0;
        collecting_ = true;
        std::vector<std::weak_ptr<zoq_managed_object>> kept;
        for (auto& weak : objects_) {
            if (auto object = weak.lock()) {
                live.push_back(std::move(object));
                kept.push_back(weak);
            }
        }
        objects_ = std::move(kept);
    }
    // Trial deletion: count the references each object gets from other tracked objects. An object
    // with more owners than that (the "live" list holds one of them) is reachable from outside,
    // and so is everything it references.
    std::map<zoq_managed_object*, long> inside;
    for (auto& object : live) inside[object.get()] = 0;
    struct counting : zoq_gc_visitor {
        std::map<zoq_managed_object*, long>& inside;
        explicit counting(std::map<zoq_managed_object*, long>& i) : inside(i) {}
        void handle(zoq_managed_object* target, long, void*, void (*)(void*)) override {
            auto found = inside.find(target);
            if (found != inside.end()) found->second++;
        }
    } counter(inside);
    for (auto& object : live) object->zoq_gc_references(counter);
    std::vector<zoq_managed_object*> reachable;
    std::map<zoq_managed_object*, bool> marked;
    for (auto& object : live) {
        // owners: the references held elsewhere, the references from tracked objects and "live".
        if (object.use_count() - 1 > inside[object.get()]) reachable.push_back(object.get());
    }
    struct marking : zoq_gc_visitor {
        std::map<zoq_managed_object*, long>& inside;
        std::vector<zoq_managed_object*>& pending;
        marking(std::map<zoq_managed_object*, long>& i, std::vector<zoq_managed_object*>& p) : inside(i), pending(p) {}
        void handle(zoq_managed_object* target, long, void*, void (*)(void*)) override {
            if (inside.count(target)) pending.push_back(target);
        }
    } marker(inside, reachable);
    while (!reachable.empty()) {
        zoq_managed_object* object = reachable.back();
        reachable.pop_back();
        if (marked[object]) continue;
        marked[object] = true;
        object->zoq_gc_references(marker);
    }
    struct breaking : zoq_gc_visitor {
        void handle(zoq_managed_object*, long, void* slot, void (*clear)(void*)) override { clear(slot); }
    } breaker;
    std::vector<std::shared_ptr<zoq_managed_object>> garbage;
    for (auto& object : live)
        if (!marked[object.get()]) garbage.push_back(object);
    live.clear();
    for (auto& object : garbage) object->zoq_gc_finalize();
    for (auto& object : garbage) object->zoq_gc_references(breaker);
    const std::size_t freed = garbage.size();
    garbage.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    collecting_ = false;
    next_collection_ = std::max<std::size_t>(1024, objects_.size() * 2);
    return freed;
}
#endif

} // namespace ZOQ_GC

inline void garbage_collect(bool = true) { ZOQ_GC::instance().collect(); }
