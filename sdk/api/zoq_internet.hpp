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

// clang-format off
extern "C" {
    // An IPv4 (family 2) or IPv6 (23) address in network byte order, with a port and a scope.
    struct zoq_runtime_address {
        int family;
        unsigned short port;
        unsigned char bytes[16];
        unsigned int scope;
    };
    const char* zoq_runtime_last_error(void);
    int zoq_runtime_net_parse(const char* text, zoq_runtime_address* out);
    void zoq_runtime_net_format(const zoq_runtime_address* address, char* out, size_t size);
    int zoq_runtime_net_resolve(const char* host, int family, zoq_runtime_address* out, size_t max, size_t* count,
                                char** canonical);
    int zoq_runtime_net_reverse(const zoq_runtime_address* address, char* out, size_t size);
    int zoq_runtime_net_host_name(char* out, size_t size);
    int zoq_runtime_net_interfaces(int broadcast, zoq_runtime_address* out, size_t max, size_t* count);
    long long zoq_runtime_net_socket(int family, int type);
    void zoq_runtime_net_close(long long s);
    int zoq_runtime_net_bind(long long s, const zoq_runtime_address* address, int reuse_address, int v6_only);
    int zoq_runtime_net_listen(long long s, int backlog);
    int zoq_runtime_net_poll(long long s, long long microseconds, int mode);
    long long zoq_runtime_net_accept(long long s, zoq_runtime_address* peer);
    int zoq_runtime_net_set_blocking(long long s, int blocking);
    int zoq_runtime_net_connect(long long s, const zoq_runtime_address* address, long long microseconds, int wait);
    long long zoq_runtime_net_send(long long s, const char* data, size_t size, int flags, const zoq_runtime_address* to);
    long long zoq_runtime_net_receive(long long s, char* out, size_t size, int flags, zoq_runtime_address* from);
    int zoq_runtime_net_shutdown(long long s, int how);
    int zoq_runtime_net_address_of(long long s, int peer, zoq_runtime_address* out);
    int zoq_runtime_net_available(long long s);
    int zoq_runtime_net_set_option(long long s, int level, int option, const void* value, size_t size);
    int zoq_runtime_net_get_option(long long s, int level, int option, void* value, size_t* size);
    int zoq_runtime_net_set(long long s, int which, long long value);
    int zoq_runtime_net_get(long long s, int which, long long* value);
    int zoq_runtime_net_membership(long long s, const zoq_runtime_address* group, int join);
}
// clang-format on

namespace spec {
enum ip_address_family : int32 { IP_FAMILY_UNKNOWN = 0, IP_FAMILY_unix_local = 1, IP_FAMILY_IPV4 = 2, IP_FAMILY_IPV6 = 23 };
} // namespace spec
enum socket_type : int32 { SOCKET_TYPE_STREAM = 1, SOCKET_TYPE_DATAGRAM = 2, SOCKET_TYPE_RAW = 3 };
enum socket_select_mode : int32 { SOCKET_SELECT_READ = 1, SOCKET_SELECT_WRITE = 2, SOCKET_SELECT_ERROR = 4 };

struct zoq_net_detail {
    // Raises the runtime's message when a call failed.
    static long long check(long long result) {
        if (result < 0) zoq_raise(zoq_runtime_last_error());
        return result;
    }
    static std::string format(const zoq_runtime_address& address) {
        char text[80];
        zoq_runtime_net_format(&address, text, sizeof text);
        return text;
    }
    static int family_code(int32 family) {
        if (family == spec::IP_FAMILY_IPV4 || family == spec::IP_FAMILY_IPV6 || family == spec::IP_FAMILY_UNKNOWN)
            return family;
        zoq_raise("the address family " + std::to_string(family) + " is not available in this runtime");
    }
    // The addresses of a host name or a numeric address; `family` 0 takes any.
    static std::vector<zoq_runtime_address> resolve(const std::string& host, int family, std::string* canonical) {
        if (host.find('\0') != std::string::npos) zoq_raise("a host name holds a null character");
        zoq_runtime_address found[32];
        size_t count = 0;
        char* name = nullptr;
        check(zoq_runtime_net_resolve(host.c_str(), family, found, 32, &count, canonical ? &name : nullptr));
        if (canonical) *canonical = name ? name : host;
        std::free(name);
        if (count == 0) zoq_raise("the host \"" + host + "\" has no address");
        return {found, found + count};
    }
    // A numeric address as it stands, else the first address of the name (IPv4 first).
    static zoq_runtime_address host_address(const std::string& host, int family) {
        zoq_runtime_address address{};
        if (zoq_runtime_net_parse(host.c_str(), &address) == 0 && (!family || address.family == family))
            return address;
        const std::vector<zoq_runtime_address> found = resolve(host, family, nullptr);
        for (const zoq_runtime_address& candidate : found)
            if (candidate.family == spec::IP_FAMILY_IPV4) return candidate;
        return found.front();
    }
    static uint16 port_number(std::string_view text) {
        unsigned value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value > 65535)
            zoq_raise("invalid port \"" + std::string(text) + "\"");
        return static_cast<uint16>(value);
    }
};

