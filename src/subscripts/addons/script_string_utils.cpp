// String utilities: split, join, slice, replace, repeat, count.
#include "addon_common.h"
#include "addons.h"
#include "script_array.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace zoq_subscripts {

namespace {

using String = std::string;

// The key of the engine user data slot where string_array_type() keeps the type it has looked up.
// Other data stored on the same engine must use a different key, or split() would take it for a
// type.
constexpr asPWORD split_type_key = 1004;

// array<string> of the calling script's engine, kept per engine.
asITypeInfo* string_array_type() {
    // The engine is found through the running script, so a call made outside script execution gets
    // null here, and split() then returns null too.
    asIScriptContext* context = asGetActiveContext();
    if (!context) return nullptr;
    asIScriptEngine* engine = context->GetEngine();
    auto* type = static_cast<asITypeInfo*>(engine->GetUserData(split_type_key));
    // The declaration is parsed on the first call for an engine. A failed lookup stores null and
    // is therefore tried again next time.
    if (!type) {
        type = engine->GetTypeInfoByDecl("array<string>");
        engine->SetUserData(type, split_type_key);
    }
    return type;
}

// Adds one string at the end. The reserved parameter is shared with split() and is updated here,
// so the capacity grows in large steps: a text of 100 characters starts at 5, and the sixth piece
// raises it to 40. A value of 0 turns explicit reserving off.
void append(CScriptArray* array, asUINT& reserved, const String& piece) {
    asUINT count = script_array_size(array);
    if (reserved != 0 && count >= reserved) {
        reserved *= 8;
        script_array_reserve(array, reserved);
    }
    script_array_resize(array, count + 1);
    // If the array did not grow, there is no slot at position count, and the assignment below
    // would write to an element that doesn't exist.
    if (script_array_size(array) != count + 1) return;
    *static_cast<String*>(const_cast<void*>(script_array_at_const(array, count))) = piece;
}

// Cuts text at each delimiter found and hands over the array with the reference it was created
// with. With full set, the whole delimiter must match; otherwise the search stops at any one of
// its characters. For "a,b;c" and the delimiter ",;" the full search gives one piece, the other
// gives a, b and c.
CScriptArray* split(const String& delimiter, bool full, bool allow_blanks, const String& text) {
    asITypeInfo* type = string_array_type();
    if (!type) return nullptr;
    CScriptArray* array = script_array_create(type);
    if (!array) return nullptr;
    // With blanks allowed, an empty text goes on and yields one empty string instead of an empty
    // array.
    if (!allow_blanks && text.empty()) return array;
    // An empty delimiter would match at prev without moving it forward, so the full search below
    // would never end. The text comes back as a single piece.
    if (delimiter.empty()) {
        String whole = text;
        script_array_insert_last(array, &whole);
        return array;
    }
    size_t n = text.size();
    // A guess of one piece per 20 characters. Shorter texts give 0, which append() reads as no
    // reservation.
    asUINT reserved = static_cast<asUINT>(n / 20);
    script_array_reserve(array, reserved);
    size_t prev = 0;
    for (;;) {
        size_t v = full ? text.find(delimiter, prev) : (prev >= n ? String::npos : text.find_first_of(delimiter, prev));
        if (v == String::npos) break;
        // Two delimiters in a row make v equal to prev: "a,,b" gives a and b, or a, an empty
        // string and b when blanks are allowed.
        if (allow_blanks || v != prev) append(array, reserved, text.substr(prev, v - prev));
        if (full) {
            prev = v + delimiter.size();
        } else {
            size_t window_end = std::min(n, v + delimiter.size());
            prev = v + 1;
            for (size_t p = v; p < window_end; ++p)
                if (delimiter.find(text[p]) != String::npos) prev = p + 1;
        }
    }
    // Adds what follows the last delimiter. A text that ends in a delimiter has prev equal to n
    // and gets no trailing blank, so "a," yields just a. If nothing was added so far, one element
    // still goes in: "," without blanks gives a single empty string.
    if (script_array_size(array) == 0 || prev != n) append(array, reserved, prev < n ? text.substr(prev) : String());
    return array;
}

// Joins count elements from start on, where a count of -1 means up to the end. An empty array, a
// start outside the array or another negative count gives an empty string.
String join(const CScriptArray& array, const String& delimiter, int start, int count) {
    asUINT n = script_array_size(&array);
    if (start < 0 || static_cast<asUINT>(start) >= n || count == 0 || count < -1) return {};
    // The sum is made in 64 bits so that a large count can't overflow, then capped at the array
    // size: start 3 and count 10 on five elements end at 5.
    int64_t end = count == -1 ? n : std::min<int64_t>(static_cast<int64_t>(start) + count, n);
    String result;
    for (int64_t i = start; i < end; ++i) {
        if (i > start) result += delimiter;
        result += *static_cast<const String*>(script_array_at_const(&array, i));
    }
    return result;
}

// A negative start counts from the end of the text, and so does an end of zero or less, which is
// why the default end of 0 means the whole rest. On "hello", slice(-3) gives "llo" and slice(1,
// -1) gives "ell".
String slice(int start, int end, const String& text) {
    int64_t n = static_cast<int64_t>(text.size());
    int64_t s = start < 0 ? start + n : start;
    // A start before the first character is not moved to 0: -6 on five characters gives an empty
    // string.
    if (s < 0 || s >= n) return {};
    int64_t e = end <= 0 ? end + n : std::min<int64_t>(end, n);
    // Without this test a negative length would turn into a huge unsigned one and return
    // everything from s on.
    if (e <= s) return {};
    return text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
}

// Does nothing when start is at or past the end, where std::string::replace could append or throw.
// A count that reaches too far is cut to the characters left.
void replace_range_in(String& text, asUINT start, int count, const String& replacement) {
    if (start < text.size() && count > 0)
        text.replace(start, std::min<size_t>(static_cast<size_t>(count), text.size() - start), replacement);
}

void replace_in(String& text, const String& search, const String& replacement, bool replace_all, asUINT offset) {
    // An empty search string would match at every position, so it is refused before the loop.
    if (search.empty() || text.empty() || offset > text.size()) return;
    size_t at = text.find(search, offset);
    while (at != String::npos) {
        text.replace(at, search.size(), replacement);
        if (!replace_all) break;
        // The search goes on behind the inserted text, so a replacement that contains the search
        // string is not replaced again: "a" by "aa" turns "aba" into "aabaa".
        at = text.find(search, at + replacement.size());
    }
}

String repeated(const String& text, asUINT count) {
    String result;
    if (count == 0) return result;
    result.reserve(text.size() * count);
    for (asUINT i = 0; i < count; ++i) result += text;
    return result;
}

uint64_t count(const String& text, const String& search, uint64_t start) {
    if (text.empty() || search.empty() || start > text.size()) return 0;
    uint32_t tally = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(search, start); at != String::npos; at = text.find(search, at + 1)) ++tally;
    return tally;
}

} // namespace

