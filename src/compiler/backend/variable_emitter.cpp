#include "backend/variable_emitter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/expression_emitter.h"
#include "backend/missing_ir.h"
#include "backend/protected_literals.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
namespace {

// C and POSIX library identifiers, C type names and a few Windows header
// names that a global must not take.
constexpr std::string_view reserved_global_names[] = {
    "remove",
    "rename",
    "tmpfile",
    "tmpnam",
    "fclose",
    "fflush",
    "fopen",
    "freopen",
    "setbuf",
    "setvbuf",
    "fprintf",
    "fscanf",
    "printf",
    "scanf",
    "snprintf",
    "sprintf",
    "sscanf",
    "vfprintf",
    "vfscanf",
    "vprintf",
    "vscanf",
    "vsnprintf",
    "vsprintf",
    "vsscanf",
    "fgetc",
    "fgets",
    "fputc",
    "fputs",
    "getc",
    "getchar",
    "putc",
    "putchar",
    "puts",
    "ungetc",
    "fread",
    "fwrite",
    "fgetpos",
    "fseek",
    "fsetpos",
    "ftell",
    "rewind",
    "clearerr",
    "feof",
    "ferror",
    "perror",
    "fileno",
    "fdopen",
    "popen",
    "pclose",
    "getline",
    "getdelim",
    "dprintf",
    "fseeko",
    "ftello",
    "flockfile",
    "funlockfile",
    "tempnam",
    "atof",
    "atoi",
    "atol",
    "atoll",
    "strtod",
    "strtof",
    "strtold",
    "strtol",
    "strtoll",
    "strtoul",
    "strtoull",
    "rand",
    "srand",
    "aligned_alloc",
    "calloc",
    "free",
    "malloc",
    "realloc",
    "abort",
    "atexit",
    "at_quick_exit",
    "exit",
    "quick_exit",
    "getenv",
    "system",
    "bsearch",
    "qsort",
    "mblen",
    "mbtowc",
    "wctomb",
    "mbstowcs",
    "wcstombs",
    "setenv",
    "unsetenv",
    "putenv",
    "random",
    "srandom",
    "drand48",
    "lrand48",
    "mrand48",
    "srand48",
    "mkstemp",
    "mkdtemp",
    "realpath",
    "posix_memalign",
    "memcpy",
    "memmove",
    "strcpy",
    "strncpy",
    "strcat",
    "strncat",
    "memcmp",
    "strcmp",
    "strcoll",
    "strncmp",
    "strxfrm",
    "memchr",
    "strchr",
    "strcspn",
    "strpbrk",
    "strrchr",
    "strspn",
    "strstr",
    "strtok",
    "memset",
    "strerror",
    "strlen",
    "strdup",
    "strndup",
    "strnlen",
    "strtok_r",
    "strsignal",
    "stpcpy",
    "strcasecmp",
    "strncasecmp",
    "bzero",
    "bcopy",
    "bcmp",
    "index",
    "rindex",
    "ffs",
    "clock",
    "difftime",
    "mktime",
    "time",
    "timespec_get",
    "asctime",
    "ctime",
    "gmtime",
    "localtime",
    "strftime",
    "strptime",
    "gmtime_r",
    "localtime_r",
    "asctime_r",
    "ctime_r",
    "nanosleep",
    "tzset",
    "clock_gettime",
    "clock_settime",
    "clock_getres",
    "timegm",
    "timezone",
    "daylight",
    "tzname",
    "isalnum",
    "isalpha",
    "isblank",
    "iscntrl",
    "isdigit",
    "isgraph",
    "islower",
    "isprint",
    "ispunct",
    "isspace",
    "isupper",
    "isxdigit",
    "tolower",
    "toupper",
    "isascii",
    "toascii",
    "iswalnum",
    "iswalpha",
    "iswblank",
    "iswcntrl",
    "iswdigit",
    "iswgraph",
    "iswlower",
    "iswprint",
    "iswpunct",
    "iswspace",
    "iswupper",
    "iswxdigit",
    "towlower",
    "towupper",
    "wctype",
    "iswctype",
    "wctrans",
    "towctrans",
    "fwprintf",
    "fwscanf",
    "swprintf",
    "swscanf",
    "wprintf",
    "wscanf",
    "fgetwc",
    "fgetws",
    "fputwc",
    "fputws",
    "fwide",
    "getwc",
    "getwchar",
    "putwc",
    "putwchar",
    "ungetwc",
    "wcstod",
    "wcstol",
    "wcstoul",
    "wcscpy",
    "wcsncpy",
    "wcscat",
    "wcsncat",
    "wcscmp",
    "wcsncmp",
    "wcschr",
    "wcsrchr",
    "wcsstr",
    "wcstok",
    "wcslen",
    "wmemcpy",
    "wmemmove",
    "wmemcmp",
    "wmemchr",
    "wmemset",
    "wcsftime",
    "btowc",
    "wctob",
    "mbsinit",
    "mbrlen",
    "mbrtowc",
    "wcrtomb",
    "mbsrtowcs",
    "wcsrtombs",
    "wcsdup",
    "signal",
    "raise",
    "kill",
    "sigaction",
    "sigemptyset",
    "sigfillset",
    "sigaddset",
    "sigdelset",
    "sigprocmask",
    "setjmp",
    "longjmp",
    "sigsetjmp",
    "siglongjmp",
    "setlocale",
    "localeconv",
    "va_start",
    "va_arg",
    "va_end",
    "va_copy",
    "assert",
    "offsetof",
    "feclearexcept",
    "fegetexceptflag",
    "feraiseexcept",
    "fesetexceptflag",
    "fetestexcept",
    "fegetround",
    "fesetround",
    "fegetenv",
    "feholdexcept",
    "fesetenv",
    "feupdateenv",
    "imaxabs",
    "imaxdiv",
    "strtoimax",
    "strtoumax",
    "mbrtoc16",
    "c16rtomb",
    "mbrtoc32",
    "c32rtomb",
    "access",
    "alarm",
    "chdir",
    "chown",
    "close",
    "dup",
    "dup2",
    "execl",
    "execle",
    "execlp",
    "execv",
    "execve",
    "execvp",
    "fork",
    "fsync",
    "ftruncate",
    "getcwd",
    "getpid",
    "getppid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "gethostname",
    "isatty",
    "link",
    "lseek",
    "pipe",
    "read",
    "readlink",
    "rmdir",
    "sleep",
    "symlink",
    "sync",
    "sysconf",
    "truncate",
    "unlink",
    "usleep",
    "write",
    "pread",
    "pwrite",
    "getopt",
    "optarg",
    "optind",
    "opterr",
    "optopt",
    "environ",
    "open",
    "creat",
    "fcntl",
    "chmod",
    "fchmod",
    "mkdir",
    "mkfifo",
    "umask",
    "fstat",
    "lstat",
    "opendir",
    "readdir",
    "closedir",
    "rewinddir",
    "nice",
    "pause",
    "setsid",
    "getpgid",
    "setpgid",
    "ttyname",
    "crypt",
    "encrypt",
    "brk",
    "sbrk",
    "select",
    "poll",
    "ioctl",
    "wait",
    "waitpid",
    "uname",
    "getrusage",
    "times",
    "signgam",
    "pthread_create",
    "pthread_join",
    "pthread_exit",
    "pthread_self",
    "pthread_equal",
    "pthread_detach",
    "pthread_once",
    "pthread_kill",
    "dlopen",
    "dlclose",
    "dlsym",
    "dlerror",
    "dladdr",
    "mmap",
    "munmap",
    "mprotect",
    "msync",
    "mlock",
    "munlock",
    "madvise",
    "getcontext",
    "setcontext",
    "makecontext",
    "swapcontext",
    "size_t",
    "ptrdiff_t",
    "time_t",
    "clock_t",
    "div_t",
    "ldiv_t",
    "lldiv_t",
    "fpos_t",
    "jmp_buf",
    "va_list",
    "sig_atomic_t",
    "wint_t",
    "mbstate_t",
    "max_align_t",
    "nullptr_t",
    "pid_t",
    "off_t",
    "ssize_t",
    "mode_t",
    "uid_t",
    "gid_t",
    "useconds_t",
    "intmax_t",
    "uintmax_t",
    "intptr_t",
    "uintptr_t",
    "int8_t",
    "int16_t",
    "int32_t",
    "int64_t",
    "uint8_t",
    "uint16_t",
    "uint32_t",
    "uint64_t",
    "locale_t",
    "ucontext_t",
    "pthread_t",
    "pthread_mutex_t",
    "sigset_t",
    "timer_t",
    "small",
    "hyper",
    "near",
    "far",
    "boolean",
    "byte",
    "_environ",
};
static_assert(std::size(reserved_global_names) == 432);

size_t argument_count(const IrStatement& variable) {
    if (variable.has_initializer) return 0;
    return variable.expressions.size();
}

std::string joined_arguments(const IrStatement& variable, GenerationContext& context) {
    std::string text;
    for (size_t i = 0; i < argument_count(variable); ++i)
        text += (i ? ", " : "") + emit_constructor_argument(variable, i, context);
    return text;
}

// "std::in_place, a, b" for constructor arguments into owned storage.
std::string in_place_arguments(const IrStatement& variable, GenerationContext& context) {
    std::string text = "std::in_place";
    for (size_t i = 0; i < argument_count(variable); ++i)
        text += ", " + emit_constructor_argument(variable, i, context);
    return text;
}

std::string owned_type(const IrStatement& variable) { return "::zoq_owned_value<" + variable.type_text + ">"; }
std::string plain_type(const IrStatement& variable) { return "::std::remove_cv_t<" + variable.type_text + ">"; }

// Initializer, constructor arguments or nothing, as the value of a plain variable.
std::string plain_value(const IrStatement& variable, GenerationContext& context) {
    if (variable.has_initializer) {
        std::string initializer = emit_local_initializer(variable, context);
        if (variable.assignment_initialize)
            return "::zoq_assignment_initialize<" + variable.type_text + ">(" + initializer + ")";
        return initializer;
    }
    if (argument_count(variable) > 0) return plain_type(variable) + "(" + joined_arguments(variable, context) + ")";
    return {};
}

std::string initializer_or_arguments(const IrStatement& variable, GenerationContext& context) {
    return variable.has_initializer ? emit_local_initializer(variable, context) : joined_arguments(variable, context);
}

std::string initializer_function(const std::string& type, const std::string& value) {
    return " = []() noexcept -> " + type +
           " { ::ZOQ_NativeExecution::entry zoq_initializer_entry; zoq_initializer_entry.require_admitted(); "
           "::zoq_global_initialization_barrier(); return " +
           value + "; }();";
}

std::string member_name(const IrStatement& field) { return "this->" + to_cpp_identifier(field.text); }

} // namespace

