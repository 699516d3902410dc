/*
 * Merges manifest fragments by plain text scanning rather than with an XML parser. cut_elements
 * splits the input into top-level elements and notes the attributes that steer the merge;
 * merge_manifest then walks them once in document order. Its three sets carry what earlier
 * elements removed or emitted, so the order of the input decides the result.
 */
#include "android_package/manifest_merge.h"

#include <regex>
#include <set>

namespace ZOQ::Compiler::Android {

namespace {

// The text runs from the opening bracket through the closing tag, children included; the two
// attributes come from the start tag alone and are empty when absent.
struct FragmentElement {
    std::string name;
    std::string android_name;
    std::string tools_node;
    std::string text;
};

std::string first_capture(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

// The ">" that ends the start tag at `start`, quotes respected.
size_t start_tag_end(const std::string& text, size_t start) {
    char quote = 0;
    for (size_t i = start + 1; i < text.size(); ++i) {
        if (quote) {
            // Only the quote character that opened the value closes it, so the other kind may
            // appear inside.
            quote = text[i] == quote ? 0 : quote;
        } else if (text[i] == '"' || text[i] == '\'') {
            quote = text[i];
        } else if (text[i] == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// The end of the element named `name` whose start tag ends before `from`.
size_t element_end(const std::string& text, const std::string& name, size_t from) {
    // Starts at 1 for the element already open. With <a><a>inner</a></a> the depth goes 1, 2, 1,
    // 0, and the result is the position just past the last tag.
    int depth = 1;
    while (true) {
        size_t open = text.find('<', from);
        size_t close = open == std::string::npos ? open : text.find('>', open);
        if (close == std::string::npos) return std::string::npos;
        std::string tag = text.substr(open, close - open + 1);
        // An opening tag counts only if the name is followed by whitespace or the closing bracket,
        // so <ab> does not nest in <a>; a self-closing tag adds no depth.
        if (tag.compare(0, 2 + name.size(), "</" + name) == 0)
            --depth;
        else if (tag.compare(0, 1 + name.size(), "<" + name) == 0 &&
                 (tag == "<" + name + ">" || std::isspace(static_cast<unsigned char>(tag[1 + name.size()]))) &&
                 tag[tag.size() - 2] != '/')
            ++depth;
        from = close + 1;
        if (depth == 0) return from;
    }
}

Result<std::vector<FragmentElement>> cut_elements(const std::string& text) {
    static const std::regex android_name("\\sandroid:name\\s*=\\s*\"([^\"]*)\"");
    static const std::regex tools_node("\\stools:node\\s*=\\s*\"([^\"]*)\"");
    std::vector<FragmentElement> elements;
    // Searching for the next bracket skips whitespace and other text between elements.
    for (size_t p = text.find('<'); p != std::string::npos; p = text.find('<', p)) {
        if (text.compare(p, 4, "<!--") == 0 || text.compare(p, 2, "<?") == 0) {
            bool comment = text[p + 1] == '!';
            size_t end = text.find(comment ? "-->" : "?>", p);
            if (end == std::string::npos)
                return fail(std::string("an unterminated ") + (comment ? "comment" : "declaration"));
            p = end + (comment ? 3 : 2);
            continue;
        }
        size_t tag_end = start_tag_end(text, p);
        if (tag_end == std::string::npos) return fail("an unterminated tag at '" + text.substr(p, 40) + "'");
        size_t name_end = text.find_first_of(" \t\r\n/>", p + 1);
        FragmentElement element;
        element.name = text.substr(p + 1, name_end - p - 1);
        // A self-closing element ends with its own tag: for <a/> at 0, tag_end is 3 and end is 4.
        size_t end = text[tag_end - 1] == '/' ? tag_end + 1 : element_end(text, element.name, tag_end + 1);
        if (end == std::string::npos) return fail("the element <" + element.name + "> without its closing tag");
        // Limits the attribute search to the start tag, or a child's android:name could be taken
        // for the element's own.
        std::string start_tag = text.substr(p, tag_end - p + 1);
        element.android_name = first_capture(start_tag, android_name);
        element.tools_node = first_capture(start_tag, tools_node);
        element.text = text.substr(p, end - p);
        elements.push_back(std::move(element));
        p = end;
    }
    return elements;
}

} // namespace

Result<std::string> merge_manifest(const std::string& text) {
    // Also matches the xmlns:tools declaration, and takes the whitespace before each attribute
    // with it.
    static const std::regex tools_attribute("\\s+(xmlns:)?tools(:[A-Za-z]+)?\\s*=\\s*\"[^\"]*\"");
    Result<std::vector<FragmentElement>> elements = cut_elements(text);
    if (!elements) return fail(elements.error());
    std::set<std::string> removed_names, removed_keys, emitted;
    std::string out;
    for (const FragmentElement& element : *elements) {
        // The line feed is an unambiguous separator because cut_elements ends a tag name at
        // whitespace.
        std::string key = element.name + "\n" + element.android_name;
        bool named = !element.android_name.empty();
        // Elements without android:name are never treated as duplicates; only removeAll can drop
        // them here.
        if (removed_names.count(element.name) || (named && (removed_keys.count(key) || emitted.count(key)))) continue;
        if (element.tools_node == "remove") {
            if (named) removed_keys.insert(key);
            continue;
        }
        if (element.tools_node == "removeAll") {
            removed_names.insert(element.name);
            continue;
        }
        if (named) emitted.insert(key);
        out += "\n" + std::regex_replace(element.text, tools_attribute, "");
    }
    return out;
}

} // namespace ZOQ::Compiler::Android
