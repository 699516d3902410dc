// ZOQ SDK: arrays and list literals.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Arrays and list literals

struct zoq_list_items {};
struct zoq_list_default {};

// A run of a long list's items, spliced in where it stands: a long list literal nests its items
// in runs, so that no type grows with the length of the list.
template <class L>
struct zoq_list_run {
    L items;
};
template <class L>
zoq_list_run(L) -> zoq_list_run<L>;
template <class T>
struct zoq_is_list_run : std::false_type {};
template <class L>
struct zoq_is_list_run<zoq_list_run<L>> : std::true_type {};

// The items of a list literal as a chain of members, less to compile than a tuple: visit(f)
// calls f with every item, in order; size is their number.
template <class... E>
struct zoq_var_list {
    static constexpr std::size_t size = 0;
    zoq_var_list() = default;
    explicit zoq_var_list(zoq_list_items) {}
    template <class F>
    void visit(F&&) const {}
};
template <class T, class... E>
struct zoq_var_list<T, E...> {
    T first;
    zoq_var_list<E...> rest;
    static constexpr std::size_t size = [] {
        if constexpr (zoq_is_list_run<T>::value)
            return decltype(T::items)::size + zoq_var_list<E...>::size;
        else
            return 1 + zoq_var_list<E...>::size;
    }();
    // The items are taken by value, in order, so that a later item changes no earlier one; each
    // then moves once, to its member.
    zoq_var_list(zoq_list_items, T head, E... items) : zoq_var_list(std::move(head), std::move(items)...) {}
    zoq_var_list(T&& head, E&&... items) : first(std::move(head)), rest(std::move(items)...) {}
    template <class F>
    void visit(F&& f) {
        if constexpr (zoq_is_list_run<T>::value)
            first.items.visit(f);
        else
            f(first);
        rest.visit(f);
    }
};
template <class... E>
zoq_var_list(zoq_list_items, E...) -> zoq_var_list<E...>;

// An element of a list of handles: a value in owned storage or a script object is shared, not
// copied, by the handle the array keeps.
template <class T>
auto zoq_list_element(T&& x) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_owned<D>::value)
        return zoq_handle<typename D::value_type>(x.shared());
    else if constexpr (std::is_base_of_v<zoq_managed_object, D> && std::is_lvalue_reference_v<T>)
        return zoq_handle_of(x);
    else
        return std::forward<T>(x);
}
// An element of a list of class values is a copy, also of an object built behind a handle; a
// script object's copy is made as a copy of the script (its copy constructor, else default
// construction and assignment) and kept behind a handle, which the array takes over.
template <class T>
auto zoq_list_copy(const T& x) {
    using D = std::remove_cvref_t<decltype(zoq_deref(zoq_field_value(x)))>;
    if constexpr (zoq_script_class<D>)
        return zoq_handle<D>(zoq_copy_object<D>(zoq_deref(zoq_field_value(x))));
    else
        return D(zoq_deref(zoq_field_value(x)));
}

// Converts one list element to the element type of the array it fills; one of that type is passed on.
template <class T, class E>
auto zoq_list_convert(E&& element) -> decltype(auto) {
    using D = std::remove_cvref_t<E>;
    if constexpr (std::is_same_v<D, T>)
        return std::forward<E>(element);
    else if constexpr (std::is_same_v<D, zoq_list_default>)
        return T{};
    else if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<D>)
        return static_cast<T>(element);
    else if constexpr (zoq_is_owned<D>::value && !zoq_is_owned<T>::value)
        return T(element.value());
    else if constexpr (zoq_is_handle<T>::value && !std::is_constructible_v<T, E&&>)
        // A handle element from a value that constructs the object: the array keeps the new object.
        return zoq_make_handle<typename T::element_type>(std::forward<E>(element));
    else
        return T(std::forward<E>(element));
}