std::string global_cpp_name(const IrStatement& variable) {
    if (variable.is_global &&
        std::ranges::find(reserved_global_names, variable.text) != std::end(reserved_global_names))
        return "zoq_global_" + variable.text;
    return to_cpp_identifier(variable.text);
}

std::string emit_template_factory(const IrStatement& variable, const std::string& value_type,
                                  GenerationContext& context) {
    return "::zoq_native_template_factory<" + value_type + ">(" +
           emit_protected_literal("\"" + variable.factory_declaration + "\"", context) + ")(";
}

std::string emit_global_declaration(const IrStatement& variable) {
    const std::string type = variable.variable_owned ? owned_type(variable) : variable.type_text;
    return "extern " + type + " " + global_cpp_name(variable) + ";";
}

std::string emit_global_definition(const IrStatement& variable, GenerationContext& context) {
    const std::string name = global_cpp_name(variable);
    const bool factory = !variable.factory_declaration.empty();
    if (variable.owned) {
        const std::string owned = owned_type(variable);
        // The factory places its arguments itself: no "std::in_place" in front of them.
        if (factory)
            return owned + " " + name + " = " + emit_template_factory(variable, owned, context) +
                   initializer_or_arguments(variable, context) + ");";
        std::string body;
        if (variable.has_initializer)
            body = emit_local_initializer(variable, context);
        else if (argument_count(variable) > 0)
            body = in_place_arguments(variable, context);
        if (!variable.is_global) return owned + " " + name + "{" + body + "};";
        return owned + " " + name + initializer_function(owned, owned + "{" + body + "}");
    }
    std::string text = variable.type_text + " " + name;
    if (factory)
        return text + " = " + emit_template_factory(variable, plain_type(variable), context) +
               initializer_or_arguments(variable, context) + ");";
    const std::string value = plain_value(variable, context);
    const bool plain =
        !variable.is_global || variable.direct_initialization ||
        (variable.type_text.starts_with("const ") && variable.has_initializer && variable.initializer_is_literal);
    if (plain) return text + (value.empty() ? "{}" : " = " + value) + ";";
    return text + initializer_function(variable.type_text, value.empty() ? variable.type_text + "{}" : value);
}

