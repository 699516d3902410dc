// The reader of the directive lines ("//@zoq-...") of a host declaration text.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host_bridge.h"

namespace zoq_subscripts {

namespace {

// section_marker itself begins with this prefix, so a section line also passes the directive test;
// a reader that treats the two differently has to look for the section marker first.
const std::string directive = "//@zoq-";
const std::string section_marker = "//@zoq-section ";

// compare limits its count to the length of the text, so a text shorter than the prefix is unequal
// rather than read past its end.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// KIND FIRST MASK OWNER<TAB>DETAIL; false when a field is missing.
bool read_member_record(const std::string& rest, MemberRecord& record) {
    const size_t first = rest.find(' ');
    // Each search starts behind the previous hit, and a miss passes npos on to tab, so one test
    // covers every missing field. In "method 12 4294967295 player", a tab and "int f()", the cuts
    // fall at 6, 9, 20 and 27. Only the tab ends the owner, so an owner may contain blanks.
    const size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
    const size_t third = second == std::string::npos ? second : rest.find(' ', second + 1);
    const size_t tab = third == std::string::npos ? third : rest.find('\t', third + 1);
    if (tab == std::string::npos) return false;
    long long function = 0, mask = 0;
    // Both numbers are read before the record is touched, so a false result leaves the caller's
    // record unchanged.
    if (!read_number(rest.substr(first + 1, second - first - 1), function) ||
        !read_number(rest.substr(second + 1, third - second - 1), mask))
        return false;
    record.kind = rest.substr(0, first);
    record.first = int(function);
    record.mask = unsigned(mask);
    record.owner = rest.substr(third + 1, tab - third - 1);
    record.detail = rest.substr(tab + 1);
    return true;
}

} // namespace

// Succeeds when at least one digit was read and ignores what follows, so "8 x" gives 8. Without
// digits the value becomes 0 and the result is false; a number out of range is clamped to the
// limits of long long and still counts as read.
bool read_number(const std::string& text, long long& value) {
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') start++;
    char* end = nullptr;
    value = std::strtoll(start, &end, 10);
    return end != start;
}

// Splits at the last "::", so "a::b::c" gives "a::b" and "c", and an unqualified name gets an
// empty namespace. text must not be the same object as name_space, which is written before the
// name is cut from text.
void split_qualified_name(const std::string& text, std::string& name_space, std::string& name) {
    const size_t split = text.rfind("::");
    name_space = split == std::string::npos ? "" : text.substr(0, split);
    name = split == std::string::npos ? text : text.substr(split + 2);
}

Capabilities read_capabilities(const char* text) {
    static const char transfers[] = "//@zoq-source-factory-transfers\n";
    static const char writebacks[] = "//@zoq-source-factory-writebacks\n";
    Capabilities capabilities;
    // The length leaves out the terminator but includes the line feed, so only a complete first
    // line matches.
    if (text == nullptr || std::strncmp(text, transfers, sizeof transfers - 1) != 0) return capabilities;
    capabilities.transfers = true;
    // Writebacks count only directly behind the transfers line; the match above proves that this
    // offset lies within the text.
    capabilities.writebacks = std::strncmp(text + sizeof transfers - 1, writebacks, sizeof writebacks - 1) == 0;
    return capabilities;
}

DeclarationLines read_declaration_lines(const std::string& text) {
    // Each word carries its closing blank, so "types x" does not match "type ". A further payload
    // kind needs only a row here and a list to collect it.
    static const std::pair<const char*, std::vector<std::string> DeclarationLines::*> payload_kinds[] = {
        {"enum ", &DeclarationLines::enums},
        {"type ", &DeclarationLines::types},
        {"funcdef ", &DeclarationLines::funcdefs},
        {"held ", &DeclarationLines::helds},
    };
    DeclarationLines lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Everything from the first section on is script text, so directives behind it are not
        // declarations.
        if (starts_with(line, section_marker)) break;
        if (!starts_with(line, directive)) continue;
        const std::string rest = line.substr(directive.size());
        // Carries a match out of the inner loop, where a continue would only move on to the next
        // table row.
        bool taken = false;
        for (const auto& [word, list] : payload_kinds) {
            if (starts_with(rest, word)) {
                (lines.*list).push_back(rest.substr(std::strlen(word)));
                taken = true;
                break;
            }
        }
        long long release = 0;
        if (!taken && starts_with(rest, "release ")) {
            // 8 is the length of "release ". An unreadable number keeps the index found so far,
            // and a later release line replaces an earlier one.
            if (read_number(rest.substr(8), release)) lines.release_index = int(release);
            continue;
        }
        MemberRecord record;
        // What remains must parse as a full member record, which is where unknown directives drop
        // out.
        if (taken || !read_member_record(rest, record)) continue;
        (record.kind == "value" ? lines.values : lines.members).push_back(std::move(record));
    }
    return lines;
}