// The search (Result int) and the sort (void) of an array of funcdef handles, which have no
// comparison nor order: given the array, they give a call that, once its arguments are evaluated,
// raises what it raises for a class without them (a null array raises as any call on it does).
template <class Result>
struct zoq_uncomparable_call {
    const char* type;
    template <class Array>
    auto operator()(const Array& array) const {
        return [type = type, &array](auto&&...) -> Result {
            zoq_deref(array);
            zoq_raise(std::string("Type '") + type + "' does not have a matching " +
                      (std::is_void_v<Result> ? "opCmp" : "opEquals or opCmp") + " method");
            if constexpr (!std::is_void_v<Result>) return Result();
        };
    }
};
using zoq_uncomparable_find = zoq_uncomparable_call<int>;
using zoq_unordered_sort = zoq_uncomparable_call<void>;

// A random index in 0..upper from the program's default generator (defined with the engine API).
int zoq_default_random_index(int upper);
template <class Generator>
int zoq_generator_index(const Generator& generator, int upper) {
    if constexpr (zoq_is_handle<Generator>::value)
        return static_cast<int>(generator->range(0, upper));
    else
        return static_cast<int>(generator.range(0, upper));
}

// The storage of an element of an array of handles: the handle's two words (the object and its
// owner count) as bytes, shared and released as the handle does. One type for every handle type,
// so that all arrays of handles use one std::vector; the elements are reached as the handles.
class zoq_handle_slot {
public:
    zoq_handle_slot() = default;
    template <class T>
    explicit zoq_handle_slot(const zoq_handle<T>& handle) {
        static_assert(sizeof handle == sizeof bytes_);
        std::memcpy(bytes_, static_cast<const void*>(&handle), sizeof bytes_);
        share();
    }
    zoq_handle_slot(const zoq_handle_slot& other) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        share();
    }
    zoq_handle_slot(zoq_handle_slot&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memset(other.bytes_, 0, sizeof bytes_);
    }
    zoq_handle_slot& operator=(zoq_handle_slot other) noexcept {
        unsigned char held[sizeof bytes_];
        std::memcpy(held, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, held, sizeof bytes_);
        return *this;
    }
    ~zoq_handle_slot() {
        if (void* count = owner_count()) ZOQ_GC::collector::release(count);
    }

private:
    alignas(void*) unsigned char bytes_[2 * sizeof(void*)] = {};
    void* owner_count() const {
        void* count;
        std::memcpy(&count, bytes_ + sizeof(void*), sizeof count);
        return count;
    }
    // One more owner of the object held: a copy of its owner that is never destroyed.
    void share() const {
        if (owner_count() == nullptr) return;
        alignas(std::shared_ptr<void>) unsigned char owner[sizeof(std::shared_ptr<void>)];
        std::memcpy(owner, bytes_, sizeof owner);
        const auto& held = *std::launder(reinterpret_cast<const std::shared_ptr<void>*>(owner));
        alignas(std::shared_ptr<void>) unsigned char copy[sizeof owner];
        ::new (static_cast<void*>(copy)) std::shared_ptr<void>(held);
    }
};

// The storage of an element of an array of script-class values: the object under its own owner,
// so that a growing array moves no object. An element made from a value is a default object
// assigned from it; a list item built for the array is taken as it is.
template <class T>
class zoq_object_slot {
public:
    zoq_object_slot() : object_(zoq_new_object<T>()) {}
    explicit zoq_object_slot(zoq_handle<T>&& built) : object_(built.shared()) {}
    explicit zoq_object_slot(const T& source) : object_(copy_of(source)) {}
    zoq_object_slot(const zoq_object_slot& other) : zoq_object_slot(other.value()) {}
    zoq_object_slot(zoq_object_slot&&) noexcept = default;
    zoq_object_slot& operator=(const zoq_object_slot& other) {
        zoq_script_assign(value(), other.value());
        return *this;
    }
    zoq_object_slot& operator=(zoq_object_slot&&) noexcept = default;
    ~zoq_object_slot() { ZOQ_GC::collector::release(object_); }
    T& value() const { return *object_; }

private:
    zoq_owner<T> object_;
    static zoq_owner<T> copy_of(const T& source) {
        if constexpr (requires(T & target) { target.__zoq_construct(); }) {
            zoq_owner<T> copy = zoq_new_object<T>();
            zoq_script_assign(*copy, source);
            return copy;
        } else {
            return zoq_copy_object<T>(source);
        }
    }
};