std::string emit_field_declaration(const IrStatement& field) {
    const std::string name = to_cpp_identifier(field.text);
    if (field.owned) return owned_type(field) + " " + name + "{::zoq_empty_field};";
    return field.type_text + " " + name + "{};";
}

std::string emit_field_copy(const IrStatement& field) {
    const std::string name = to_cpp_identifier(field.text);
    if (field.owned) return "this->" + name + ".zoq_initialize(" + owned_type(field) + "(other." + name + "));";
    return "this->" + name + " = other." + name + ";";
}

std::string emit_field_initializer(const IrStatement& field, FieldPhase phase, const std::string& phase_text,
                                   GenerationContext& context) {
    const bool explicit_field = field.has_initializer || field.has_arguments();
    if ((phase == FieldPhase::explicit_phase) != explicit_field) return {};
    const std::string member = member_name(field);
    const bool factory = !field.factory_declaration.empty();
    if (field.owned) {
        const std::string owned = owned_type(field);
        std::string value;
        if (factory)
            value = emit_template_factory(field, owned, context) + initializer_or_arguments(field, context) + ")";
        else if (field.has_initializer)
            value = field.adopt_initializer ? owned + "::zoq_adopt(" + emit_local_initializer(field, context) + ")"
                                            : owned + "{" + emit_local_initializer(field, context) + "}";
        else if (explicit_field)
            value = owned + "{" + in_place_arguments(field, context) + "}";
        else
            return "::zoq_default_field<" + phase_text + ">(" + member + ");";
        return member + ".zoq_initialize(" + value + ");";
    }
    if (!explicit_field) {
        if (!factory) return {};
        return member + " = " + emit_template_factory(field, plain_type(field), context) + ");";
    }
    if (factory)
        return member + " = " + emit_template_factory(field, plain_type(field), context) +
               initializer_or_arguments(field, context) + ");";
    return member + " = " + plain_value(field, context) + ";";
}

