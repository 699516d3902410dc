// ZOQ SDK: HTTP, FTP and socket members, HTTP constants, and resource identifiers.
#pragma once

// Declared indented: the bindings generator takes a class at column 0 for one the SDK defines.
// clang-format off
namespace spec {
    class path;
}
// clang-format on

struct zoq_uri_detail {
    static bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
    // Percent-encodes every byte that is neither unreserved nor one of `keep`.
    static std::string encode(std::string_view text, std::string_view keep) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text)
            if (unreserved(c) || (keep.find(static_cast<char>(c)) != std::string_view::npos && c != '%'))
                out += static_cast<char>(c);
            else
                out += '%', out += digits[c >> 4], out += digits[c & 15];
        return out;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    static std::string decode(std::string_view text, bool plus_as_space = false) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%') {
                if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0)
                    zoq_raise("invalid percent encoding in \"" + std::string(text) + "\"");
                out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
                i += 2;
            } else {
                out += plus_as_space && text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static uint16 well_known_port(const std::string& scheme) {
        static const std::pair<const char*, uint16> ports[] = {
            {"ftp", 21},   {"ssh", 22},   {"telnet", 23}, {"smtp", 25},  {"dns", 53},    {"http", 80},
            {"ws", 80},    {"nntp", 119}, {"imap", 143},  {"ldap", 389}, {"https", 443}, {"wss", 443},
            {"rtsp", 554}, {"sip", 5060}, {"sips", 5061}, {"xmpp", 5222}};
        for (const auto& [name, port] : ports)
            if (scheme == name) return port;
        return 0;
    }
    // RFC 3986's removal of "." and ".." segments.
    static std::string remove_dots(const std::string& path) {
        std::vector<std::string> kept;
        size_t start = 0;
        const bool absolute = path.starts_with('/');
        if (absolute) start = 1;
        bool trailing = false;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string segment = path.substr(start, end - start);
            trailing = segment == "." || segment == "..";
            if (segment == "..") {
                if (!kept.empty()) kept.pop_back();
            } else if (segment != ".") {
                kept.push_back(segment);
            }
            start = end + 1;
        }
        std::string out = absolute ? "/" : "";
        for (size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
        if (trailing && !out.ends_with('/')) out += '/';
        return out;
    }
};

namespace spec {

// A URI with its parts: the host, path, user information and fragment are held decoded, the
// query as written (get_query decodes it).
class uri {
public:
    uri() = default;
    uri(const string& text) { parse(text.str()); }
    uri(const string& scheme, const string& path_etc) {
        set_scheme(scheme);
        set_path_etc(path_etc);
    }
    uri(const string& scheme, const string& authority, const string& path_etc) {
        set_scheme(scheme);
        set_authority(authority);
        set_path_etc(path_etc);
    }
    uri(const string& scheme, const string& authority, const string& path, const string& query,
        const string& fragment = "") {
        set_scheme(scheme);
        set_authority(authority);
        path_ = path.str();
        set_query(query);
        fragment_ = fragment.str();
    }
    uri(const uri& base_uri, const string& relative_uri) : uri(base_uri) { resolve(relative_uri); }
    // A file URI of a path.
    template <std::same_as<spec::path> P>
    uri(const P& path) : scheme_("file") {
        path_ = static_cast<string>(path.opImplConv()).str();
        if (!path_.starts_with('/')) path_.insert(0, "/");
    }

    bool opEquals(const uri& other) const { return text() == other.text(); }
    bool opEquals(const string& other) const { return opEquals(uri(other)); }
    bool operator==(const uri& other) const { return opEquals(other); }
    void clear() { *this = uri(); }
    string opImplConv() const { return text(); }
    operator string() const { return text(); }