// The storage of an element of an array of arrays or grids: the element held as a variable holds
// one, under its own owner, so that a handle taken of the element shares it. A copy or an
// assignment copies the element's value; a move (a growing or reordered array) passes the owner on.
template <class T>
struct zoq_owned_slot {
    zoq_owned_value<T> value;
    zoq_owned_slot() = default;
    explicit zoq_owned_slot(const T& source) : value(source) {}
    explicit zoq_owned_slot(T&& source) : value(std::in_place, std::move(source)) {}
    zoq_owned_slot(const zoq_owned_slot&) = default;
    zoq_owned_slot(zoq_owned_slot&&) noexcept = default;
    zoq_owned_slot& operator=(const zoq_owned_slot&) = default;
    zoq_owned_slot& operator=(zoq_owned_slot&& other) noexcept {
        if (this != &other) {
            value.reset();
            value.zoq_initialize(std::move(other.value));
        }
        return *this;
    }
};

template <class T>
class zoq_array {
    // Asked only of containers, so that an array of a class declared further on needs no complete element.
    static constexpr bool owned_slots =
        std::conjunction_v<zoq_is_container<T>, std::negation<std::is_base_of<zoq_managed_object, T>>>;
    using slot = std::conditional_t<
        std::is_same_v<T, bool>, struct zoq_bool_slot,
        std::conditional_t<zoq_is_handle<T>::value, zoq_handle_slot,
                           std::conditional_t<zoq_script_class<T>, zoq_object_slot<T>,
                                              std::conditional_t<owned_slots, zoq_owned_slot<T>, T>>>>;
    static constexpr bool object_slots = std::is_same_v<slot, zoq_object_slot<T>>;
    // An element of an array of arrays or grids is reached as the variable that holds it.
    using element_ref = std::conditional_t<owned_slots, zoq_owned_value<T>&, T&>;
    using const_element_ref = std::conditional_t<owned_slots, const zoq_owned_value<T>&, const T&>;

public:
    using value_type = T;
    zoq_array() = default;
    zoq_array(const zoq_array&) requires(!object_slots) = default;
    // A copy of an array of objects: first all default objects, then each assigned its source.
    zoq_array(const zoq_array& other) requires object_slots : items_(other.items_.size()) {
        for (std::size_t i = 0; i < items_.size(); i++) items_[i] = other.items_[i];
    }
    zoq_array(zoq_array&&) noexcept = default;
    zoq_array& operator=(const zoq_array&) = default;
    zoq_array& operator=(zoq_array&&) noexcept = default;
    explicit zoq_array(uint count) : items_(allowed(count)) {}
    zoq_array(uint count, const T& fill) : items_(allowed(count), make_slot(fill)) {}
    zoq_array(std::initializer_list<T> values) {
        for (const T& v : values) items_.push_back(make_slot(v));
    }
    // A list literal initialises the parameter itself and its items move in; a list that an
    // assignment passes on by name is copied first.
    template <class... E>
    zoq_array(zoq_var_list<E...> list) {
        items_.reserve(zoq_var_list<E...>::size);
        list.visit([&](auto&... e) { (add_list_item(std::move(e)), ...); });
    }

    template <class I>
    element_ref operator[](I index) {
        return element(checked(index));
    }
    template <class I>
    const_element_ref operator[](I index) const {
        return const_cast<zoq_array*>(this)->element(checked(index));
    }
    template <class I>
    element_ref opIndex(I index) {
        return (*this)[index];
    }