std::vector<TextSection> split_sections(const std::string& text) {
    std::vector<TextSection> sections;
    size_t marker = text.find(section_marker);
    while (marker != std::string::npos) {
        const size_t line_end = text.find('\n', marker);
        // A header needs its line feed; a marker on an unfinished last line yields no section.
        if (line_end == std::string::npos) break;
        const size_t next = text.find(section_marker, line_end + 1);
        const size_t body_end = next == std::string::npos ? text.size() : next;
        sections.push_back({text.substr(marker + section_marker.size(), line_end - marker - section_marker.size()),
                            text.substr(line_end + 1, body_end - line_end - 1)});
        marker = next;
    }
    return sections;
}

// One bit per declared parameter: set for a plain handle.
std::vector<bool> released_handle_parameters(const std::string& declaration) {
    std::vector<bool> bits;
    // The first opening and the last closing parenthesis bound the list, so parentheses inside a
    // parameter stay part of it.
    const size_t open = declaration.find('(');
    const size_t close = declaration.rfind(')');
    if (open == std::string::npos || close == std::string::npos || open > close) return bits;
    std::vector<std::string> parameters(1);
    int depth = 0;
    for (char c : declaration.substr(open + 1, close - open - 1)) {
        // Commas split only at depth 0, which keeps "dictionary<string, int>@ a" in one piece.
        if (c == '(' || c == '<' || c == '{') depth++;
        if (c == ')' || c == '>' || c == '}') depth--;
        if (c == ',' && depth == 0)
            parameters.emplace_back();
        else
            parameters.back() += c;
    }
    // The list starts with one empty parameter, so "()" leaves a single blank entry; removing it
    // gives no bits at all.
    if (parameters.back().find_first_not_of(" \t") == std::string::npos) parameters.pop_back();
    for (std::string& parameter : parameters) {
        // The default value is cut off first, so an '@' or '&' inside it cannot affect the bit.
        parameter = parameter.substr(0, parameter.find('='));
        const size_t at = parameter.find('@');
        bits.push_back(at != std::string::npos && parameter.find('&') == std::string::npos &&
                       (at + 1 >= parameter.size() || parameter[at + 1] != '+'));
    }
    return bits;
}

std::vector<SourceEntry> read_source_entries(const std::string& text, const std::string& marker) {
    std::vector<SourceEntry> entries;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // The marker is compared at line starts only, and section lines do not end the search as
        // they do in read_declaration_lines.
        if (text.compare(start, marker.size(), marker) == 0) {
            const std::string payload = text.substr(start + marker.size(), end - start - marker.size());
            const size_t blank = payload.find(' ');
            // The first blank ends the index and the tab ends the type, so the declaration keeps
            // its own blanks. An entry without either, or without a number, is skipped.
            const size_t tab = blank == std::string::npos ? blank : payload.find('\t', blank + 1);
            long long index = 0;
            if (tab != std::string::npos && read_number(payload.substr(0, blank), index))
                entries.push_back({int(index), payload.substr(blank + 1, tab - blank - 1), payload.substr(tab + 1)});
        }
        start = end + 1;
    }
    return entries;
}

} // namespace zoq_subscripts
