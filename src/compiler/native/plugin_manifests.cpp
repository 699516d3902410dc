/*
 * Loads plugin manifests from JSON files and answers questions about them: which plugin a name
 * means, which plugins declare a symbol, and which ones a script uses without requesting them.
 * Loading checks the field rules, then adds the names scanned from the interface file to the
 * manifest's own symbols. The lookups work on that finished vector, and two of them return
 * pointers into it, so it must stay unchanged while those are in use. One tokenizer serves
 * interface files and script text, so comments and literals are skipped alike in both. Plugin
 * names match without regard to case, while uses in a script and export names must match exactly.
 */
#include "native/plugin_manifests.h"

#include "base/ascii_case.h"

#include <Poco/JSON/Parser.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

bool is_manifest_name(const fs::path& path) {
    const std::string name = lower_ascii(path.filename().string());
    // The suffix .zoqplugin.json has 15 characters, so 16 demands at least one before it; a file
    // called just .zoqplugin.json is no manifest.
    return path.extension() == ".zoqplugin" || (name.size() >= 16 && name.ends_with(".zoqplugin.json"));
}

// Empty passes because an absent optional field reads as empty; read_manifest tests the required
// library separately. For example, "nested.so" passes and "sub/nested.so" fails.
bool bare_or_empty(const std::string& name) {
    return name.empty() || (name.find('/') == std::string::npos && name != "." && name != "..");
}

std::string text_of(const Poco::JSON::Object& object, const std::string& key) {
    // Absent, null and inconvertible values all become empty text, so read_manifest needs just an
    // emptiness test for a required field.
    if (!object.has(key) || object.isNull(key)) return "";
    try {
        return object.get(key).convert<std::string>();
    } catch (const Poco::Exception&) {
        return "";
    }
}

// 1 when absent or without an integer form.
bool version_one(const Poco::JSON::Object& object, const std::string& key) {
    if (!object.has(key) || object.isNull(key)) return true;
    try {
        // The conversion also reads text, so "1" passes like 1, while 2 gives false.
        return object.get(key).convert<int>() == 1;
    } catch (const Poco::Exception&) {
        return true;
    }
}