namespace spec {

// An IPv4 or IPv6 host address; engine operands, so that &, | and ^ reach opAnd, opOr and opXor.
class ip_address : public zoq_engine_object {
public:
    explicit ip_address(zoq_engine_tag) : ip_address() {}
    ip_address() { raw_.family = IP_FAMILY_IPV4; }
    ip_address(ip_address_family family) { raw_.family = zoq_net_detail::family_code(family) ? family : IP_FAMILY_IPV4; }
    ip_address(const string& addr) {
        if (addr.str().find('\0') != std::string::npos || zoq_runtime_net_parse(addr.str().c_str(), &raw_) != 0)
            zoq_raise("invalid IP address \"" + addr.str() + "\"");
        raw_.port = 0;
    }
    ip_address(const string& addr, ip_address_family family) : ip_address(addr) {
        if (raw_.family != zoq_net_detail::family_code(family))
            zoq_raise("the IP address \"" + addr.str() + "\" is not of the family asked for");
    }
    explicit ip_address(const zoq_runtime_address& raw) : raw_(raw) { raw_.port = 0; }

    bool get_is_v4() const { return raw_.family == IP_FAMILY_IPV4; }
    bool get_is_v6() const { return raw_.family == IP_FAMILY_IPV6; }
    bool get_is_wildcard() const { return std::all_of(raw_.bytes, raw_.bytes + size(), [](unsigned char b) { return b == 0; }); }
    bool get_is_broadcast() const { return get_is_v4() && v4() == 0xFFFFFFFFu; }
    bool get_is_loopback() const {
        if (get_is_v4()) return (v4() >> 24) == 127;
        return word(0) == 0 && word(1) == 0 && word(2) == 0 && word(3) == 0 && word(4) == 0 && word(5) == 0 &&
               word(6) == 0 && word(7) == 1;
    }
    bool get_is_multicast() const { return get_is_v4() ? (v4() & 0xF0000000u) == 0xE0000000u : raw_.bytes[0] == 0xFF; }
    bool get_is_unicast() const { return !get_is_wildcard() && !get_is_broadcast() && !get_is_multicast(); }
    bool get_is_link_local() const {
        return get_is_v4() ? (v4() & 0xFFFF0000u) == 0xA9FE0000u : (word(0) & 0xFFC0) == 0xFE80;
    }
    bool get_is_site_local() const {
        if (get_is_v4())
            return (v4() & 0xFF000000u) == 0x0A000000u || (v4() & 0xFFF00000u) == 0xAC100000u ||
                   (v4() & 0xFFFF0000u) == 0xC0A80000u;
        return (word(0) & 0xFFC0) == 0xFEC0 || (word(0) & 0xFE00) == 0xFC00;
    }
    bool get_is_IPV4_compatible() const { return get_is_v4() || leading_zero_words(6); }
    bool get_is_IPV4_mapped() const { return get_is_v4() || (leading_zero_words(5) && word(5) == 0xFFFF); }
    bool get_is_well_known_multicast() const {
        return get_is_v4() ? (v4() & 0xFFFFFF00u) == 0xE0000000u : (word(0) & 0xFFF0) == 0xFF00;
    }
    bool get_is_node_local_multicast() const { return get_is_v6() && (word(0) & 0xFF0F) == 0xFF01; }
    bool get_is_link_local_multicast() const {
        return get_is_v4() ? (v4() & 0xFF000000u) == 0xE0000000u : (word(0) & 0xFF0F) == 0xFF02;
    }
    bool get_is_site_local_multicast() const {
        return get_is_v4() ? (v4() & 0xFFFF0000u) == 0xEFFF0000u : (word(0) & 0xFF0F) == 0xFF05;
    }
    bool get_is_org_local_multicast() const {
        return get_is_v4() ? (v4() & 0xFFFF0000u) == 0xEFC00000u : (word(0) & 0xFF0F) == 0xFF08;
    }
    bool get_is_global_multicast() const {
        return get_is_v4() ? v4() >= 0xE0000100u && v4() <= 0xEEFFFFFFu : (word(0) & 0xFF0F) == 0xFF0E;
    }
    ip_address_family get_family() const { return static_cast<ip_address_family>(raw_.family); }
    uint get_scope() const { return raw_.scope; }
    string opImplConv() const { return string(zoq_net_detail::format(raw_)); }
    operator string() const { return opImplConv(); }
    bool opEquals(const ip_address& addr) const { return opCmp(addr) == 0; }
    bool operator==(const ip_address& addr) const { return opEquals(addr); }
    int opCmp(const ip_address& other) const {
        if (raw_.family != other.raw_.family) return raw_.family < other.raw_.family ? -1 : 1;
        const int order = std::memcmp(raw_.bytes, other.raw_.bytes, size());
        if (order) return order < 0 ? -1 : 1;
        return (raw_.scope > other.raw_.scope) - (raw_.scope < other.raw_.scope);
    }
    ip_address opAnd(const ip_address& addr) const {
        return combine(addr, [](unsigned char a, unsigned char b) { return a & b; });
    }
    ip_address opOr(const ip_address& addr) const {
        return combine(addr, [](unsigned char a, unsigned char b) { return a | b; });
    }
    ip_address opXor(const ip_address& addr) const {
        return combine(addr, [](unsigned char a, unsigned char b) { return a ^ b; });
    }
    ip_address operator~() const { return opCom(); }
    ip_address opCom() const {
        ip_address result = *this;
        for (size_t i = 0; i < size(); ++i) result.raw_.bytes[i] = static_cast<unsigned char>(~raw_.bytes[i]);
        return result;
    }
    // The bits up to the last set one, as for a netmask.
    uint get_prefix_length() const {
        for (size_t i = size(); i-- > 0;)
            if (raw_.bytes[i]) return static_cast<uint>(i * 8 + 8 - std::countr_zero(static_cast<unsigned>(raw_.bytes[i])));
        return 0;
    }
    void mask(const ip_address& mask) { *this = opAnd(mask); }
    void mask(const ip_address& mask, const ip_address& set) { *this = opAnd(mask).opOr(set.opAnd(mask.opCom())); }