    uint length() const { return static_cast<uint>(items_.size()); }
    uint size() const { return length(); }
    bool empty() const { return items_.empty(); }
    bool is_empty() const { return items_.empty(); }
    void resize(uint count) {
        make_room(count);
        items_.resize(count);
    }
    void clear() { items_.clear(); }
    void reserve(uint count) { items_.reserve(allowed(count)); }
    void insert_last(const T& value) {
        slot item = make_slot(value); // before growing: value may be one of the elements
        if (items_.size() == items_.capacity()) grow(items_.size() + 1);
        items_.push_back(std::move(item));
    }
    void push_back(const T& value) { insert_last(value); }
    void remove_last() {
        if (items_.empty()) zoq_raise("Index out of bounds");
        items_.pop_back();
    }
    void pop_back() { remove_last(); }
    void insert_at(uint index, const T& value) {
        if (index > items_.size()) zoq_raise("Index out of bounds");
        slot item = make_slot(value);
        make_room(items_.size() + 1);
        items_.insert(items_.begin() + index, std::move(item));
    }
    void insert_at(uint index, const zoq_array& values) {
        if (index > items_.size()) zoq_raise("Index out of bounds");
        make_room(items_.size() + values.items_.size());
        const std::vector<slot> copy = values.items_;
        items_.insert(items_.begin() + index, copy.begin(), copy.end());
    }
    void insert(uint index, const T& value) { insert_at(index, value); }
    void remove_at(uint index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index))); }
    void erase(uint index) { remove_at(index); }
    void remove_range(uint start, uint count) {
        if (start >= items_.size()) return;
        const std::size_t end = std::min<std::size_t>(items_.size(), std::size_t(start) + count);
        items_.erase(items_.begin() + start, items_.begin() + end);
    }
    int find(const T& value) const { return find_from(0, value); }
    int find(uint start, const T& value) const { return find_from(start, value); }
    // A handle of a const object is looked for too: find only compares.
    template <class H = T>
    requires zoq_is_handle<H>::value int find(const zoq_handle<const typename H::element_type>& value) const {
        return find_from(0, value);
    }
    template <class H = T>
    requires zoq_is_handle<H>::value int find(uint start,
                                              const zoq_handle<const typename H::element_type>& value) const {
        return find_from(start, value);
    }
    int find_by_ref(const T& value) const {
        for (std::size_t i = 0; i < items_.size(); i++)
            if (zoq_identity_equal(get(i), value)) return static_cast<int>(i);
        return -1;
    }
    void extend(const zoq_array& other) {
        make_room(items_.size() + other.items_.size());
        const std::vector<slot> copy = other.items_;
        items_.insert(items_.end(), copy.begin(), copy.end());
    }
    void append(const zoq_array& other) { extend(other); }
    void sort_ascending() { sort_range(0, items_.size(), true); }
    void sort_ascending(uint start, uint count = 0xFFFFFFFFu) { sort_range(start, count, true); }
    void sort_descending() { sort_range(0, items_.size(), false); }
    void sort_descending(uint start, uint count = 0xFFFFFFFFu) { sort_range(start, count, false); }
    // A selection sort of the range: each pass moves the first element that no later one precedes to the front.
    template <class Less>
    requires std::is_invocable_v<Less&, const T&, const T&>
    void sort(Less&& less, uint start = 0, uint count = 0xFFFFFFFFu) {
        if (count < 2) return;
        if (start >= items_.size()) zoq_raise("Index out of bounds");
        const std::size_t end = std::min<std::size_t>(items_.size(), std::size_t(start) + count);
        for (std::size_t i = start; i + 1 < end; i++) {
            std::size_t best = i;
            for (std::size_t j = i + 1; j < end; j++)
                if (std::invoke(zoq_deref(less), value_of(items_[j]), value_of(items_[best]))) best = j;
            if (best != i) std::swap(items_[i], items_[best]);
        }
    }
    void sort() { sort_ascending(); }
    void reverse() { std::reverse(items_.begin(), items_.end()); }
    // Random element and shuffle, with the default generator or an object with range(int, int).
    const T& random() const { return random_with(&zoq_default_random_index); }
    template <class Generator>
    const T& random(const Generator& generator) const {
        return random_with([&](int upper) { return zoq_generator_index(generator, upper); });
    }
    void shuffle() { shuffle_with(&zoq_default_random_index); }
    template <class Generator>
    void shuffle(const Generator& generator) {
        shuffle_with([&](int upper) { return zoq_generator_index(generator, upper); });
    }
    element_ref front() { return (*this)[0]; }
    element_ref back() {
        if (items_.empty()) zoq_raise("Index out of bounds");
        return element(items_.size() - 1);
    }
    const_element_ref front() const { return (*this)[0]; }
    const_element_ref back() const { return const_cast<zoq_array*>(this)->back(); }
    // A friend, so that an element of an array of arrays compares as its array.
    friend bool operator==(const zoq_array& left, const zoq_array& right) {
        if (left.items_.size() != right.items_.size()) return false;
        for (std::size_t i = 0; i < left.items_.size(); i++)
            if (!equal(left.items_[i], value_of(right.items_[i]))) return false;
        return true;
    }

    element_ref element(std::size_t index) {
        // The elements never hold the array: a store to one leaves its length and storage as
        // they were, so loops keep them in registers.
        slot* data = items_.data();
#if defined(__has_builtin) && __has_builtin(__builtin_assume_separate_storage)
        __builtin_assume_separate_storage(data, this);
#endif
        if constexpr (std::is_same_v<T, bool>)
            return data[index].value;
        else if constexpr (zoq_is_handle<T>::value)
            return reinterpret_cast<T*>(data)[index];
        else if constexpr (object_slots)
            return data[index].value();
        else if constexpr (owned_slots)
            return data[index].value;
        else
            return data[index];
    }
    const_element_ref element(std::size_t index) const { return const_cast<zoq_array*>(this)->element(index); }
    const T& get(std::size_t index) const { return value_of(items_[index]); }

    zoq_owner_link& zoq_link() noexcept { return link_; }
    const zoq_owner_link& zoq_link() const noexcept { return link_; }