    string get_scheme() const { return scheme_; }
    void set_scheme(const string& scheme) {
        scheme_ = zoq_uri_detail::lower(scheme.str());
        if (scheme_.find_first_of(":/?#") != std::string::npos)
            zoq_raise("invalid URI scheme \"" + scheme.str() + "\"");
    }
    string get_user_info() const { return user_info_; }
    void set_user_info(const string& user_info) { user_info_ = zoq_uri_detail::decode(user_info.str()); }
    string get_host() const { return host_; }
    void set_host(const string& host) { host_ = host.str(); }
    // The port given, or the scheme's well-known one.
    uint16 get_port() const { return port_ ? port_ : zoq_uri_detail::well_known_port(scheme_); }
    void set_port(uint16 port) { port_ = port; }
    uint16 get_specified_port() const { return port_; }
    string get_authority() const {
        std::string out;
        if (!user_info_.empty()) out += zoq_uri_detail::encode(user_info_, "!$&'()*+,;=:") + "@";
        out += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        if (port_ && port_ != zoq_uri_detail::well_known_port(scheme_)) out += ":" + std::to_string(port_);
        return out;
    }
    void set_authority(const string& authority) {
        user_info_.clear(), host_.clear(), port_ = 0;
        parse_authority(authority.str());
        authority_ = true;
    }
    string get_path() const { return path_; }
    void set_path(const string& path) { path_ = zoq_uri_detail::decode(path.str()); }
    string get_query() const { return zoq_uri_detail::decode(query_); }
    void set_query(const string& query) { query_ = zoq_uri_detail::encode(query.str(), "!$&'()*+,;=:@/?"); }
    void add_query_parameter(const string& param, const string& value = "") {
        const std::string_view keep = "!$'()*,;:@/?";
        if (!query_.empty()) query_ += '&';
        query_ += zoq_uri_detail::encode(param.str(), keep);
        if (!value.str().empty()) query_ += "=" + zoq_uri_detail::encode(value.str(), keep);
    }
    string get_raw_query() const { return query_; }
    void set_raw_query(const string& query) { query_ = query.str(); }
    string get_fragment() const { return fragment_; }
    void set_fragment(const string& fragment) { fragment_ = fragment.str(); }
    string get_raw_fragment() const { return encoded_fragment(); }
    void set_raw_fragment(const string& fragment) { fragment_ = zoq_uri_detail::decode(fragment.str()); }
    string get_path_etc() const {
        std::string out = encoded_path();
        if (!query_.empty()) out += "?" + query_;
        if (!fragment_.empty()) out += "#" + encoded_fragment();
        return out;
    }
    void set_path_etc(const string& path_etc) {
        path_.clear(), query_.clear(), fragment_.clear();
        parse_path_etc(path_etc.str());
    }
    string get_path_and_query() const {
        std::string out = encoded_path();
        if (!query_.empty()) out += "?" + query_;
        return out;
    }
    // This URI as the base of a relative reference, by the rules of RFC 3986.
    void resolve(const string& relative_uri) { resolve(uri(relative_uri)); }
    void resolve(const uri& relative) {
        if (!relative.scheme_.empty()) {
            *this = relative;
            path_ = zoq_uri_detail::remove_dots(path_);
            return;
        }
        fragment_ = relative.fragment_;
        if (relative.has_authority()) {
            user_info_ = relative.user_info_, host_ = relative.host_, port_ = relative.port_;
            path_ = zoq_uri_detail::remove_dots(relative.path_);
            query_ = relative.query_;
            return;
        }
        if (relative.path_.empty()) {
            if (!relative.query_.empty()) query_ = relative.query_;
            return;
        }
        if (relative.path_.starts_with('/')) {
            path_ = zoq_uri_detail::remove_dots(relative.path_);
        } else {
            const size_t slash = path_.rfind('/');
            const std::string merged = slash == std::string::npos ? (has_authority() ? "/" : "") + relative.path_
                                                                  : path_.substr(0, slash + 1) + relative.path_;
            path_ = zoq_uri_detail::remove_dots(merged);
        }
        query_ = relative.query_;
    }
    bool get_is_relative() const { return scheme_.empty(); }
    bool get_is_empty() const {
        return scheme_.empty() && user_info_.empty() && host_.empty() && port_ == 0 && path_.empty() &&
               query_.empty() && fragment_.empty();
    }
    // Lower-case host and no dot segments; true when that changed the URI.
    bool normalize() {
        const std::string before = text();
        host_ = zoq_uri_detail::lower(host_);
        path_ = zoq_uri_detail::remove_dots(path_);
        return text() != before;
    }
    // The query's name and value pairs, decoded.
    zoq_handle<zoq_array<zoq_array<string>>> get_query_parameters(bool plus_as_space = true) const {
        auto pairs = zoq_make_handle<zoq_array<zoq_array<string>>>();
        size_t start = 0;
        while (start < query_.size()) {
            size_t end = query_.find('&', start);
            if (end == std::string::npos) end = query_.size();
            const std::string_view item = std::string_view(query_).substr(start, end - start);
            if (!item.empty()) {
                const size_t equals = item.find('=');
                zoq_array<string> pair;
                pair.insert_last(zoq_uri_detail::decode(item.substr(0, equals), plus_as_space));
                pair.insert_last(equals == std::string_view::npos
                                     ? std::string()
                                     : zoq_uri_detail::decode(item.substr(equals + 1), plus_as_space));
                pairs->insert_last(pair);
            }
            start = end + 1;
        }
        return pairs;
    }
    zoq_handle<zoq_array<string>> get_path_segments() const {
        auto segments = zoq_make_handle<zoq_array<string>>();
        size_t start = 0;
        while (start < path_.size()) {
            size_t end = path_.find('/', start);
            if (end == std::string::npos) end = path_.size();
            if (end > start) segments->insert_last(path_.substr(start, end - start));
            start = end + 1;
        }
        return segments;
    }

private:
    std::string scheme_, user_info_, host_, path_, query_, fragment_;
    uint16 port_ = 0;
    bool authority_ = false;