void add_unique_name(std::vector<std::string>& names, const std::string& name) {
    // The linear search keeps the order of first appearance. The comparison is exact, so "Beep"
    // and "beep" both stay.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// False on a null element; a value that is not an array gives nothing.
bool read_string_array(const Poco::JSON::Object& object, const std::string& key, std::vector<std::string>& out) {
    if (!object.has(key) || object.isNull(key) || !object.isArray(key)) return true;
    const Poco::JSON::Array::Ptr array = object.getArray(key);
    for (size_t index = 0; index < array->size(); ++index) {
        // Entries added before the null remain in out, but read_manifest then rejects the whole
        // record.
        if (array->isNull(index)) return false;
        add_unique_name(out, array->get(index).convert<std::string>());
    }
    return true;
}

bool symbol_text(const std::string& text) {
    // The ranges are spelled out, so the result does not depend on the locale: game_play passes,
    // game-play fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// False when "exports" is present and not an object of script names to symbols.
bool read_exports(const Poco::JSON::Object& object, std::map<std::string, std::string>& exports) {
    if (!object.has("exports")) return true;
    // A null value ends here too and rejects the manifest, whereas a null text field or array
    // counts as absent.
    if (!object.isObject("exports")) return false;
    const Poco::JSON::Object::Ptr members = object.getObject("exports");
    for (const auto& [key, value] : *members) {
        if (key.empty() || value.isEmpty()) return false;
        const std::string symbol = value.convert<std::string>();
        if (!symbol_text(symbol)) return false;
        exports[key] = symbol;
    }
    return true;
}

// Fills the record step by step and can leave it half filled on false, so the caller must drop it
// then. Exceptions from parsing or converting, such as for a root that is not an object, also end
// as false.
bool read_manifest(const fs::path& path, PluginManifest& manifest) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        Poco::JSON::Parser parser;
        const Poco::JSON::Object::Ptr object = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
        manifest.name = text_of(*object, "name");
        manifest.library = text_of(*object, "library");
        manifest.header = text_of(*object, "header");
        manifest.interface = text_of(*object, "interface");
        manifest.import_library = text_of(*object, "import_library");
        manifest.include = text_of(*object, "include");
        manifest.manifest_path = path;
        // Must be set before the interface scan below, because plugin_interface_path joins the
        // file name to it.
        manifest.folder = path.parent_path();
        if (!read_string_array(*object, "aliases", manifest.aliases) ||
            !read_string_array(*object, "symbols", manifest.symbols) || !read_exports(*object, manifest.exports))
            return false;
        if (!version_one(*object, "schema") || !version_one(*object, "abi") || manifest.name.empty() ||
            manifest.library.empty())
            return false;
        // Runs before the interface file is opened, so a name with a path in it is refused rather
        // than read.
        for (const std::string* name :
             {&manifest.library, &manifest.header, &manifest.interface, &manifest.import_library, &manifest.include})
            if (!bare_or_empty(*name)) return false;
        // An interface file that cannot be opened yields no names and the manifest is still
        // accepted; check_plugin_interfaces reports the file once the plugin is requested.
        if (!manifest.interface.empty())
            for (const std::string& name : scan_interface_names(plugin_interface_path(manifest)))
                add_unique_name(manifest.symbols, name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::vector<PluginManifest> read_plugin_manifests(const std::vector<fs::path>& folders) {
    std::vector<PluginManifest> manifests;
    // The set seen holds lower-cased paths, so a folder listed twice has its files read once;
    // taken holds the lower-cased names of accepted manifests.
    std::set<std::string> seen, taken;
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        // A failed increment ends this folder. A failed is_regular_file skips only its entry,
        // since the next successful increment clears the error.
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            if (!it->is_regular_file(error) || !is_manifest_name(path) ||
                !seen.insert(lower_ascii(path.lexically_normal().string())).second)
                continue;
            PluginManifest manifest;
            // The name is taken only after the manifest was accepted, so a rejected file does not
            // block a valid one of the same name. Earlier folders win; within one folder the order
            // of the directory iteration decides.
            if (read_manifest(path, manifest) && taken.insert(lower_ascii(manifest.name)).second)
                manifests.push_back(std::move(manifest));
        }
    }
    std::stable_sort(manifests.begin(), manifests.end(), [](const PluginManifest& a, const PluginManifest& b) {
        return lower_ascii(a.name) < lower_ascii(b.name); // bytes compare as unsigned
    });
    return manifests;
}

const PluginManifest* find_plugin_manifest(const std::vector<PluginManifest>& manifests, const std::string& name) {
    const std::string wanted = lower_ascii(name);
    for (const PluginManifest& manifest : manifests) {
        // Name and aliases are tested record by record, so an alias of an earlier record wins over
        // the equal name of a later one.
        if (lower_ascii(manifest.name) == wanted) return &manifest;
        for (const std::string& alias : manifest.aliases)
            if (lower_ascii(alias) == wanted) return &manifest;
    }
    return nullptr;
}

std::vector<const PluginManifest*> find_plugins_declaring_symbol(const std::vector<PluginManifest>& manifests,
                                                                 const std::string& symbol) {
    const std::string wanted = lower_ascii(symbol);
    std::vector<const PluginManifest*> result;
    for (const PluginManifest& manifest : manifests) {
        for (const std::string& entry : manifest.symbols) {
            const std::string lower = lower_ascii(entry);
            const size_t dot = lower.rfind('.');
            // The entry Sound.play matches both "sound.play" and "play". The member is the text
            // after the last dot, so A.B.c answers to "c" but not to "b.c".
            if (lower == wanted || (dot != std::string::npos && lower.substr(dot + 1) == wanted)) {
                result.push_back(&manifest);
                break;
            }
        }
    }
    return result;
}

namespace {

std::vector<std::string> symbol_parts(const std::string& symbol) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= symbol.size();) {
        // The cap turns a missing dot into the end of the text; npos + 1 would wrap to 0 and the
        // loop would start over. Sound.play gives Sound and start 6, then play and start 11, which
        // ends the loop. Empty pieces, as in a..b, are dropped.
        const size_t dot = std::min(symbol.find('.', start), symbol.size());
        if (dot > start) parts.push_back(symbol.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

// Where each token that begins a symbol stands, in text order.
using TokenPlaces = std::unordered_map<std::string, std::vector<size_t>>;

// The parts one after the other, joined by "." tokens.
bool uses_symbol(const std::vector<std::string>& tokens, const TokenPlaces& places,
                 const std::vector<std::string>& parts) {
    if (parts.empty()) return false;
    const auto found = places.find(parts.front());
    if (found == places.end()) return false;
    // Counts the parts and the dots between them: Sound.play spans 3 tokens, where offset 1 must
    // be a dot and offset 2 must be parts[1]. A single part spans 1 token, so its first place
    // already matches.
    const size_t length = parts.size() * 2 - 1;
    for (const size_t start : found->second) {
        // Places ascend, so once one start leaves too few tokens, the later ones do too.
        if (start + length > tokens.size()) return false;
        bool matches = true;
        for (size_t index = 1; index < length && matches; ++index)
            matches = tokens[start + index] == (index % 2 == 0 ? parts[index / 2] : ".");
        if (matches) return true;
    }
    return false;
}

bool identifier_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifier_char(unsigned char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }

} // namespace

std::vector<PluginUse> find_unrequested_plugin_uses(const std::vector<PluginManifest>& manifests,
                                                    const std::string& script_text,
                                                    const std::vector<std::string>& requested) {
    // Requests are turned into manifest names, so that an alias also marks its plugin as
    // requested.
    std::set<std::string> wanted;
    for (const std::string& name : requested) {
        const PluginManifest* manifest = find_plugin_manifest(manifests, name);
        wanted.insert(lower_ascii(manifest ? manifest->name : name));
    }
    std::vector<const PluginManifest*> unrequested;
    TokenPlaces places;
    for (const PluginManifest& manifest : manifests) {
        if (wanted.contains(lower_ascii(manifest.name))) continue;
        unrequested.push_back(&manifest);
        // Creates an empty entry for each first part before the script is scanned, so the token
        // pass below stores positions for these words only.
        for (const std::string& symbol : manifest.symbols)
            if (const std::vector<std::string> parts = symbol_parts(symbol); !parts.empty()) places[parts.front()];
    }
    // With no symbol left to look for, the script need not be scanned.
    if (places.empty()) return {};
    const std::vector<std::string> tokens = scan_source_tokens(script_text);
    for (size_t at = 0; at < tokens.size(); ++at)
        if (const auto found = places.find(tokens[at]); found != places.end()) found->second.push_back(at);
    std::vector<PluginUse> uses;
    for (const PluginManifest* manifest : unrequested)
        for (const std::string& symbol : manifest->symbols) {
            if (!uses_symbol(tokens, places, symbol_parts(symbol))) continue;
            uses.push_back({manifest->name, symbol});
            // One use per plugin is enough. It follows the order of the manifest's symbols, not
            // the position in the script.
            break;
        }
    return uses;
}

// Tries the exact name, then for a dotted name the getter before the setter. With only
// Sound.get_loud exported, Sound.loud splits into "Sound." and "loud" and is found through get_. A
// name without a dot gets no accessor try.
std::string exported_symbol_for(const PluginManifest& manifest, const std::string& script_name) {
    if (const auto found = manifest.exports.find(script_name); found != manifest.exports.end()) return found->second;
    const size_t dot = script_name.rfind('.');
    if (dot == std::string::npos) return "";
    const std::string prefix = script_name.substr(0, dot + 1), member = script_name.substr(dot + 1);
    for (const char* accessor : {"get_", "set_"})
        if (const auto found = manifest.exports.find(prefix + accessor + member); found != manifest.exports.end())
            return found->second;
    return "";
}

// The empty test matters: joining an empty name to the folder would give the folder's own path
// instead of an empty one.
fs::path plugin_interface_path(const PluginManifest& manifest) {
    return manifest.interface.empty() ? fs::path() : manifest.folder / manifest.interface;
}

// A single forward pass in which bytes that fit no branch, such as spaces and most operators, are
// dropped. A double colon comes out as two ":" tokens, which is why Sound::play does not count as
// a use of Sound.play.
std::vector<std::string> scan_source_tokens(const std::string& text) {
    std::vector<std::string> tokens;
    const size_t size = text.size();
    for (size_t at = 0; at < size;) {
        const unsigned char c = text[at];
        if (c == '/' && at + 1 < size && text[at + 1] == '/') {
            at = std::min(text.find('\n', at), size);
        } else if (c == '/' && at + 1 < size && text[at + 1] == '*') {
            // The search begins after the opening mark, so its star cannot also serve the closing
            // one. An unclosed comment takes the rest of the text.
            const size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? size : end + 2;
        } else if (c == '"' || c == '\'') {
            // A backslash skips the byte after it, so an escaped quote does not end the literal.
            // In an unclosed literal the index can run past size, which the outer loop test then
            // catches.
            for (++at; at < size && text[at] != static_cast<char>(c); ++at)
                if (text[at] == '\\') ++at;
            ++at;
        } else if (std::string_view("(),.:;[]{}").find(static_cast<char>(c)) != std::string_view::npos) {
            tokens.emplace_back(1, static_cast<char>(c));
            ++at;
        } else if (identifier_start(c)) {
            const size_t start = at;
            while (at < size && identifier_char(text[at])) ++at;
            tokens.push_back(text.substr(start, at - start));
        } else {
            ++at;
        }
    }
    return tokens;
}

// Walks the tokens once with a brace counter and a stack of open class bodies. A file that cannot
// be opened gives an empty list, the same as one that declares nothing.
std::vector<std::string> scan_interface_names(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::vector<std::string> tokens =
        scan_source_tokens({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    // These words can stand before "(" without naming a function.
    static const std::set<std::string> reserved{"if",     "for",    "while", "switch", "return", "cast",
                                                "sizeof", "typeof", "super", "this",   "try",    "catch"};
    struct Scope {
        std::string name;
        // The brace level of the class body, which tells its closing brace from those of the
        // functions inside.
        int depth;
    };
    std::vector<Scope> scopes;
    std::vector<std::string> names;
    // A class name whose opening brace has not come yet.
    std::string pending;
    int depth = 0;
    for (size_t index = 0; index < tokens.size(); ++index) {
        const std::string& token = tokens[index];
        const bool has_next = index + 1 < tokens.size();
        if ((token == "class" || token == "struct" || token == "interface") && has_next) {
            pending = tokens[index + 1];
            add_unique_name(names, pending);
        } else if (token == "{") {
            ++depth;
            // The exchange clears pending, so the next brace inside the body opens no second
            // scope. A namespace brace only raises the depth, which leaves its functions with bare
            // names.
            if (!pending.empty()) scopes.push_back({std::exchange(pending, ""), depth});
        } else if (token == "}") {
            // Compared before the decrement, because the scope stored the level after its own
            // opening brace was counted.
            if (!scopes.empty() && scopes.back().depth == depth) scopes.pop_back();
            if (depth > 0) --depth;
        } else if (has_next && tokens[index + 1] == "(" && identifier_start(token[0]) && !reserved.contains(token)) {
            if (scopes.empty()) {
                add_unique_name(names, token);
                continue;
            }
            // Only the innermost class qualifies a member: a function of Inner inside Sound is
            // recorded as Inner.sizeof_x.
            const std::string& scope = scopes.back().name;
            add_unique_name(names, scope + "." + token);
            for (const char* accessor : {"get_", "set_"})
                if (token.size() > 4 && token.starts_with(accessor))
                    add_unique_name(names, scope + "." + token.substr(4));
        }
    }
    return names;
}

} // namespace ZOQ::Compiler