private:
    std::vector<slot> items_;
    zoq_owner_link link_;

    // A count above 2147483647, or above 4294967284 bytes with 8 for an object or handle, is too large.
    static constexpr std::size_t most = std::min<std::size_t>(
        4294967284u / (std::is_arithmetic_v<T> || std::is_enum_v<T> ? sizeof(T) : 8), 2147483647u);
    static std::size_t allowed(std::size_t count) {
        if (count > most) zoq_raise("Too large array size");
        return count;
    }
    // When growing, take twice the capacity but never past the limit: a count within the capacity is allowed.
    void make_room(std::size_t count) {
        if (count > items_.capacity()) grow(count);
    }
    void grow(std::size_t count) { items_.reserve(std::max(allowed(count), std::min(2 * items_.capacity(), most))); }

    template <class Pick>
    const T& random_with(Pick pick) const {
        if (items_.empty()) zoq_raise("Cannot get random element from empty array");
        return value_of(items_[checked(pick(static_cast<int>(items_.size() - 1)))]);
    }
    // Fisher-Yates from the end; an index outside 0..i stops it with the swaps made so far.
    template <class Pick>
    void shuffle_with(Pick pick) {
        for (std::size_t i = items_.size(); i-- > 1;) {
            const int j = pick(static_cast<int>(i));
            if (j < 0 || static_cast<std::size_t>(j) > i) zoq_raise("random generator returned an index out of range");
            std::swap(items_[i], items_[static_cast<std::size_t>(j)]);
        }
    }

    static slot make_slot(const T& value) {
        if constexpr (std::is_same_v<T, bool> || zoq_is_handle<T>::value || object_slots || owned_slots)
            return slot{value};
        else
            return value;
    }
    template <class E>
    void add_list_item(E&& element) {
        if constexpr (object_slots && std::is_same_v<std::remove_cvref_t<E>, zoq_handle<T>>)
            items_.emplace_back(std::move(element));
        else if constexpr (object_slots && std::is_convertible_v<decltype(zoq_deref(element)), const T&>)
            items_.emplace_back(static_cast<const T&>(zoq_deref(element)));
        else if constexpr (object_slots)
            items_.emplace_back(zoq_deref(zoq_list_convert<T>(std::forward<E>(element))));
        else if constexpr (zoq_is_handle<std::remove_cvref_t<E>>::value && !zoq_is_handle<T>::value)
            items_.emplace_back(zoq_list_convert<T>(*element));
        else
            items_.emplace_back(zoq_list_convert<T>(std::forward<E>(element)));
    }
    static const T& value_of(const slot& s) {
        if constexpr (std::is_same_v<T, bool>)
            return s.value;
        else if constexpr (zoq_is_handle<T>::value)
            return *reinterpret_cast<const T*>(&s);
        else if constexpr (object_slots)
            return s.value();
        else if constexpr (owned_slots)
            return s.value.value();
        else
            return s;
    }
    // Script objects are found through their opEquals or opCmp.
    static void require_comparison() {
        using O = std::remove_cvref_t<decltype(zoq_deref(std::declval<const T&>()))>;
        if constexpr (
            zoq_script_class<O> && !requires(const T& x) { zoq_deref(x).opEquals(zoq_deref(x)); } &&
            !requires(const T& x) { zoq_deref(x).opCmp(zoq_deref(x)); })
            zoq_raise(std::string("Type '") + zoq_class_name<O>::value +
                      "' does not have a matching opEquals or opCmp method");
    }
    template <class V>
    int find_from(uint start, const V& value) const {
        require_comparison();
        for (std::size_t i = start; i < items_.size(); i++)
            if (equal(items_[i], value)) return static_cast<int>(i);
        return -1;
    }
    // Identical handles (two nulls too) are equal; a null handle equals no object.
    template <class V>
    static bool equal(const slot& a, const V& b) {
        const T& x = value_of(a);
        if constexpr (zoq_is_handle<T>::value) {
            if (zoq_identity_equal(x, b)) return true;
            if (!x || !b) return false;
        }
        if constexpr (requires { zoq_deref(x).opEquals(zoq_deref(b)); })
            return zoq_deref(x).opEquals(zoq_deref(b));
        else if constexpr (requires { zoq_deref(x).opCmp(zoq_deref(b)); })
            return zoq_deref(x).opCmp(zoq_deref(b)) == 0;
        else if constexpr (requires { x == b; })
            return x == b;
        else
            return false;
    }
    template <class I>
    std::size_t checked(I index) const {
        if constexpr (std::is_signed_v<I>) {
            if (index < 0) zoq_raise("Index out of bounds");
        }
        if (static_cast<uint64>(index) >= items_.size()) zoq_raise("Index out of bounds");
        return static_cast<std::size_t>(index);
    }
    // Script objects are sorted through their opCmp.
    static void require_order() {
        using O = std::remove_cvref_t<decltype(zoq_deref(std::declval<const T&>()))>;
        if constexpr (zoq_script_class<O> && !requires(const T& x) { zoq_deref(x).opCmp(zoq_deref(x)); })
            zoq_raise(std::string("Type '") + zoq_class_name<O>::value + "' does not have a matching opCmp method");
    }
    void sort_range(std::size_t start, std::size_t count, bool ascending) {
        require_order();
        if (count < 2) return;
        if (start >= items_.size() || count > items_.size() - start) zoq_raise("Index out of bounds");
        zoq_sort::stable_sort(items_.begin() + start, items_.begin() + start + count,
                              [ascending](const slot& a, const slot& b) {
                                  return ascending ? less(value_of(a), value_of(b)) : less(value_of(b), value_of(a));
                              });
    }
    // A null handle precedes every object.
    static bool less(const T& a, const T& b) {
        if constexpr (zoq_is_handle<T>::value) {
            if (!a || !b) return !a && b;
        }
        if constexpr (requires { zoq_deref(a).opCmp(zoq_deref(b)); })
            return zoq_deref(a).opCmp(zoq_deref(b)) < 0;
        else if constexpr (requires { a < b; })
            return a < b;
        else
            return false;
    }
};