    const zoq_runtime_address& zoq_raw() const { return raw_; }

private:
    zoq_runtime_address raw_{};
    size_t size() const { return raw_.family == IP_FAMILY_IPV6 ? 16 : 4; }
    uint32_t v4() const {
        return uint32_t(raw_.bytes[0]) << 24 | uint32_t(raw_.bytes[1]) << 16 | uint32_t(raw_.bytes[2]) << 8 | raw_.bytes[3];
    }
    unsigned word(int i) const { return unsigned(raw_.bytes[2 * i]) << 8 | raw_.bytes[2 * i + 1]; }
    bool leading_zero_words(int count) const {
        for (int i = 0; i < count; ++i)
            if (word(i)) return false;
        return true;
    }
    template <class F>
    ip_address combine(const ip_address& other, F f) const {
        if (raw_.family != other.raw_.family) zoq_raise("the IP addresses are of different families");
        ip_address result = *this;
        for (size_t i = 0; i < size(); ++i) result.raw_.bytes[i] = static_cast<unsigned char>(f(raw_.bytes[i], other.raw_.bytes[i]));
        return result;
    }
};

inline ip_address wildcard_ip_address(ip_address_family family) { return ip_address(family); }
inline ip_address broadcast_ip_address() { return ip_address(string("255.255.255.255")); }
inline bool parse_ip_address(const string& addr_in, ip_address& addr_out) {
    zoq_runtime_address raw{};
    if (addr_in.str().find('\0') != std::string::npos || zoq_runtime_net_parse(addr_in.str().c_str(), &raw) != 0)
        return false;
    addr_out = ip_address(raw);
    return true;
}

} // namespace spec

// A host address with a port.
class socket_address : public zoq_engine_object {
public:
    explicit socket_address(zoq_engine_tag) : socket_address() {}
    socket_address() { raw_.family = spec::IP_FAMILY_IPV4; }
    socket_address(spec::ip_address_family family) : socket_address(family, uint16(0)) {}
    socket_address(uint16 port) : socket_address() { raw_.port = port; }
    socket_address(const spec::ip_address& addr, uint16 port) : raw_(addr.zoq_raw()) { raw_.port = port; }
    // "host:port", with an IPv6 host in brackets.
    socket_address(const string& host_and_port) { parse(host_and_port.str(), 0); }
    socket_address(const string& host, uint16 port) : socket_address(spec::IP_FAMILY_UNKNOWN, host, port) {}
    socket_address(spec::ip_address_family family, uint16 port) {
        raw_.family = zoq_net_detail::family_code(family) ? family : spec::IP_FAMILY_IPV4;
        raw_.port = port;
    }
    socket_address(spec::ip_address_family family, const string& addr) { parse(addr.str(), zoq_net_detail::family_code(family)); }
    socket_address(spec::ip_address_family family, const string& host, uint16 port) {
        raw_ = zoq_net_detail::host_address(host.str(), zoq_net_detail::family_code(family));
        raw_.port = port;
    }
    socket_address(spec::ip_address_family family, const string& host, const string& port)
        : socket_address(family, host, zoq_net_detail::port_number(port.str())) {}
    explicit socket_address(const zoq_runtime_address& raw) : raw_(raw) {}

