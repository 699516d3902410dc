/*
 * Lists the option names with the engine property each one sets, as one constant table shared by
 * every file that includes it.
 */
#pragma once

// The options that "//@zoq-option" lines may set, by the engine's property
// numbers. The measuring engine leaves the stack and nesting limits alone.

namespace zoq_subscripts {

struct EngineOption {
    const char* name;
    // Written as plain integers because this header does not include the engine's; they must equal
    // its asEEngineProp values.
    int property;
    // True for the five entries that set a maximum or initial size of a stack, or the maximum of
    // nested calls.
    bool limit;
};

// The entries are not sorted by name or number, so a lookup has to compare names one by one.
inline constexpr EngineOption engine_options[] = {
    {"ALLOW_MULTILINE_STRINGS", 6, false},
    {"ALLOW_UNICODE_IDENTIFIERS", 25, false},
    {"ALLOW_IMPLICIT_HANDLE_TYPES", 7, false},
    {"DISALLOW_EMPTY_LIST_ELEMENTS", 23, false},
    {"DISALLOW_GLOBAL_VARS", 17, false},
    {"DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE", 20, false},
    {"DISABLE_INTEGER_DIVISION", 22, false},
    {"USE_CHARACTER_LITERALS", 5, false},
    {"IGNORE_DUPLICATE_SHARED_INTF", 32, false},
    {"PRIVATE_PROP_AS_PROTECTED", 24, false},
    {"EXPAND_DEF_ARRAY_TO_TMPL", 15, false},
    {"REQUIRE_ENUM_SCOPE", 10, false},
    {"OPTIMIZE_BYTECODE", 2, false},
    {"BOOL_CONVERSION_MODE", 39, false},
    {"DISABLE_SCRIPT_CLASS_GC", 34, false},
    {"FOREACH_SUPPORT", 40, false},
    {"MAX_NESTED_CALLS", 27, true},
    {"MAX_STACK_SIZE", 4, true},
    {"MAX_CALL_STACK_SIZE", 31, true},
    {"INIT_STACK_SIZE", 29, true},
    {"INIT_CALL_STACK_SIZE", 30, true},
    {"PROPERTY_ACCESSOR_MODE", 14, false},
    {"COMPILER_WARNINGS", 19, false},
    {"HEREDOC_TRIM_MODE", 26, false},
    {"ALTER_SYNTAX_NAMED_ARGS", 21, false},
    {"MEMBER_INIT_MODE", 38, false},
    {"ALWAYS_IMPL_DEFAULT_CONSTRUCT", 18, false},
    {"ALWAYS_IMPL_DEFAULT_COPY", 36, false},
    {"ALWAYS_IMPL_DEFAULT_COPY_CONSTRUCT", 37, false},
};

} // namespace zoq_subscripts