struct zoq_bool_slot {
    bool value = false;
};

template <class V, bool Handle = false>
auto zoq_native_template_factory(const char* declaration) {
    return [declaration](auto&&... arguments) {
        zoq_function_scope scope(declaration, declaration, "", false);
        if constexpr (zoq_is_owned<V>::value) {
            using T = typename V::value_type;
            if constexpr (Handle)
                return zoq_make_handle<T>(std::forward<decltype(arguments)>(arguments)...);
            else
                return V(std::in_place, std::forward<decltype(arguments)>(arguments)...);
        } else if constexpr (Handle) {
            return zoq_make_handle<V>(std::forward<decltype(arguments)>(arguments)...);
        } else {
            return V(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

template <class Flag>
requires std::is_same_v<Flag, bool> zoq_handle<zoq_array<uint64>> string::find(const string& text, Flag overlapping)
const {
    auto positions = zoq_make_handle<zoq_array<uint64>>();
    if (text.value_.empty()) return positions;
    const size_type step = overlapping ? 1 : text.value_.size();
    for (size_type at = value_.find(text.value_); at != npos; at = value_.find(text.value_, at + step))
        positions->insert_last(at);
    return positions;
}

// Pieces between occurrences of the delimiter (full) or between bytes of it (not full, where a run
// of delimiter bytes within one delimiter's length is one separator); blank pieces only when allowed.
inline zoq_handle<zoq_array<string>> string::split(const string& delimiter, bool full, bool allow_blanks) const {
    auto parts = zoq_make_handle<zoq_array<string>>();
    const std::string& text = delimiter.value_;
    if (!allow_blanks && value_.empty()) return parts;
    if (text.empty()) {
        parts->insert_last(*this);
        return parts;
    }
    size_type previous = 0;
    for (;;) {
        const size_type at = full ? value_.find(text, previous) : value_.find_first_of(text, previous);
        if (at == npos) break;
        if (allow_blanks || at != previous) parts->insert_last(value_.substr(previous, at - previous));
        if (full) {
            previous = at + text.size();
        } else {
            const size_type window = std::min(value_.size(), at + text.size());
            previous = value_.find_last_of(text, window - 1) + 1;
        }
    }
    if (parts->empty() || previous != value_.size()) parts->insert_last(value_.substr(previous));
    return parts;
}

// The elements from start, count of them (-1: all the rest), between delimiters.
inline string join(const zoq_array<string>& parts, const string& delimiter, int start = 0, int count = -1) {
    const int64_t size = parts.length();
    if (start < 0 || start >= size || count == 0 || count < -1) return string();
    const int64_t end = count == -1 ? size : std::min<int64_t>(int64_t(start) + count, size);
    std::string result;
    for (int64_t i = start; i < end; i++) {
        if (i > start) result += delimiter.str();
        result += parts[uint(i)].str();
    }
    return result;
}
inline string join(const zoq_handle<zoq_array<string>>& parts, const string& delimiter, int start = 0, int count = -1) {
    return join(zoq_deref(parts), delimiter, start, count);
}
// A list literal converts to both forms above: it makes the array itself.
template <class... E>
string join(zoq_var_list<E...>&& parts, const string& delimiter, int start = 0, int count = -1) {
    return join(zoq_array<string>(std::move(parts)), delimiter, start, count);
}
// A local array is an owned value, which converts to both forms above.
template <bool W>
string join(const zoq_owned_value<zoq_array<string>, W>& parts, const string& delimiter, int start = 0,
            int count = -1) {
    return join(zoq_deref(parts), delimiter, start, count);
}

template <class T>
void zoq_write_value(std::ostream& output, const T& value, int depth);

template <class T>
concept zoq_managed_handle = zoq_is_handle<T>::value && std::is_base_of_v<zoq_managed_object, typename T::element_type>;