std::string emit_local_initializer(const IrStatement& variable, GenerationContext& context) {
    if (variable.expressions.empty()) throw_missing_ir("initializer of " + variable.text);
    std::string text = emit_operand_text(variable.expressions[0], context);
    return variable.reference_initialize ? "::zoq_ref_initialize(" + text + ")" : text;
}

std::string emit_constructor_argument(const IrStatement& variable, size_t argument, GenerationContext& context) {
    const size_t position = argument + (variable.has_initializer ? 1 : 0);
    if (position >= variable.expressions.size()) throw_missing_ir("constructor argument of " + variable.text);
    std::string value = emit_value_text(variable.expressions[position], context);
    if (argument < variable.argument_wrappers.size() && !variable.argument_wrappers[argument].empty())
        return variable.argument_wrappers[argument] + "(" + value + ")";
    return value;
}

std::string emit_local_variable(const IrStatement& variable, GenerationContext& context) {
    const std::string name = to_cpp_identifier(variable.text);
    const bool factory = !variable.factory_declaration.empty();
    if (variable.owned) {
        const std::string owned = owned_type(variable);
        if (factory)
            return owned + " " + name + " = " + emit_template_factory(variable, owned, context) +
                   initializer_or_arguments(variable, context) + ");";
        std::string text = owned + " " + name + "{";
        if (variable.has_initializer)
            text += emit_local_initializer(variable, context);
        else if (argument_count(variable) > 0)
            text += in_place_arguments(variable, context);
        return text + "};";
    }
    std::string text = variable.type_text + " " + name;
    if (factory)
        return text + " = " + emit_template_factory(variable, plain_type(variable), context) +
               initializer_or_arguments(variable, context) + ");";
    const std::string value = plain_value(variable, context);
    return text + (value.empty() ? "{}" : " = " + value) + ";";
}

} // namespace ZOQ::Compiler
