/*
 * Carries either a step's value or its failure message. A function returns its value or fail(...),
 * and both convert implicitly; the caller tests the result before it reads the value or the error.
 */
#pragma once

// The one way tool steps report failure: a value, or a lower-case message
// without a final full stop that the caller prefixes or prints.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ZOQ::Compiler {

// A type of its own, so that a failure stays distinct from a value even in Result<std::string>.
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    // Chosen by index, not by type, because with T = std::string both alternatives have the same
    // type.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.message)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Calling this on a success, or value() on a failure, throws std::bad_variant_access.
    const std::string& error() const { return std::get<1>(state_); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::variant<T, std::string> state_;
};

// A variant cannot hold void, so here a missing message means success.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.message)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Valid only after a failure: dereferencing the empty optional is undefined.
    const std::string& error() const { return *error_; }

private:
    std::optional<std::string> error_;
};

} // namespace ZOQ::Compiler