void register_script_string_utils(asIScriptEngine* engine) {
    // With the object-last convention the string itself arrives as the last C++ parameter, here
    // text. The functions registered as object-first take it as their first.
    engine->RegisterObjectMethod(
        "string", "array<string>@ split(const string &in delimiter, bool full = true, bool allow_blanks = false) const",
        native(split), asCALL_CDECL_OBJLAST);
    engine->RegisterGlobalFunction(
        "string join(const array<string> &in arr, const string &in delimiter, int start = 0, int count = -1)",
        native(join), asCALL_CDECL);
    engine->RegisterObjectMethod("string", "string slice(int start = 0, int end = 0) const", native(slice),
                                 asCALL_CDECL_OBJLAST);
    // The const methods change a copy, while their _this counterparts change the string in place
    // and return it, so that calls can be chained. Both share the same helper.
    engine->RegisterObjectMethod("string",
                                 "string replace_range(uint start, int count, const string& in replacement) const",
                                 native([](asUINT start, int count, const String& replacement, const String& self) {
                                     String copy = self;
                                     replace_range_in(copy, start, count, replacement);
                                     return copy;
                                 }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(
        "string", "string& replace_range_this(uint start, int count, const string& in replacement)",
        native([](asUINT start, int count, const String& replacement, String& self) -> String& {
            replace_range_in(self, start, count, replacement);
            return self;
        }),
        asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(
        "string",
        "string replace(const string& in search, const string& in replacement, bool replace_all = true, uint offset = "
        "0) const",
        native([](const String& search, const String& replacement, bool all, asUINT offset, const String& self) {
            String copy = self;
            replace_in(copy, search, replacement, all, offset);
            return copy;
        }),
        asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(
        "string",
        "string& replace_this(const string& in search, const string& in replacement, bool replace_all = true, uint "
        "offset = 0)",
        native([](const String& search, const String& replacement, bool all, asUINT offset, String& self) -> String& {
            replace_in(self, search, replacement, all, offset);
            return self;
        }),
        asCALL_CDECL_OBJLAST);
    // Works on bytes, so the bytes of a multibyte UTF-8 character come out in opposite order.
    engine->RegisterObjectMethod("string", "string reverse_bytes() const",
                                 native([](const String& self) { return String(self.rbegin(), self.rend()); }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("string", "string opMul(uint count) const", native(repeated), asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("string", "string& opMulAssign(uint count)",
                                 native([](String& self, asUINT times) -> String& {
                                     // Zero swaps with a fresh string, which gives up the old
                                     // buffer as well as the text. One leaves the string alone.
                                     // Other counts build the result separately, because self is
                                     // the source of every repetition.
                                     if (times == 0) {
                                         String().swap(self);
                                     } else if (times != 1) {
                                         self = repeated(self, times);
                                     }
                                     return self;
                                 }),
                                 asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("string", "uint64 count(const string&in search, uint64 start = 0) const",
                                 native(count), asCALL_CDECL_OBJFIRST);
}

} // namespace zoq_subscripts