    bool has_authority() const { return authority_ || !host_.empty(); }
    std::string encoded_path() const { return zoq_uri_detail::encode(path_, "!$&'()*+,;=:@/"); }
    std::string encoded_fragment() const { return zoq_uri_detail::encode(fragment_, "!$&'()*+,;=:@/?"); }
    std::string text() const {
        std::string out;
        if (!scheme_.empty()) out += scheme_ + ":";
        if (has_authority()) out += "//" + get_authority().str();
        return out + get_path_etc().str();
    }
    void parse(const std::string& text) {
        if (text.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos)
            zoq_raise("a URI holds no blanks or control characters: \"" + text + "\"");
        std::string_view rest = text;
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos && colon > 0 && colon < rest.find_first_of("/?#") &&
            std::isalpha(static_cast<unsigned char>(rest[0]))) {
            set_scheme(std::string(rest.substr(0, colon)));
            rest.remove_prefix(colon + 1);
        }
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            const size_t end = rest.find_first_of("/?#");
            parse_authority(std::string(rest.substr(0, end)));
            authority_ = true;
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        }
        parse_path_etc(std::string(rest));
    }
    void parse_authority(const std::string& authority) {
        std::string_view rest = authority;
        const size_t at = rest.rfind('@');
        if (at != std::string_view::npos) {
            user_info_ = zoq_uri_detail::decode(rest.substr(0, at));
            rest.remove_prefix(at + 1);
        }
        std::string_view port;
        if (rest.starts_with('[')) {
            const size_t close = rest.find(']');
            if (close == std::string_view::npos)
                zoq_raise("an IPv6 host without its \"]\" in the URI authority \"" + authority + "\"");
            host_ = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
            if (!rest.empty() && rest[0] != ':') zoq_raise("invalid URI authority \"" + authority + "\"");
            if (!rest.empty()) port = rest.substr(1);
        } else {
            const size_t colon = rest.rfind(':');
            host_ = zoq_uri_detail::decode(rest.substr(0, colon));
            if (colon != std::string_view::npos) port = rest.substr(colon + 1);
        }
        port_ = 0;
        if (!port.empty()) {
            unsigned value = 0;
            const auto parsed = std::from_chars(port.data(), port.data() + port.size(), value);
            if (parsed.ec != std::errc() || parsed.ptr != port.data() + port.size() || value > 65535)
                zoq_raise("invalid URI port \"" + std::string(port) + "\"");
            port_ = static_cast<uint16>(value);
        }
    }
    void parse_path_etc(const std::string& text) {
        std::string_view rest = text;
        const size_t hash = rest.find('#');
        if (hash != std::string_view::npos) {
            fragment_ = zoq_uri_detail::decode(rest.substr(hash + 1));
            rest = rest.substr(0, hash);
        }
        const size_t question = rest.find('?');
        if (question != std::string_view::npos) {
            query_ = std::string(rest.substr(question + 1));
            rest = rest.substr(0, question);
        }
        path_ = zoq_uri_detail::decode(rest);
    }
};

} // namespace spec