    spec::ip_address get_host() const { return spec::ip_address(raw_); }
    uint16 get_port() const { return raw_.port; }
    spec::ip_address_family get_family() const { return static_cast<spec::ip_address_family>(raw_.family); }
    string opImplConv() const {
        const std::string host = zoq_net_detail::format(raw_);
        return string((raw_.family == spec::IP_FAMILY_IPV6 ? "[" + host + "]" : host) + ":" + std::to_string(raw_.port));
    }
    operator string() const { return opImplConv(); }
    int opCmp(const socket_address& other) const {
        const int hosts = get_host().opCmp(other.get_host());
        if (hosts) return hosts;
        return (raw_.port > other.raw_.port) - (raw_.port < other.raw_.port);
    }
    bool operator==(const socket_address& other) const { return opCmp(other) == 0; }
    const zoq_runtime_address& zoq_raw() const { return raw_; }

private:
    zoq_runtime_address raw_{};
    void parse(const std::string& text, int family) {
        std::string host, port;
        if (text.starts_with('[')) {
            const size_t close = text.find(']');
            if (close == std::string::npos || text.compare(close + 1, 1, ":") != 0)
                zoq_raise("invalid socket address \"" + text + "\"");
            host = text.substr(1, close - 1);
            port = text.substr(close + 2);
        } else {
            const size_t colon = text.rfind(':');
            if (colon == std::string::npos) zoq_raise("invalid socket address \"" + text + "\": no port");
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        raw_ = zoq_net_detail::host_address(host, family);
        raw_.port = zoq_net_detail::port_number(port);
    }
};

// The result of a name lookup.
class dns_host_entry {
public:
    explicit dns_host_entry(zoq_engine_tag) {}
    dns_host_entry() = default;
    dns_host_entry(std::string name, std::vector<spec::ip_address> addresses)
        : name_(std::move(name)), addresses_(std::move(addresses)) {}
    string get_name() const { return string(name_); }
    zoq_handle<zoq_array<string>> get_aliases() const { return zoq_make_handle<zoq_array<string>>(); }
    zoq_handle<zoq_array<spec::ip_address>> get_addresses() const {
        auto list = zoq_make_handle<zoq_array<spec::ip_address>>();
        for (const spec::ip_address& address : addresses_) list->insert_last(address);
        return list;
    }

private:
    std::string name_;
    std::vector<spec::ip_address> addresses_;
};

inline dns_host_entry dns_resolve_address(const spec::ip_address& address) {
    char name[1025];
    zoq_net_detail::check(zoq_runtime_net_reverse(&address.zoq_raw(), name, sizeof name));
    std::vector<zoq_runtime_address> found;
    zoq_runtime_address resolved[32];
    size_t count = 0;
    if (zoq_runtime_net_resolve(name, 0, resolved, 32, &count, nullptr) == 0) found.assign(resolved, resolved + count);
    std::vector<spec::ip_address> addresses;
    for (const zoq_runtime_address& raw : found) addresses.emplace_back(raw);
    if (addresses.empty()) addresses.push_back(address);
    return dns_host_entry(name, std::move(addresses));
}
// A numeric address is looked up in reverse, a name forward.
inline dns_host_entry dns_resolve(const string& address) {
    spec::ip_address numeric;
    if (spec::parse_ip_address(address, numeric)) return dns_resolve_address(numeric);
    std::string canonical;
    std::vector<spec::ip_address> addresses;
    for (const zoq_runtime_address& raw : zoq_net_detail::resolve(address.str(), 0, &canonical))
        addresses.emplace_back(raw);
    return dns_host_entry(canonical, std::move(addresses));
}
inline spec::ip_address dns_resolve_single(const string& address) {
    zoq_handle<zoq_array<spec::ip_address>> found = dns_resolve(address).get_addresses();
    return (*found)[0];
}
inline string dns_host_name() {
    char name[256];
    zoq_net_detail::check(zoq_runtime_net_host_name(name, sizeof name));
    return string(name);
}
inline dns_host_entry system_dns_host_entry() { return dns_resolve(dns_host_name()); }
inline zoq_handle<zoq_array<string>> zoq_net_interface_list(int broadcast) {
    zoq_runtime_address found[64];
    size_t count = 0;
    zoq_net_detail::check(zoq_runtime_net_interfaces(broadcast, found, 64, &count));
    auto list = zoq_make_handle<zoq_array<string>>();
    for (size_t i = 0; i < count; ++i) list->insert_last(string(zoq_net_detail::format(found[i])));
    return list;
}
inline zoq_handle<zoq_array<string>> network_local_addresses() { return zoq_net_interface_list(0); }
inline zoq_handle<zoq_array<string>> network_broadcast_addresses() { return zoq_net_interface_list(1); }
