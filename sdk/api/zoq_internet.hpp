// ZOQ SDK: HTTP, FTP and socket members, HTTP constants, and resource identifiers.
#pragma once

// Declared indented: the bindings generator takes a class at column 0 for one the SDK defines.
// clang-format off
namespace spec {
    // Only the name is needed here. The uri constructor taking a path is a template, so its use of
    // the path's members is checked when it is instantiated, and the full class has to be known at
    // that point.
    class path;
}
// clang-format on

struct zoq_uri_detail {
    // Taking unsigned char matters: std::isalnum is undefined for negative values, which plain
    // char can give for bytes above 127.
    static bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
    // Percent-encodes every byte that is neither unreserved nor one of `keep`.
    static std::string encode(std::string_view text, std::string_view keep) {
        // Upper-case hex digits, so two equal inputs give the same escape text. uri compares by
        // rendered text and depends on that.
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        // Iterating as unsigned char keeps c >> 4 within 0 to 15; a signed byte above 127 would
        // index outside the digit table. A percent sign is escaped even if `keep` lists it, so
        // text that is already encoded gets encoded again: a space becomes "%20", while "%20"
        // becomes "%2520". Callers therefore pass decoded text.
        for (unsigned char c : text)
            if (unreserved(c) || (keep.find(static_cast<char>(c)) != std::string_view::npos && c != '%'))
                out += static_cast<char>(c);
            else
                out += '%', out += digits[c >> 4], out += digits[c & 15];
        return out;
    }
    // The value of one hex digit, or -1 for any other character. decode and the header word
    // decoder test for the negative result before they combine two digits.
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The inverse of encode, but strict: a percent sign without two hex digits after it raises
    // instead of passing through. "%41b" gives "Ab". A plus sign stays a plus unless the caller
    // asks for the form convention, as get_query_parameters does by default.
    static std::string decode(std::string_view text, bool plus_as_space = false) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%') {
                // The length test comes first so that the two look-ups after it stay inside the
                // text. For "%4" the index i + 2 equals the size and the call raises.
                if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0)
                    zoq_raise("invalid percent encoding in \"" + std::string(text) + "\"");
                out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
                // Skips the two digits; the loop's own increment then passes the percent sign.
                i += 2;
            } else {
                out += plus_as_space && text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    }
    // Works byte by byte. The cast through unsigned char is required because std::tolower is
    // undefined for negative values.
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // The comparison is exact, so the scheme must be in lower case already, which uri::set_scheme
    // sees to. An unlisted scheme such as "file" gives 0, the same value uri uses for "no port
    // given".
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
        // A stack of the segments that survive: "." is dropped and ".." takes back the one before
        // it. For "/a/b/../c" the stack goes a, then a b, then a, then a c, and the result is
        // "/a/c".
        std::vector<std::string> kept;
        size_t start = 0;
        // The leading slash is stepped over and put back at the end; otherwise it would count as
        // an empty first segment that a ".." could remove.
        const bool absolute = path.starts_with('/');
        if (absolute) start = 1;
        bool trailing = false;
        // The bound is inclusive so that a path ending in a slash yields one last empty segment.
        // That segment is what keeps the final slash when the parts are joined: "/a/" comes back
        // as "/a/".
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string segment = path.substr(start, end - start);
            // Remembers whether the last segment was a dot segment. Such a path names a directory,
            // so "/a/b/." must end up as "/a/b/" and not "/a/b".
            trailing = segment == "." || segment == "..";
            if (segment == "..") {
                // A ".." above the root has nothing to remove and is ignored: "/../a" gives "/a".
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
    // Raises on text that does not parse, so a constructed uri has passed the checks in parse.
    uri(const string& text) { parse(text.str()); }
    uri(const string& scheme, const string& path_etc) {
        set_scheme(scheme);
        set_path_etc(path_etc);
    }
    // The scheme goes first but does not affect how the other parts are read; the authority and
    // the path group each replace their own fields.
    uri(const string& scheme, const string& authority, const string& path_etc) {
        set_scheme(scheme);
        set_authority(authority);
        set_path_etc(path_etc);
    }
    // Path and fragment are taken here as plain decoded text, unlike in set_path, which decodes
    // its argument. An escape passed in the path is therefore treated as literal characters: "%20"
    // is written out as "%2520". The query goes through set_query and is encoded.
    uri(const string& scheme, const string& authority, const string& path, const string& query,
        const string& fragment = "") {
        set_scheme(scheme);
        set_authority(authority);
        path_ = path.str();
        set_query(query);
        fragment_ = fragment.str();
    }
    // Copies the base first and then applies the reference to the copy, so the base object stays
    // unchanged.
    uri(const uri& base_uri, const string& relative_uri) : uri(base_uri) { resolve(relative_uri); }
    // A file URI of a path.
    template <std::same_as<spec::path> P>
    uri(const P& path) : scheme_("file") {
        path_ = static_cast<string>(path.opImplConv()).str();
        // A drive path has no leading slash and gets one: "C:/x" is held as "/C:/x" and written as
        // "file:/C:/x". No authority is set, so no "//" appears.
        if (!path_.starts_with('/')) path_.insert(0, "/");
    }

    bool opEquals(const uri& other) const { return text() == other.text(); }
    // The string is parsed first, so comparing with malformed text raises instead of giving false.
    bool opEquals(const string& other) const { return opEquals(uri(other)); }
    bool operator==(const uri& other) const { return opEquals(other); }
    bool operator==(const string& other) const { return opEquals(other); }
    void clear() { *this = uri(); }
    string opImplConv() const { return text(); }
    operator string() const { return text(); }

    string get_scheme() const { return scheme_; }
    void set_scheme(const string& scheme) {
        // Lower case is stored because well_known_port and the callers that compare get_scheme
        // with "http" or "https" match exactly. An empty scheme is accepted and makes the URI
        // relative.
        scheme_ = zoq_uri_detail::lower(scheme.str());
        if (scheme_.find_first_of(":/?#") != std::string::npos)
            zoq_raise("invalid URI scheme \"" + scheme.str() + "\"");
    }
    string get_user_info() const { return user_info_; }
    // Takes the encoded form; get_authority encodes it again on output. Credentials are read from
    // the decoded value.
    void set_user_info(const string& user_info) { user_info_ = zoq_uri_detail::decode(user_info.str()); }
    string get_host() const { return host_; }
    // The host is stored as given, without decoding and without brackets: an IPv6 host is passed
    // as "::1", and get_authority adds the brackets.
    void set_host(const string& host) { host_ = host.str(); }
    // The port given, or the scheme's well-known one.
    uint16 get_port() const { return port_ ? port_ : zoq_uri_detail::well_known_port(scheme_); }
    // 0 stands for "not given" and makes get_port fall back to the scheme's well-known port.
    void set_port(uint16 port) { port_ = port; }
    uint16 get_specified_port() const { return port_; }
    string get_authority() const {
        std::string out;
        // The colon is kept unescaped, so "user:password" keeps its separator; an "@" inside the
        // user information is escaped and cannot be mistaken for the one that ends it.
        if (!user_info_.empty()) out += zoq_uri_detail::encode(user_info_, "!$&'()*+,;=:") + "@";
        // A colon in the host marks an IPv6 address. Without the brackets its last group would be
        // read back as a port.
        out += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        // Leaves out a port that the scheme implies, so both spellings of the same address render
        // and compare alike.
        if (port_ && port_ != zoq_uri_detail::well_known_port(scheme_)) out += ":" + std::to_string(port_);
        return out;
    }
    void set_authority(const string& authority) {
        // Clearing first is necessary: parse_authority assigns the user information when it finds
        // an "@" and would otherwise leave the old value in place.
        user_info_.clear(), host_.clear(), port_ = 0;
        parse_authority(authority.str());
        authority_ = true;
    }
    string get_path() const { return path_; }
    void set_path(const string& path) { path_ = zoq_uri_detail::decode(path.str()); }
    // Decodes the query as a whole, after which an escaped "&" looks like a separator. To take the
    // query apart, use get_query_parameters, which splits before it decodes.
    string get_query() const { return zoq_uri_detail::decode(query_); }
    // Expects decoded text. The separators "&" and "=" stay as they are, while a percent sign is
    // escaped: "a=50%" is stored as "a=50%25". Text that is encoded already belongs in
    // set_raw_query.
    void set_query(const string& query) { query_ = zoq_uri_detail::encode(query.str(), "!$&'()*+,;=:@/?"); }
    void add_query_parameter(const string& param, const string& value = "") {
        // "&", "=" and "+" are missing from this list on purpose of the format: inside a name or a
        // value they must be escaped, or get_query_parameters would split there or read a blank.
        // Adding "a" with "b&c" stores "a=b%26c".
        const std::string_view keep = "!$'()*,;:@/?";
        if (!query_.empty()) query_ += '&';
        query_ += zoq_uri_detail::encode(param.str(), keep);
        // An empty value adds the bare name without "="; get_query_parameters reads that back as
        // an empty value.
        if (!value.str().empty()) query_ += "=" + zoq_uri_detail::encode(value.str(), keep);
    }
    string get_raw_query() const { return query_; }
    // Stored without any check or encoding, and written out exactly so; the caller supplies valid
    // query text.
    void set_raw_query(const string& query) { query_ = query.str(); }
    string get_fragment() const { return fragment_; }
    void set_fragment(const string& fragment) { fragment_ = fragment.str(); }
    string get_raw_fragment() const { return encoded_fragment(); }
    void set_raw_fragment(const string& fragment) { fragment_ = zoq_uri_detail::decode(fragment.str()); }
    // The text after the authority. An empty query or fragment is left out together with its "?"
    // or "#".
    string get_path_etc() const {
        std::string out = encoded_path();
        if (!query_.empty()) out += "?" + query_;
        if (!fragment_.empty()) out += "#" + encoded_fragment();
        return out;
    }
    void set_path_etc(const string& path_etc) {
        // parse_path_etc assigns the query and the fragment when it meets their delimiters, so old
        // values must be cleared first or they would survive a new path without them.
        path_.clear(), query_.clear(), fragment_.clear();
        parse_path_etc(path_etc.str());
    }
    // The form an HTTP request line needs: no fragment, since that part stays with the client.
    string get_path_and_query() const {
        std::string out = encoded_path();
        if (!query_.empty()) out += "?" + query_;
        return out;
    }
    // This URI as the base of a relative reference, by the rules of RFC 3986.
    void resolve(const string& relative_uri) { resolve(uri(relative_uri)); }
    void resolve(const uri& relative) {
        // A reference with a scheme is complete in itself and replaces everything, with its dot
        // segments removed.
        if (!relative.scheme_.empty()) {
            *this = relative;
            path_ = zoq_uri_detail::remove_dots(path_);
            return;
        }
        // The fragment comes from the reference in all the remaining cases, even when it is empty;
        // a base's fragment does not carry over.
        fragment_ = relative.fragment_;
        // A reference such as "//host/x" keeps the base's scheme and nothing else.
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
        // Once the reference has a path of its own, its query replaces the base's even when empty.
        query_ = relative.query_;
    }
    // Relative means without a scheme; a reference with a host such as "//h/x" counts as relative
    // too.
    bool get_is_relative() const { return scheme_.empty(); }
    bool get_is_empty() const {
        return scheme_.empty() && user_info_.empty() && host_.empty() && port_ == 0 && path_.empty() &&
               query_.empty() && fragment_.empty();
    }
    // Lower-case host and no dot segments; true when that changed the URI.
    bool normalize() {
        // The text before the change is kept for the comparison at the end, so the result speaks
        // of the written form. The scheme needs no work because set_scheme stores it in lower
        // case.
        const std::string before = text();
        host_ = zoq_uri_detail::lower(host_);
        path_ = zoq_uri_detail::remove_dots(path_);
        return text() != before;
    }
    // The query's name and value pairs, decoded.
    zoq_handle<zoq_array<zoq_array<string>>> get_query_parameters(bool plus_as_space = true) const {
        // Splits at "&" first and decodes each piece afterwards, so escaped separators stay inside
        // their value. "a=1&&b" gives the pairs (a, 1) and (b, empty). Names that occur twice give
        // two pairs, in the order written.
        auto pairs = zoq_make_handle<zoq_array<zoq_array<string>>>();
        size_t start = 0;
        while (start < query_.size()) {
            size_t end = query_.find('&', start);
            if (end == std::string::npos) end = query_.size();
            const std::string_view item = std::string_view(query_).substr(start, end - start);
            if (!item.empty()) {
                // The first "=" separates; later ones belong to the value, so "k=a=b" has the
                // value "a=b". Without one, the whole item is the name, because substr with npos
                // takes everything.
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
    // The non-empty pieces between slashes: "/a//b/" gives a and b. Leading, doubled and trailing
    // slashes leave no trace in the result.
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
    // 0 when the text gave no port.
    uint16 port_ = 0;
    bool authority_ = false;

    bool has_authority() const { return authority_ || !host_.empty(); }
    // Each part has its own set of characters that may stand unescaped. "?" and "#" are missing
    // here, because in a path they would start the query or the fragment when the text is read
    // again.
    std::string encoded_path() const { return zoq_uri_detail::encode(path_, "!$&'()*+,;=:@/"); }
    std::string encoded_fragment() const { return zoq_uri_detail::encode(fragment_, "!$&'()*+,;=:@/?"); }
    // Assembles the parts in the order in which parse takes them apart. Equality, the string
    // conversions and normalize all rest on this form.
    std::string text() const {
        std::string out;
        if (!scheme_.empty()) out += scheme_ + ":";
        if (has_authority()) out += "//" + get_authority().str();
        return out + get_path_etc().str();
    }
    void parse(const std::string& text) {
        // The length 5 is given explicitly because the null character is one of the characters
        // searched for; without it the view would end before the null. The test runs before any
        // part is set.
        if (text.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos)
            zoq_raise("a URI holds no blanks or control characters: \"" + text + "\"");
        std::string_view rest = text;
        // A scheme counts when its colon comes before any "/", "?" or "#" and the text starts with
        // a letter. "/a:b" therefore has none, but "localhost:80" is read as the scheme
        // "localhost" with the path "80"; a host and port need "//" or a scheme in front.
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos && colon > 0 && colon < rest.find_first_of("/?#") &&
            std::isalpha(static_cast<unsigned char>(rest[0]))) {
            set_scheme(std::string(rest.substr(0, colon)));
            rest.remove_prefix(colon + 1);
        }
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            // Without a further delimiter `end` is npos: substr then takes all the rest as the
            // authority. remove_prefix must not receive npos, hence the separate choice of the
            // size below.
            const size_t end = rest.find_first_of("/?#");
            parse_authority(std::string(rest.substr(0, end)));
            authority_ = true;
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        }
        parse_path_etc(std::string(rest));
    }
    void parse_authority(const std::string& authority) {
        std::string_view rest = authority;
        // The last "@" separates, so one that stands unescaped in the user information does not
        // cut it short.
        const size_t at = rest.rfind('@');
        if (at != std::string_view::npos) {
            user_info_ = zoq_uri_detail::decode(rest.substr(0, at));
            rest.remove_prefix(at + 1);
        }
        std::string_view port;
        // Trace of "[::1]:8080": `close` is 4, the host is the 3 characters "::1", the rest is
        // ":8080" and the port text "8080". Anything other than a colon after the bracket raises.
        if (rest.starts_with('[')) {
            const size_t close = rest.find(']');
            if (close == std::string_view::npos)
                zoq_raise("an IPv6 host without its \"]\" in the URI authority \"" + authority + "\"");
            host_ = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
            if (!rest.empty() && rest[0] != ':') zoq_raise("invalid URI authority \"" + authority + "\"");
            if (!rest.empty()) port = rest.substr(1);
        } else {
            // For an unbracketed host the last colon starts the port. "h:" leaves the port text
            // empty, which counts as no port.
            const size_t colon = rest.rfind(':');
            host_ = zoq_uri_detail::decode(rest.substr(0, colon));
            if (colon != std::string_view::npos) port = rest.substr(colon + 1);
        }
        // Resets a port of an earlier authority before the new text decides.
        port_ = 0;
        if (!port.empty()) {
            unsigned value = 0;
            // from_chars accepts no sign or blank and reports overflow in ec. The pointer test
            // rejects trailing characters such as in "80x", and the range test rejects 65536
            // before the narrowing cast could wrap it to 0.
            const auto parsed = std::from_chars(port.data(), port.data() + port.size(), value);
            if (parsed.ec != std::errc() || parsed.ptr != port.data() + port.size() || value > 65535)
                zoq_raise("invalid URI port \"" + std::string(port) + "\"");
            port_ = static_cast<uint16>(value);
        }
    }
    void parse_path_etc(const std::string& text) {
        std::string_view rest = text;
        // The fragment has to be cut off before the query is looked for, since a "?" may stand
        // inside it: "a#b?c" has the fragment "b?c" and no query.
        const size_t hash = rest.find('#');
        if (hash != std::string_view::npos) {
            fragment_ = zoq_uri_detail::decode(rest.substr(hash + 1));
            rest = rest.substr(0, hash);
        }
        const size_t question = rest.find('?');
        if (question != std::string_view::npos) {
            // Kept undecoded, so that escaped "&" and "=" remain distinguishable from separators.
            query_ = std::string(rest.substr(question + 1));
            rest = rest.substr(0, question);
        }
        path_ = zoq_uri_detail::decode(rest);
    }
};

} // namespace spec

// The network types, declared first so that every name stands at column 0.
namespace spec {
class ip_address;
} // namespace spec
class socket_address;
class dns_host_entry;
class socket;
class stream_socket;
class datagram_socket;
class multicast_socket;
class server_socket;
class secure_stream_socket;
class web_socket;
class name_value_collection;
class internet_message_header;
class http_request;
class http_response;
class http_client;
class https_client;
class ftp_client;
class http_credentials;
class http;

// clang-format off
extern "C" {
    // An IPv4 (family 2) or IPv6 (23) address in network byte order, with a port and a scope.
    struct zoq_runtime_address {
        // One of the ip_address_family values. It decides how many of the bytes count: 16 for
        // IPv6, the first 4 for IPv4.
        int family;
        // An ordinary number, not swapped to network order: callers assign a uint16 straight to
        // it, and the FTP client takes its high byte with a shift by 8.
        unsigned short port;
        unsigned char bytes[16];
        unsigned int scope;
    };
    // The text for the latest failure. Read it right after the failing call, as check does, before
    // another runtime call can replace it.
    const char* zoq_runtime_last_error(void);
    // The callers treat 0 as success and any other result as "not a numeric address"; they do not
    // turn it into a lookup error.
    int zoq_runtime_net_parse(const char* text, zoq_runtime_address* out);
    void zoq_runtime_net_format(const zoq_runtime_address* address, char* out, size_t size);
    // Fills at most `max` entries and reports their number in `count`. The canonical name, when
    // asked for, comes back in memory that the caller releases with std::free.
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
    // The callers pass -1 microseconds where no time limit was given, and `wait` false for a
    // connection that is to be completed later.
    int zoq_runtime_net_connect(long long s, const zoq_runtime_address* address, long long microseconds, int wait);
    long long zoq_runtime_net_send(long long s, const char* data, size_t size, int flags, const zoq_runtime_address* to);
    long long zoq_runtime_net_receive(long long s, char* out, size_t size, int flags, zoq_runtime_address* from);
    int zoq_runtime_net_shutdown(long long s, int how);
    int zoq_runtime_net_address_of(long long s, int peer, zoq_runtime_address* out);
    int zoq_runtime_net_available(long long s);
    int zoq_runtime_net_set_option(long long s, int level, int option, const void* value, size_t size);
    int zoq_runtime_net_get_option(long long s, int level, int option, void* value, size_t* size);
    // `which` is a small number that names an option. The setters of zoq_socket_base and
    // multicast_socket show the pairing, for example 2 for no-delay, 7 for broadcast, and 9 and 10
    // for the send and receive timeouts.
    int zoq_runtime_net_set(long long s, int which, long long value);
    int zoq_runtime_net_get(long long s, int which, long long* value);
    int zoq_runtime_net_membership(long long s, const zoq_runtime_address* group, int join);
    struct zoq_runtime_tls;
    int zoq_runtime_tls_available(void);
    // Gives null on failure, with the reason in zoq_runtime_last_error. The session belongs to the
    // socket handle afterwards, which ends it in close().
    zoq_runtime_tls* zoq_runtime_tls_connect(long long s, const char* host, int verify);
    long long zoq_runtime_tls_send(zoq_runtime_tls* tls, const char* data, size_t size);
    long long zoq_runtime_tls_receive(zoq_runtime_tls* tls, char* out, size_t size);
    int zoq_runtime_tls_pending(zoq_runtime_tls* tls);
    void zoq_runtime_tls_close(zoq_runtime_tls* tls);
}
// clang-format on

namespace spec {
enum ip_address_family : int32 {
    IP_FAMILY_UNKNOWN = 0,
    // A name without support behind it: family_code raises for this value.
    IP_FAMILY_unix_local = 1,
    IP_FAMILY_IPV4 = 2,
    IP_FAMILY_IPV6 = 23
};
} // namespace spec
enum socket_type : int32 { SOCKET_TYPE_STREAM = 1, SOCKET_TYPE_DATAGRAM = 2, SOCKET_TYPE_RAW = 3 };
// Separate bits, so that a mode may combine them; poll tests the read bit with "&".
enum socket_select_mode : int32 { SOCKET_SELECT_READ = 1, SOCKET_SELECT_WRITE = 2, SOCKET_SELECT_ERROR = 4 };

struct zoq_net_detail {
    // Raises the runtime's message when a call failed.
    static long long check(long long result) {
        // Negative results mean failure, anything else is passed through. That lets callers wrap a
        // call that returns a descriptor, a byte count or a yes or no, and use the value directly.
        if (result < 0) zoq_raise(zoq_runtime_last_error());
        return result;
    }
    static std::string format(const zoq_runtime_address& address) {
        char text[80];
        zoq_runtime_net_format(&address, text, sizeof text);
        return text;
    }
    // Lets through the families the runtime handles, with 0 for "unknown" among them. Callers give
    // that 0 two meanings: lookups take any family, while constructors without a host fall back to
    // IPv4.
    static int family_code(int32 family) {
        if (family == spec::IP_FAMILY_IPV4 || family == spec::IP_FAMILY_IPV6 || family == spec::IP_FAMILY_UNKNOWN)
            return family;
        zoq_raise("the address family " + std::to_string(family) + " is not available in this runtime");
    }
    // The addresses of a host name or a numeric address; `family` 0 takes any.
    static std::vector<zoq_runtime_address> resolve(const std::string& host, int family, std::string* canonical) {
        // The runtime receives a C string, which would end at the null, so a shorter name than the
        // caller's would be looked up.
        if (host.find('\0') != std::string::npos) zoq_raise("a host name holds a null character");
        // At most 32 addresses are taken from one lookup.
        zoq_runtime_address found[32];
        size_t count = 0;
        char* name = nullptr;
        check(zoq_runtime_net_resolve(host.c_str(), family, found, 32, &count, canonical ? &name : nullptr));
        // The name is copied before its buffer is released on the next line; without one from the
        // runtime the host's own text stands in.
        if (canonical) *canonical = name ? name : host;
        std::free(name);
        // Ensures that a returned list has at least one entry. host_address and dns_resolve_single
        // take the first element without a test of their own.
        if (count == 0) zoq_raise("the host \"" + host + "\" has no address");
        return {found, found + count};
    }
    // A numeric address as it stands, else the first address of the name (IPv4 first).
    static zoq_runtime_address host_address(const std::string& host, int family) {
        if (host.find('\0') != std::string::npos) zoq_raise("a host name holds a null character");
        zoq_runtime_address address{};
        // A numeric address needs no lookup. When it is of another family than the one asked for,
        // it still goes on to resolve, which makes the decision.
        if (zoq_runtime_net_parse(host.c_str(), &address) == 0 && (!family || address.family == family)) return address;
        const std::vector<zoq_runtime_address> found = resolve(host, family, nullptr);
        // With a fixed family the loop finds the first match or none; its purpose is the case of
        // any family, where an IPv4 address is preferred over an earlier IPv6 one.
        for (const zoq_runtime_address& candidate : found)
            if (candidate.family == spec::IP_FAMILY_IPV4) return candidate;
        return found.front();
    }
    // Raises "<what> is not available in this runtime" where TLS is missing.
    static void require_tls(const char* what) {
        // Called before a connection is made, so a runtime without TLS is reported without any
        // traffic.
        if (!zoq_runtime_tls_available())
            zoq_raise(std::string(what) + " is not available in this runtime (" + zoq_runtime_last_error() + ")");
    }
    static uint16 port_number(std::string_view text) {
        // Parsed into a wider type first, so 65536 is caught by the range test instead of
        // wrapping. Empty text, signs, blanks and trailing characters raise.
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
    // All bytes are zero, so the default object is the IPv4 wildcard 0.0.0.0.
    ip_address() { raw_.family = IP_FAMILY_IPV4; }
    ip_address(ip_address_family family) {
        // The wildcard address of the family. family_code gives 0 for an unknown family, which is
        // turned into IPv4 because an address object needs a definite one.
        raw_.family = zoq_net_detail::family_code(family) ? family : IP_FAMILY_IPV4;
    }
    ip_address(const string& addr) {
        if (addr.str().find('\0') != std::string::npos || zoq_runtime_net_parse(addr.str().c_str(), &raw_) != 0)
            zoq_raise("invalid IP address \"" + addr.str() + "\"");
        // An address carries no port. socket_address sets its own after copying the raw form.
        raw_.port = 0;
    }
    ip_address(const string& addr, ip_address_family family) : ip_address(addr) {
        // The text is parsed first, and its family must then match exactly; an unknown family
        // matches no parsed address.
        if (raw_.family != zoq_net_detail::family_code(family))
            zoq_raise("the IP address \"" + addr.str() + "\" is not of the family asked for");
    }
    explicit ip_address(const zoq_runtime_address& raw) : raw_(raw) { raw_.port = 0; }

    bool get_is_v4() const { return raw_.family == IP_FAMILY_IPV4; }
    bool get_is_v6() const { return raw_.family == IP_FAMILY_IPV6; }
    bool get_is_wildcard() const {
        return std::all_of(raw_.bytes, raw_.bytes + size(), [](unsigned char b) { return b == 0; });
    }
    bool get_is_broadcast() const { return get_is_v4() && v4() == 0xFFFFFFFFu; }
    bool get_is_loopback() const {
        if (get_is_v4()) return (v4() >> 24) == 127;
        return word(0) == 0 && word(1) == 0 && word(2) == 0 && word(3) == 0 && word(4) == 0 && word(5) == 0 &&
               word(6) == 0 && word(7) == 1;
    }
    bool get_is_multicast() const { return get_is_v4() ? (v4() & 0xF0000000u) == 0xE0000000u : raw_.bytes[0] == 0xFF; }
    // Defined by exclusion, so loopback, link-local and private addresses count as unicast.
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
    // An IPv4 address counts as compatible with itself. For IPv6 the first 96 bits must be zero,
    // which also holds for "::" and "::1".
    bool get_is_IPV4_compatible() const { return get_is_v4() || leading_zero_words(6); }
    // The form ::ffff:a.b.c.d: five zero groups, then 0xFFFF, then the IPv4 address in the last
    // four bytes.
    bool get_is_IPV4_mapped() const { return get_is_v4() || (leading_zero_words(5) && word(5) == 0xFFFF); }
    bool get_is_well_known_multicast() const {
        return get_is_v4() ? (v4() & 0xFFFFFF00u) == 0xE0000000u : (word(0) & 0xFFF0) == 0xFF00;
    }
    // The mask 0xFF0F ignores the flags digit and keeps the scope digit, here 1. The IPv6 tests
    // below work the same way with the scopes 2, 5, 8 and 14. No IPv4 range corresponds to this
    // scope.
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
    // Equality follows opCmp and so includes the scope: the same link-local address on two
    // interfaces is two different addresses.
    bool opEquals(const ip_address& addr) const { return opCmp(addr) == 0; }
    bool operator==(const ip_address& addr) const { return opEquals(addr); }
    std::strong_ordering operator<=>(const ip_address& addr) const { return opCmp(addr) <=> 0; }
    // Orders by family, then by bytes, then by scope. The bytes are in network order, so memcmp
    // gives the numeric order. The scope difference is formed from two comparisons, because
    // subtracting unsigned values could wrap.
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
        // Starting from a copy keeps the family and the scope; the bytes in use are then inverted
        // one by one.
        ip_address result = *this;
        for (size_t i = 0; i < size(); ++i) result.raw_.bytes[i] = static_cast<unsigned char>(~raw_.bytes[i]);
        return result;
    }
    // The bits up to the last set one, as for a netmask.
    uint get_prefix_length() const {
        for (size_t i = size(); i-- > 0;)
            if (raw_.bytes[i])
                return static_cast<uint>(i * 8 + 8 - std::countr_zero(static_cast<unsigned>(raw_.bytes[i])));
        return 0;
    }
    void mask(const ip_address& mask) { *this = opAnd(mask); }
    void mask(const ip_address& mask, const ip_address& set) { *this = opAnd(mask).opOr(set.opAnd(mask.opCom())); }

    // The raw form for the runtime calls. It is a reference into this object and must not outlive
    // it.
    const zoq_runtime_address& zoq_raw() const { return raw_; }

private:
    zoq_runtime_address raw_{};
    size_t size() const { return raw_.family == IP_FAMILY_IPV6 ? 16 : 4; }
    uint32_t v4() const {
        return uint32_t(raw_.bytes[0]) << 24 | uint32_t(raw_.bytes[1]) << 16 | uint32_t(raw_.bytes[2]) << 8 |
               raw_.bytes[3];
    }
    // Group i of an IPv6 address, 0 to 7, as it stands between the colons of the written form.
    unsigned word(int i) const { return unsigned(raw_.bytes[2 * i]) << 8 | raw_.bytes[2 * i + 1]; }
    bool leading_zero_words(int count) const {
        for (int i = 0; i < count; ++i)
            if (word(i)) return false;
        return true;
    }
    template <class F>
    ip_address combine(const ip_address& other, F f) const {
        // Without this test an IPv4 operand would supply zero bytes beyond its fourth to an IPv6
        // one. The result takes its family and scope from the left operand.
        if (raw_.family != other.raw_.family) zoq_raise("the IP addresses are of different families");
        ip_address result = *this;
        for (size_t i = 0; i < size(); ++i)
            result.raw_.bytes[i] = static_cast<unsigned char>(f(raw_.bytes[i], other.raw_.bytes[i]));
        return result;
    }
};

inline ip_address wildcard_ip_address(ip_address_family family) { return ip_address(family); }
inline ip_address broadcast_ip_address() { return ip_address(string("255.255.255.255")); }
inline bool parse_ip_address(const string& addr_in, ip_address& addr_out) {
    // The variant that does not raise. It parses into a local, so addr_out keeps its value when
    // false is returned.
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
    // The wildcard address with a port, which is what a server binds to for the IPv4 interfaces.
    socket_address(uint16 port) : socket_address() { raw_.port = port; }
    // Copies family, bytes and scope, then sets the port, which the address form holds as 0.
    socket_address(const spec::ip_address& addr, uint16 port) : raw_(addr.zoq_raw()) { raw_.port = port; }
    // "host:port", with an IPv6 host in brackets.
    socket_address(const string& host_and_port) { parse(host_and_port.str(), 0); }
    // Any family is accepted, and the host may be a name. A name starts a lookup, so this
    // constructor can wait on the network and can raise.
    socket_address(const string& host, uint16 port) : socket_address(spec::IP_FAMILY_UNKNOWN, host, port) {}
    socket_address(spec::ip_address_family family, uint16 port) {
        // An unknown family falls back to IPv4 here, because no host is present that could decide.
        raw_.family = zoq_net_detail::family_code(family) ? family : spec::IP_FAMILY_IPV4;
        raw_.port = port;
    }
    socket_address(spec::ip_address_family family, const string& addr) {
        parse(addr.str(), zoq_net_detail::family_code(family));
    }
    socket_address(spec::ip_address_family family, const string& host, uint16 port) {
        // The order counts: the result of host_address replaces the whole raw form, so the port
        // has to be set after it.
        raw_ = zoq_net_detail::host_address(host.str(), zoq_net_detail::family_code(family));
        raw_.port = port;
    }
    // The port is numeric text. Service names such as "http" raise in port_number.
    socket_address(spec::ip_address_family family, const string& host, const string& port)
        : socket_address(family, host, zoq_net_detail::port_number(port.str())) {}
    // Keeps the port of the raw form, unlike the ip_address constructor. Addresses reported by the
    // runtime, such as a datagram's sender, arrive this way.
    explicit socket_address(const zoq_runtime_address& raw) : raw_(raw) {}

    spec::ip_address get_host() const { return spec::ip_address(raw_); }
    uint16 get_port() const { return raw_.port; }
    spec::ip_address_family get_family() const { return static_cast<spec::ip_address_family>(raw_.family); }
    string opImplConv() const {
        // IPv6 hosts get brackets, as in "[::1]:80", so that the result can be read back by the
        // constructor taking one string.
        const std::string host = zoq_net_detail::format(raw_);
        return string((raw_.family == spec::IP_FAMILY_IPV6 ? "[" + host + "]" : host) + ":" +
                      std::to_string(raw_.port));
    }
    operator string() const { return opImplConv(); }
    // Orders by host and then by port, so the addresses of one host stand together when sorted.
    int opCmp(const socket_address& other) const {
        const int hosts = get_host().opCmp(other.get_host());
        if (hosts) return hosts;
        return (raw_.port > other.raw_.port) - (raw_.port < other.raw_.port);
    }
    bool operator==(const socket_address& other) const { return opCmp(other) == 0; }
    std::strong_ordering operator<=>(const socket_address& other) const { return opCmp(other) <=> 0; }
    const zoq_runtime_address& zoq_raw() const { return raw_; }

private:
    zoq_runtime_address raw_{};
    void parse(const std::string& text, int family) {
        std::string host, port;
        if (text.starts_with('[')) {
            const size_t close = text.find(']');
            // compare with the position right after the bracket also covers a text that ends
            // there: it compares an empty string with ":" and raises. The port is therefore
            // mandatory.
            if (close == std::string::npos || text.compare(close + 1, 1, ":") != 0)
                zoq_raise("invalid socket address \"" + text + "\"");
            host = text.substr(1, close - 1);
            port = text.substr(close + 2);
        } else {
            // The last colon separates, so an IPv6 host without brackets keeps its own colons:
            // "::1:80" is read as the host "::1" and port 80.
            const size_t colon = text.rfind(':');
            if (colon == std::string::npos) zoq_raise("invalid socket address \"" + text + "\": no port");
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        raw_ = zoq_net_detail::host_address(host, family);
        // Set after the host, whose assignment overwrites the port as well.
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
    // An empty list: no lookup here collects aliases.
    zoq_handle<zoq_array<string>> get_aliases() const { return zoq_make_handle<zoq_array<string>>(); }
    zoq_handle<zoq_array<spec::ip_address>> get_addresses() const {
        // Builds a new list on each call, so changing the result does not affect the entry.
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
    // Raises when the address has no name; the forward lookup that follows is allowed to fail.
    zoq_net_detail::check(zoq_runtime_net_reverse(&address.zoq_raw(), name, sizeof name));
    std::vector<zoq_runtime_address> found;
    zoq_runtime_address resolved[32];
    size_t count = 0;
    // Looks the found name up again to collect the host's other addresses. A failure is no error:
    // the list then falls back to the address that was asked for, so it has at least one element.
    if (zoq_runtime_net_resolve(name, 0, resolved, 32, &count, nullptr) == 0) found.assign(resolved, resolved + count);
    std::vector<spec::ip_address> addresses;
    for (const zoq_runtime_address& raw : found) addresses.emplace_back(raw);
    if (addresses.empty()) addresses.push_back(address);
    return dns_host_entry(name, std::move(addresses));
}
// A numeric address is looked up in reverse, a name forward.
inline dns_host_entry dns_resolve(const string& address) {
    spec::ip_address numeric;
    // parse_ip_address does not raise, which makes it usable as the test for a numeric address.
    if (spec::parse_ip_address(address, numeric)) return dns_resolve_address(numeric);
    std::string canonical;
    std::vector<spec::ip_address> addresses;
    for (const zoq_runtime_address& raw : zoq_net_detail::resolve(address.str(), 0, &canonical))
        addresses.emplace_back(raw);
    return dns_host_entry(canonical, std::move(addresses));
}
// A numeric address stands for itself.
inline spec::ip_address dns_resolve_single(const string& address) {
    spec::ip_address numeric;
    if (spec::parse_ip_address(address, numeric)) return numeric;
    // The handle is held in a variable so that the list lives until its first element has been
    // copied out. dns_resolve raises instead of giving an empty list, so index 0 exists.
    zoq_handle<zoq_array<spec::ip_address>> found = dns_resolve(address).get_addresses();
    return (*found)[0];
}
inline string dns_host_name() {
    char name[256];
    zoq_net_detail::check(zoq_runtime_net_host_name(name, sizeof name));
    return string(name);
}
// Asks the system's resolver for its own host name, so it raises where that name cannot be
// resolved.
inline dns_host_entry system_dns_host_entry() { return dns_resolve(dns_host_name()); }
inline zoq_handle<zoq_array<string>> zoq_net_interface_list(int broadcast) {
    // Room for 64 addresses; `count` says how many of them were filled. The argument chooses the
    // kind of address, 0 for the interfaces' own and 1 for the broadcast ones.
    zoq_runtime_address found[64];
    size_t count = 0;
    zoq_net_detail::check(zoq_runtime_net_interfaces(broadcast, found, 64, &count));
    auto list = zoq_make_handle<zoq_array<string>>();
    for (size_t i = 0; i < count; ++i) list->insert_last(string(zoq_net_detail::format(found[i])));
    return list;
}
inline zoq_handle<zoq_array<string>> network_local_addresses() { return zoq_net_interface_list(0); }
inline zoq_handle<zoq_array<string>> network_broadcast_addresses() { return zoq_net_interface_list(1); }

// A system socket shared by the socket objects made from one another; closed with the last.
struct zoq_socket_handle {
    // -1 until open() or zoq_adopt supplies a system socket, and again after close(). Every test
    // for "open" compares with 0.
    long long fd = -1;
    int32 type = SOCKET_TYPE_STREAM;
    // A record of the mode kept beside the system's own. send_all consults it to decide whether to
    // go on after a partial send.
    bool blocking = true;
    // Stored here as well as in the system, so a timeout set before the socket exists can be
    // applied when open() creates it.
    int64 send_timeout = 0, receive_timeout = 0; // microseconds, 0 for none
    // While this is set, sends and receives go through the session instead of the plain socket
    // calls.
    zoq_runtime_tls* tls = nullptr;              // the TLS session over the socket, if any
    std::string peer_host;                       // the host name its certificate was checked for
    // Doubles as the mark of a web socket: the converting constructor of web_socket refuses a
    // handle on which this is still negative. The values are those of web_socket_mode.
    int32 web_mode = -1;                         // the web socket mode, -1 for a plain socket
    // These bytes are next in the stream, before anything still in the system socket, and
    // web_socket::read_exactly takes them first.
    std::string read_ahead;                      // bytes received before the socket became a web socket
    int32 max_payload = 16 << 20;                // the largest web socket frame accepted
    // Set after a web socket close frame has gone out. It blocks further frames and prevents a
    // second close reply.
    bool close_sent = false;
    explicit zoq_socket_handle(int32 kind) : type(kind) {}
    // A copy would close the same descriptor twice; sharing goes through the shared_ptr.
    zoq_socket_handle(const zoq_socket_handle&) = delete;
    ~zoq_socket_handle() { close(); }
    void close() {
        // The session runs over the descriptor, so it is ended while the descriptor still exists.
        // Both fields are reset afterwards, which lets the destructor run after an explicit close
        // without acting on the old values again.
        zoq_runtime_tls_close(tls);
        tls = nullptr;
        zoq_runtime_net_close(fd);
        fd = -1;
    }
};

// The members every socket type has; the types differ in their own operations.
class zoq_socket_base : public zoq_managed_object, public zoq_engine_object {
public:
    // Compares identity, not addresses or ports: two objects are equal when they share one handle.
    // The order between different sockets has no meaning beyond being usable for sorting.
    int opCmp(const zoq_socket_base& other) const {
        return (handle_.get() > other.handle_.get()) - (handle_.get() < other.handle_.get());
    }
    std::strong_ordering operator<=>(const zoq_socket_base& other) const { return opCmp(other) <=> 0; }
    socket_type get_type() const { return static_cast<socket_type>(handle_->type); }
    bool get_is_null() const { return handle_->fd < 0; }
    bool get_is_stream() const { return handle_->type == SOCKET_TYPE_STREAM; }
    bool get_is_datagram() const { return handle_->type == SOCKET_TYPE_DATAGRAM; }
    bool get_is_raw() const { return handle_->type == SOCKET_TYPE_RAW; }
    // Closes the socket for all objects that share the handle, not for this one alone; their later
    // operations raise in fd().
    void close() const { handle_->close(); }
    int get_available() const {
        // With TLS this counts bytes already decrypted. Zero does not mean that nothing has
        // arrived, as a record may still wait in the system socket.
        if (handle_->tls) return zoq_runtime_tls_pending(handle_->tls);
        return static_cast<int>(zoq_net_detail::check(zoq_runtime_net_available(fd())));
    }
    int get_error() const { return static_cast<int>(get(8)); }
    void set_send_buffer_size(int size) const { set(0, size); }
    int get_send_buffer_size() const { return static_cast<int>(get(0)); }
    void set_receive_buffer_size(int size) const { set(1, size); }
    int get_receive_buffer_size() const { return static_cast<int>(get(1)); }
    // Level and option are the system's own constants, passed through unchanged, so the numbers
    // differ between platforms. The overloads differ in the size of the value handed over.
    void set_option(int level, int option, int value) const { raw_set(level, option, &value, sizeof value); }
    void set_option(int level, int option, uint value) const { raw_set(level, option, &value, sizeof value); }
    void set_option(int level, int option, uint8 value) const { raw_set(level, option, &value, sizeof value); }
    void set_option(int level, int option, const spec::ip_address& value) const {
        // Hands over the address bytes alone, 4 or 16 by family, without port or scope.
        raw_set(level, option, value.zoq_raw().bytes, value.get_is_v6() ? 16 : 4);
    }
    void set_option(int level, int option, const timespan& value) const {
#ifdef _WIN32
        // On Windows a time option is a 32-bit count of milliseconds, so finer parts are cut off:
        // 1500 microseconds become 1.
        const uint32_t milliseconds = static_cast<uint32_t>(value.zoq_microseconds() / 1000);
        raw_set(level, option, &milliseconds, sizeof milliseconds);
#else
        // Elsewhere a time option is a timeval, seconds and microseconds. 2500000 microseconds are
        // passed as 2 and 500000.
        const long parts[2] = {static_cast<long>(value.zoq_microseconds() / 1000000),
                               static_cast<long>(value.zoq_microseconds() % 1000000)};
        raw_set(level, option, parts, sizeof parts);
#endif
    }
    void get_option(int level, int option, int& value) const { value = raw_get<int>(level, option); }
    void get_option(int level, int option, uint& value) const { value = raw_get<uint>(level, option); }
    void get_option(int level, int option, uint8& value) const { value = raw_get<uint8>(level, option); }
    void get_option(int level, int option, timespan& value) const {
#ifdef _WIN32
        value = timespan(int64(raw_get<uint32_t>(level, option)) * 1000);
#else
        // Reads the same two-field layout that set_option writes and joins it again into
        // microseconds.
        const auto parts = raw_get<std::array<long, 2>>(level, option);
        value = timespan(int64(parts[0]) * 1000000 + parts[1]);
#endif
    }
    void get_option(int level, int option, spec::ip_address& value) const {
        zoq_runtime_address raw{};
        // Reads four bytes and sets the family to IPv4 to match; the form of the option value is
        // not examined.
        raw.family = spec::IP_FAMILY_IPV4;
        const auto bytes = raw_get<std::array<unsigned char, 4>>(level, option);
        std::memcpy(raw.bytes, bytes.data(), 4);
        value = spec::ip_address(raw);
    }
    // One number carries both settings: the seconds when on, and -1 when off.
    void set_linger(bool on, int seconds) const { set(11, on ? seconds : -1); }
    void get_linger(bool& on, int& seconds) const {
        // A negative value means off, and the seconds are then reported as 0, not -1.
        const int64 value = get(11);
        on = value >= 0;
        seconds = on ? static_cast<int>(value) : 0;
    }
    void set_no_delay(bool flag) const { set(2, flag); }
    bool get_no_delay() const { return get(2) != 0; }
    void set_keep_alive(bool flag) const { set(3, flag); }
    bool get_keep_alive() const { return get(3) != 0; }
    void set_reuse_address(bool flag) const { set(4, flag); }
    bool get_reuse_address() const { return get(4) != 0; }
    void set_reuse_port(bool flag) const { set(5, flag); }
    bool get_reuse_port() const { return get(5) != 0; }
    void set_oob_inline(bool flag) const { set(6, flag); }
    bool get_oob_inline() const { return get(6) != 0; }
    void set_blocking(bool flag) const {
        // The system is asked first; when that raises, the record keeps its old value and still
        // agrees with the socket. Needs an open socket.
        zoq_net_detail::check(zoq_runtime_net_set_blocking(fd(), flag));
        handle_->blocking = flag;
    }
    bool get_blocking() const { return handle_->blocking; }
    // The argument selects the end: 0 for this side, 1 for the peer. Useful after binding to port
    // 0, when the system has chosen the port.
    socket_address get_address() const { return address_of(0); }
    socket_address get_peer_address() const { return address_of(1); }
    bool get_secure() const { return handle_->tls != nullptr; }
    // Makes the system socket; `af` is an address family (2 IPv4, 10 or 23 IPv6).
    void init(int af) const {
        // Accepts the IPv6 numbers of both Linux (10) and Windows (23) and maps them to the one
        // this runtime uses. Other values go through family_code. Does nothing when the socket
        // exists already.
        open(af == 2                ? spec::IP_FAMILY_IPV4
             : af == 10 || af == 23 ? spec::IP_FAMILY_IPV6
                                    : zoq_net_detail::family_code(af));
    }

    // Whether the socket is readable (SOCKET_SELECT_READ), writable or in error within the time.
    bool poll(const timespan& timeout, int mode) const {
        // Decrypted bytes held by the session do not make the system socket readable. Without this
        // test a poll could wait although data is ready to be taken.
        if (handle_->tls && (mode & SOCKET_SELECT_READ) && zoq_runtime_tls_pending(handle_->tls) > 0) return true;
        return zoq_net_detail::check(zoq_runtime_net_poll(fd(), timeout.zoq_microseconds(), mode)) != 0;
    }
    timespan get_send_timeout() const { return timespan(handle_->send_timeout); }
    void set_send_timeout(const timespan& timeout) const {
        // Negative times become 0, which stands for no timeout. The value is stored even for a
        // socket not yet open, and open() applies it later.
        handle_->send_timeout = std::max<int64>(0, timeout.zoq_microseconds());
        if (handle_->fd >= 0) set(9, handle_->send_timeout);
    }
    timespan get_receive_timeout() const { return timespan(handle_->receive_timeout); }
    void set_receive_timeout(const timespan& timeout) const {
        handle_->receive_timeout = std::max<int64>(0, timeout.zoq_microseconds());
        if (handle_->fd >= 0) set(10, handle_->receive_timeout);
    }

    long long zoq_fd() const { return fd(); }
    // Starts a TLS client session on the connected socket, checking the certificate for `host`.
    void zoq_start_tls(const std::string& host, bool verify) const {
        // The session would get the name up to the null, and the certificate would be checked for
        // a different host than the caller named.
        if (host.find('\0') != std::string::npos) zoq_raise("a host name holds a null character");
        // The handle is changed after success, so a failed handshake leaves the socket open but
        // without a session, and get_secure stays false. The caller decides whether to close it.
        zoq_runtime_tls* tls = zoq_runtime_tls_connect(fd(), host.c_str(), verify);
        if (!tls) zoq_raise(zoq_runtime_last_error());
        handle_->tls = tls;
        handle_->peer_host = host;
    }
    void zoq_adopt(long long system_socket) const {
        // Closes what the handle held before, then takes ownership of the given descriptor, which
        // close() or the last object's end will close.
        close();
        handle_->fd = system_socket;
    }

protected:
    // Mutable because the operations are const methods that change the shared handle, and
    // web_socket replaces the pointer itself after its handshake.
    mutable std::shared_ptr<zoq_socket_handle> handle_;
    // A derived class may not reach the protected handle_ through an object of a sibling class;
    // this static member does it for web_socket, which takes over a stream_socket's handle.
    static const std::shared_ptr<zoq_socket_handle>& handle_of(const zoq_socket_base& sock) { return sock.handle_; }

    explicit zoq_socket_base(int32 type) : handle_(std::make_shared<zoq_socket_handle>(type)) {}
    // A socket object over the system socket of another; the kinds must agree unless `any`.
    zoq_socket_base(const zoq_socket_base& other, int32 type, bool any) : handle_(other.handle_) {
        if (!any && handle_->type != type) zoq_raise("cannot assign an incompatible socket");
    }
    zoq_socket_base(const zoq_socket_base& other) : zoq_managed_object(), zoq_engine_object(), handle_(other.handle_) {}
    zoq_socket_base& operator=(const zoq_socket_base& other) {
        // Drops the former handle, which closes its socket when no other object holds it.
        handle_ = other.handle_;
        return *this;
    }
    long long fd() const {
        // Every operation that needs the system socket passes here, so use before opening or after
        // closing raises one uniform message.
        if (handle_->fd < 0) zoq_raise("the socket is not open");
        return handle_->fd;
    }
    // Makes the system socket when there is none yet.
    void open(int family) const {
        // An existing socket is kept as it is, whatever its family. This lets bind, connect and
        // send_to call open without testing.
        if (handle_->fd >= 0) return;
        handle_->fd = zoq_net_detail::check(zoq_runtime_net_socket(family, handle_->type));
        // Hands over timeouts that were set before the socket existed. Zero means none and needs
        // no call.
        if (handle_->send_timeout) set(9, handle_->send_timeout);
        if (handle_->receive_timeout) set(10, handle_->receive_timeout);
    }
    void set(int which, int64 value) const { zoq_net_detail::check(zoq_runtime_net_set(fd(), which, value)); }
    int64 get(int which) const {
        long long value = 0;
        zoq_net_detail::check(zoq_runtime_net_get(fd(), which, &value));
        return value;
    }
    void raw_set(int level, int option, const void* value, size_t size) const {
        zoq_net_detail::check(zoq_runtime_net_set_option(fd(), level, option, value, size));
    }
    template <class V>
    V raw_get(int level, int option) const {
        // Initialized to zero, so bytes the system does not fill in have a defined value.
        V value{};
        size_t size = sizeof value;
        zoq_net_detail::check(zoq_runtime_net_get_option(fd(), level, option, &value, &size));
        return value;
    }
    socket_address address_of(int peer) const {
        zoq_runtime_address raw{};
        zoq_net_detail::check(zoq_runtime_net_address_of(fd(), peer, &raw));
        return socket_address(raw);
    }
    bool bind_to(const socket_address& address, bool reuse_address, bool ipv6_only) const {
        // The address decides the family when the socket does not exist yet, so a plain default
        // object can be bound directly.
        open(address.zoq_raw().family);
        zoq_net_detail::check(zoq_runtime_net_bind(fd(), &address.zoq_raw(), reuse_address, ipv6_only));
        return true;
    }
    void connect_to(const socket_address& address, int64 microseconds, bool wait) const {
        open(address.zoq_raw().family);
        zoq_net_detail::check(zoq_runtime_net_connect(fd(), &address.zoq_raw(), microseconds, wait));
        // Records the mode so that send_all returns after one send instead of looping on a
        // connection that may not be complete.
        if (!wait) handle_->blocking = false;
    }
    // Sends all of `data` on a blocking socket, what the system takes on another.
    int send_all(const string& data, int flags, const zoq_runtime_address* to) const {
        const std::string& bytes = data.str();
        size_t sent = 0;
        // A do loop, so that empty data still makes one call, which for a datagram socket is an
        // empty message.
        do {
            // Fetched on each pass, also with TLS where the value itself is not used: fd() raises
            // if the socket has been closed.
            const long long s = fd();
            sent += static_cast<size_t>(zoq_net_detail::check(
                handle_->tls ? zoq_runtime_tls_send(handle_->tls, bytes.data() + sent, bytes.size() - sent)
                             : zoq_runtime_net_send(s, bytes.data() + sent, bytes.size() - sent, flags, to)));
        } while (sent < bytes.size() && handle_->blocking && !to);
        return static_cast<int>(sent);
    }
    string receive(int length, int flags, zoq_runtime_address* from) const {
        // Checked before the conversion to size_t, where a negative length would turn into a huge
        // one.
        if (length < 0) zoq_raise("a negative length to receive");
        // One receive takes at most what a datagram or a socket buffer holds.
        std::string bytes(static_cast<size_t>(std::min(length, 1 << 20)), '\0');
        const long long s = fd();
        // One call to the system, so the result may be shorter than asked. On a stream an empty
        // result tells that the peer has closed. TLS takes neither flags nor a sender address.
        const long long got =
            zoq_net_detail::check(handle_->tls ? zoq_runtime_tls_receive(handle_->tls, bytes.data(), bytes.size())
                                               : zoq_runtime_net_receive(s, bytes.data(), bytes.size(), flags, from));
        bytes.resize(static_cast<size_t>(got));
        return string(bytes);
    }
    int shut(int how) const {
        zoq_net_detail::check(zoq_runtime_net_shutdown(fd(), how));
        return 0;
    }
};

// A socket of any kind (a stream socket until made otherwise).
class socket : public zoq_socket_base {
public:
    explicit socket(zoq_engine_tag) : socket() {}
    socket() : zoq_socket_base(SOCKET_TYPE_STREAM) {}
    // The flag true switches off the check of the kind, so this class can hold streams, datagram
    // sockets and raw ones alike.
    socket(const zoq_socket_base& sock) : zoq_socket_base(sock, 0, true) {}
    socket(const socket& sock) : zoq_socket_base(sock) {}
    socket& operator=(const socket& sock) = default;
};

// The byte transfers of connected stream sockets, over TLS where the socket has a session.
class zoq_stream_members : public zoq_socket_base {
public:
    // 0, 1 and 2 stand for the receiving side, the sending side and both. The descriptor stays
    // open; close() is still needed.
    void shutdown_receive() const { shut(0); }
    int shutdown_send() const { return shut(1); }
    int shutdown() const { return shut(2); }
    int send_bytes(const string& data, int flags = 0) const { return send_all(data, flags, nullptr); }
    // Returns what one receive delivers. A caller that needs an exact number of bytes has to loop,
    // as the HTTP connection and the web socket do.
    string receive_bytes(int length, int flags = 0) const { return receive(length, flags, nullptr); }
    // What arrives within the time (at most 64 KiB); nothing when the time runs out.
    string receive_bytes(int flags, const timespan& timeout) const {
        // An expired time and a closed peer both give an empty string here; poll on its own tells
        // them apart.
        if (!poll(timeout, SOCKET_SELECT_READ)) return string();
        // A closed stream counts as readable with 0 bytes available, and the lower bound 1 makes
        // the receive run and return at once with nothing. With TLS the available count covers
        // decrypted bytes alone, so a fixed size is asked for instead.
        return receive(handle_->tls ? 65536 : std::clamp(get_available(), 1, 65536), flags, nullptr);
    }
    // Waits up to 100000 microseconds, a tenth of a second.
    string receive_bytes() const { return receive_bytes(0, timespan(100000)); }

protected:
    zoq_stream_members() : zoq_socket_base(SOCKET_TYPE_STREAM) {}
    zoq_stream_members(const zoq_socket_base& sock) : zoq_socket_base(sock, SOCKET_TYPE_STREAM, false) {}
    zoq_stream_members(const zoq_stream_members& sock) : zoq_socket_base(sock) {}
    zoq_stream_members& operator=(const zoq_stream_members& sock) = default;
};

// A connected stream (TCP) socket.
class stream_socket : public zoq_stream_members {
public:
    explicit stream_socket(zoq_engine_tag) : stream_socket() {}
    stream_socket() = default;
    stream_socket(const zoq_socket_base& sock) : zoq_stream_members(sock) {}
    stream_socket(const stream_socket& sock) : zoq_stream_members(sock) {}
    stream_socket& operator=(const stream_socket& sock) = default;
    stream_socket(const socket_address& address) : stream_socket() { connect(address); }
    // Creates the system socket without connecting, so that options can be set on it first.
    stream_socket(const spec::ip_address_family family) : stream_socket() { open(zoq_net_detail::family_code(family)); }
    // -1 stands for no limit of our own.
    void connect(const socket_address& address) const { connect_to(address, -1, true); }
    void connect(const socket_address& address, const timespan& timeout) const {
        // Raised to at least 0, because a negative time would be taken as no limit.
        connect_to(address, std::max<int64>(0, timeout.zoq_microseconds()), true);
    }
    // Returns before the connection is established; poll with SOCKET_SELECT_WRITE shows when it
    // is.
    void connect_nonblocking(const socket_address& address) const { connect_to(address, -1, false); }
    bool bind(const socket_address& address, bool reuse_address = false, bool IPv6_only = false) const {
        return bind_to(address, reuse_address, IPv6_only);
    }
};

// A stream socket over TLS: connected and its session started by the constructor.
class secure_stream_socket : public zoq_stream_members {
public:
    explicit secure_stream_socket(zoq_engine_tag) : secure_stream_socket() {}
    secure_stream_socket() = default;
    secure_stream_socket(const zoq_socket_base& sock) : zoq_stream_members(sock) {}
    secure_stream_socket(const secure_stream_socket& sock) : zoq_stream_members(sock) {}
    secure_stream_socket& operator=(const secure_stream_socket& sock) = default;
    // The certificate is checked for `host_name`, or for the address's host where that is empty.
    secure_stream_socket(const socket_address& address, const string& host_name = "", bool verify_certificate = true)
        : secure_stream_socket() {
        // Must precede the connection, so that nothing is sent to the host when TLS is missing.
        zoq_net_detail::require_tls("secure_stream_socket");
        connect_to(address, handle_->receive_timeout ? handle_->receive_timeout : -1, true);
        // The session starts on a connected socket, so the order of these steps is fixed. With an
        // empty name the numeric address is what the certificate is checked for.
        zoq_start_tls(host_name.str().empty() ? zoq_net_detail::format(address.zoq_raw()) : host_name.str(),
                      verify_certificate);
    }
    // Empty until a session has been started.
    string get_peer_host_name() const { return string(handle_->peer_host); }
};

// A datagram (UDP) socket; a multicast socket adds group membership.
class zoq_datagram_members : public zoq_socket_base {
public:
    bool bind(const socket_address& address, bool reuse_address = false, bool IPv6_only = false) const {
        return bind_to(address, reuse_address, IPv6_only);
    }
    // Sets the default peer, to which send_bytes then sends without an address.
    void connect(const socket_address& address) const { connect_to(address, -1, true); }
    void set_broadcast(bool flag) const { set(7, flag); }
    bool get_broadcast() const { return get(7) != 0; }
    int send_bytes(const string& data, int flags = 0) const { return send_all(data, flags, nullptr); }
    string receive_bytes(int length = 65536, int flags = 0) const { return receive(length, flags, nullptr); }
    int send_to(const string& data, const socket_address& address, int flags = 0) const {
        // Creates the socket on first use with the destination's family, so sending needs no
        // earlier bind.
        open(address.zoq_raw().family);
        return send_all(data, flags, &address.zoq_raw());
    }
    string receive_from(socket_address& sender, int length = 65536, int flags = 0) const {
        // The runtime fills in a local address, and `sender` is assigned after the receive has
        // succeeded.
        zoq_runtime_address from{};
        string bytes = receive(length, flags, &from);
        sender = socket_address(from);
        return bytes;
    }

protected:
    zoq_datagram_members() : zoq_socket_base(SOCKET_TYPE_DATAGRAM) {}
    zoq_datagram_members(const zoq_socket_base& sock) : zoq_socket_base(sock, SOCKET_TYPE_DATAGRAM, false) {}
    zoq_datagram_members(const zoq_datagram_members& sock) : zoq_socket_base(sock) {}
    zoq_datagram_members& operator=(const zoq_datagram_members& sock) = default;
    // The shared step of the binding constructors: opens the socket for the address's family and
    // binds it.
    void made(const socket_address& address, bool reuse_address) const { bind_to(address, reuse_address, false); }
};

class datagram_socket : public zoq_datagram_members {
public:
    explicit datagram_socket(zoq_engine_tag) : datagram_socket() {}
    datagram_socket() = default;
    datagram_socket(const zoq_socket_base& sock) : zoq_datagram_members(sock) {}
    datagram_socket(const datagram_socket& sock) : zoq_datagram_members(sock) {}
    datagram_socket& operator=(const datagram_socket& sock) = default;
    datagram_socket(const socket_address& address, bool reuse_address = false) { made(address, reuse_address); }
    datagram_socket(const spec::ip_address_family family) { open(zoq_net_detail::family_code(family)); }
};

class multicast_socket : public zoq_datagram_members {
public:
    explicit multicast_socket(zoq_engine_tag) : multicast_socket() {}
    multicast_socket() = default;
    multicast_socket(const zoq_socket_base& sock) : zoq_datagram_members(sock) {}
    multicast_socket(const multicast_socket& sock) : zoq_datagram_members(sock) {}
    multicast_socket& operator=(const multicast_socket& sock) = default;
    multicast_socket(const socket_address& address, bool reuse_address = false) { made(address, reuse_address); }
    multicast_socket(const spec::ip_address_family family) { open(zoq_net_detail::family_code(family)); }
    void join_group(const spec::ip_address& group) const {
        // Needs an open socket, so bind it or construct it with a family first; the last argument
        // is 1 to join and 0 to leave.
        zoq_net_detail::check(zoq_runtime_net_membership(fd(), &group.zoq_raw(), 1));
    }
    void leave_group(const spec::ip_address& group) const {
        zoq_net_detail::check(zoq_runtime_net_membership(fd(), &group.zoq_raw(), 0));
    }
    void set_loopback(bool flag) const { set(12, flag); }
    bool get_loopback() const { return get(12) != 0; }
    void set_time_to_live(uint ttl) const { set(13, ttl); }
    uint get_time_to_live() const { return static_cast<uint>(get(13)); }
};

// A listening socket that accepts stream connections.
class server_socket : public zoq_socket_base {
public:
    explicit server_socket(zoq_engine_tag) : server_socket() {}
    server_socket() : zoq_socket_base(SOCKET_TYPE_STREAM) {}
    server_socket(const zoq_socket_base& sock) : zoq_socket_base(sock, SOCKET_TYPE_STREAM, false) {}
    server_socket(const server_socket& sock) : zoq_socket_base(sock) {}
    server_socket& operator=(const server_socket& sock) = default;
    // Listens on the port of every IPv4 interface (0: a free port the system picks).
    server_socket(uint16 port, int backlog = 64) : server_socket() {
        // Binding comes before listening, because listen needs a socket that bind has created. The
        // address may be reused, which allows a restart on a port whose earlier connections still
        // linger.
        bind(port, true);
        listen(backlog);
    }
    server_socket(const socket_address& address, int backlog = 64) : server_socket() {
        bind(address, true);
        listen(backlog);
    }
    bool bind(const socket_address& address, bool reuse_address = false, bool IPv6_only = false) const {
        return bind_to(address, reuse_address, IPv6_only);
    }
    bool bind(uint16 port, bool reuse_address = false, bool IPv6_only = false) const {
        return bind_to(socket_address(port), reuse_address, IPv6_only);
    }
    void listen(int backlog = 64) const { zoq_net_detail::check(zoq_runtime_net_listen(fd(), backlog)); }
    // Waits for the next connection, at most the receive timeout when one is set.
    stream_socket accept_connection() const {
        // Without a receive timeout the wait has no limit. With one, the poll bounds the wait and
        // an expired time raises instead of giving an unconnected socket.
        if (handle_->receive_timeout && !poll(timespan(handle_->receive_timeout), SOCKET_SELECT_READ))
            zoq_raise("cannot accept a connection: the operation timed out");
        stream_socket accepted;
        // The new connection gets a handle of its own. It starts with that handle's default
        // settings and does not take over the listener's timeouts.
        accepted.zoq_adopt(zoq_net_detail::check(zoq_runtime_net_accept(fd(), nullptr)));
        return accepted;
    }
};

// HTTP constants.
// With the SDK object these are defined there, set up before the program's own variables.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline const string HTTP_1_0 [[gnu::used, gnu::init_priority(101)]]("HTTP/1.0");
// Priority 101 is the earliest a program may use with GCC and Clang, so these strings exist before
// ordinary globals are initialized. That matters because they serve as default arguments and may
// be used by initializers elsewhere.
inline const string HTTP_1_1 [[gnu::used, gnu::init_priority(101)]]("HTTP/1.1");
inline const string HTTP_IDENTITY_TRANSFER_ENCODING [[gnu::used, gnu::init_priority(101)]]("identity");
inline const string HTTP_CHUNKED_TRANSFER_ENCODING [[gnu::used, gnu::init_priority(101)]]("chunked");
// The same value that get_content_length gives when the field is missing.
inline const int HTTP_UNKNOWN_CONTENT_LENGTH = -1;
inline const string HTTP_UNKNOWN_CONTENT_TYPE [[gnu::used, gnu::init_priority(101)]]("");
inline const string HTTP_GET [[gnu::used, gnu::init_priority(101)]]("GET");
inline const string HTTP_POST [[gnu::used, gnu::init_priority(101)]]("POST");
inline const string HTTP_HEAD [[gnu::used, gnu::init_priority(101)]]("HEAD");
inline const string HTTP_PUT [[gnu::used, gnu::init_priority(101)]]("PUT");
inline const string HTTP_DELETE [[gnu::used, gnu::init_priority(101)]]("DELETE");
inline const string HTTP_PATCH [[gnu::used, gnu::init_priority(101)]]("PATCH");
inline const string HTTP_OPTIONS [[gnu::used, gnu::init_priority(101)]]("OPTIONS");
#else
extern const string HTTP_1_0, HTTP_1_1, HTTP_IDENTITY_TRANSFER_ENCODING, HTTP_CHUNKED_TRANSFER_ENCODING,
    HTTP_UNKNOWN_CONTENT_TYPE, HTTP_GET, HTTP_POST, HTTP_HEAD, HTTP_PUT, HTTP_DELETE, HTTP_PATCH, HTTP_OPTIONS;
#endif

// clang-format off
#define ZOQ_HTTP_STATUS_TABLE(X) \
    X(CONTINUE, 100, "Continue") X(SWITCHING_PROTOCOLS, 101, "Switching Protocols") X(PROCESSING, 102, "Processing") \
    X(OK, 200, "OK") X(CREATED, 201, "Created") X(ACCEPTED, 202, "Accepted") \
    X(NONAUTHORITATIVE, 203, "Non-Authoritative Information") X(NO_CONTENT, 204, "No Content") \
    X(RESET_CONTENT, 205, "Reset Content") X(PARTIAL_CONTENT, 206, "Partial Content") \
    X(MULTI_STATUS, 207, "Multi Status") X(ALREADY_REPORTED, 208, "Already Reported") X(IM_USED, 226, "IM Used") \
    X(MULTIPLE_CHOICES, 300, "Multiple Choices") X(MOVED_PERMANENTLY, 301, "Moved Permanently") \
    X(FOUND, 302, "Found") X(SEE_OTHER, 303, "See Other") X(NOT_MODIFIED, 304, "Not Modified") \
    X(USE_PROXY, 305, "Use Proxy") X(TEMPORARY_REDIRECT, 307, "Temporary Redirect") \
    X(PERMANENT_REDIRECT, 308, "Permanent Redirect") X(BAD_REQUEST, 400, "Bad Request") \
    X(UNAUTHORIZED, 401, "Unauthorized") X(PAYMENT_REQUIRED, 402, "Payment Required") X(FORBIDDEN, 403, "Forbidden") \
    X(NOT_FOUND, 404, "Not Found") X(METHOD_NOT_ALLOWED, 405, "Method Not Allowed") \
    X(NOT_ACCEPTABLE, 406, "Not Acceptable") X(PROXY_AUTHENTICATION_REQUIRED, 407, "Proxy Authentication Required") \
    X(REQUEST_TIMEOUT, 408, "Request Time-out") X(CONFLICT, 409, "Conflict") X(GONE, 410, "Gone") \
    X(LENGTH_REQUIRED, 411, "Length Required") X(PRECONDITION_FAILED, 412, "Precondition Failed") \
    X(REQUEST_ENTITY_TOO_LARGE, 413, "Request Entity Too Large") X(REQUEST_URI_TOO_LONG, 414, "Request-URI Too Large") \
    X(UNSUPPORTED_MEDIA_TYPE, 415, "Unsupported Media Type") \
    X(REQUESTED_RANGE_NOT_SATISFIABLE, 416, "Requested Range Not Satisfiable") \
    X(EXPECTATION_FAILED, 417, "Expectation Failed") X(IM_A_TEAPOT, 418, "I'm a Teapot") \
    X(ENCHANCE_YOUR_CALM, 420, "Enchance Your Calm") X(MISDIRECTED_REQUEST, 421, "Misdirected Request") \
    X(UNPROCESSABLE_ENTITY, 422, "Unprocessable Entity") X(LOCKED, 423, "Locked") \
    X(FAILED_DEPENDENCY, 424, "Failed Dependency") X(TOO_EARLY, 425, "Too Early") \
    X(UPGRADE_REQUIRED, 426, "Upgrade Required") X(PRECONDITION_REQUIRED, 428, "Precondition Required") \
    X(TOO_MANY_REQUESTS, 429, "Too Many Requests") \
    X(REQUEST_HEADER_FIELDS_TOO_LARGE, 431, "Request Header Fields Too Large") \
    X(UNAVAILABLE_FOR_LEGAL_REASONS, 451, "Unavailable For Legal Reasons") \
    X(INTERNAL_SERVER_ERROR, 500, "Internal Server Error") X(NOT_IMPLEMENTED, 501, "Not Implemented") \
    X(BAD_GATEWAY, 502, "Bad Gateway") X(SERVICE_UNAVAILABLE, 503, "Service Unavailable") \
    X(GATEWAY_TIMEOUT, 504, "Gateway Time-Out") X(VERSION_NOT_SUPPORTED, 505, "HTTP Version Not Supported") \
    X(VARIANT_ALSO_NEGOTIATES, 506, "Variant Also Negotiates") X(INSUFFICIENT_STORAGE, 507, "Insufficient Storage") \
    X(LOOP_DETECTED, 508, "Loop Detected") X(NOT_EXTENDED, 510, "Not Extended") \
    X(NETWORK_AUTHENTICATION_REQUIRED, 511, "Network Authentication Required")
// clang-format on
#define ZOQ_HTTP_STATUS_MEMBER(name, code, reason) HTTP_##name = code,
// The table drives both this enumeration and the reason texts, so one entry adds both. The fixed
// underlying type allows a response to hold a code that has no name here.
enum http_status : int32 { ZOQ_HTTP_STATUS_TABLE(ZOQ_HTTP_STATUS_MEMBER) };
#undef ZOQ_HTTP_STATUS_MEMBER

inline string http_status_reason(http_status a0) {
#define ZOQ_HTTP_STATUS_REASON(name, code, reason)                                                                     \
    case code:                                                                                                         \
        return string(reason);
    // Expands to one case for each table entry. A code without an entry leaves the switch and
    // yields the text after it.
    switch (static_cast<int>(a0)) { ZOQ_HTTP_STATUS_TABLE(ZOQ_HTTP_STATUS_REASON) }
#undef ZOQ_HTTP_STATUS_REASON
    return string("???");
}

struct zoq_http_detail {
    // Compares without regard to case, byte by byte, as HTTP wants for field names and tokens.
    // Different lengths end the comparison first, so std::equal does not run past `b`.
    static bool same(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    static std::string trim(std::string_view text) {
        // Text of blanks alone gives an empty string; the early return also avoids computing a
        // length from npos.
        const size_t begin = text.find_first_not_of(" \t\r\n");
        if (begin == std::string_view::npos) return {};
        return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
    }
    static std::string base64(std::string_view bytes) {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            // Packs three bytes into 24 bits, with zeros in place of missing ones. "Ma" gives
            // 0x4D6100, whose 6-bit groups are T, W and E, and the fourth place becomes "=", so
            // the result is "TWE=". The casts to unsigned char keep bytes above 127 from spreading
            // their sign bit.
            const uint32_t n = uint32_t(static_cast<unsigned char>(bytes[i])) << 16 |
                               (i + 1 < bytes.size() ? uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0) |
                               (i + 2 < bytes.size() ? uint32_t(static_cast<unsigned char>(bytes[i + 2])) : 0);
            out += digits[n >> 18], out += digits[(n >> 12) & 63];
            out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        }
        return out;
    }
    // Whether an authorization header names the scheme (as its first word).
    static bool scheme_is(std::string_view header, std::string_view scheme) {
        // After the name the header must end or continue with a blank, so "Basic realm=x" matches
        // "Basic" but "Basics" does not.
        return header.size() >= scheme.size() && same(header.substr(0, scheme.size()), scheme) &&
               (header.size() == scheme.size() || header[scheme.size()] == ' ' || header[scheme.size()] == '\t');
    }
    // A header value without CR or LF, which would start a field of its own.
    static std::string field_text(const string& text, const char* what) {
        if (text.str().find_first_of("\r\n") != std::string::npos)
            zoq_raise(std::string("a line break in an HTTP ") + what);
        return text.str();
    }
};

inline bool http_credentials_is_basic(const string& header) {
    return zoq_http_detail::scheme_is(header.str(), "Basic");
}
inline bool http_credentials_is_digest(const string& header) {
    return zoq_http_detail::scheme_is(header.str(), "Digest");
}
inline bool http_credentials_is_ntlm(const string& header) { return zoq_http_detail::scheme_is(header.str(), "NTLM"); }
// "user:password"; the password may hold colons. False without a user name.
inline bool http_credentials_extract(const string& user_info, string& username, string& password) {
    const std::string& text = user_info.str();
    // The first colon separates: "joe:a:b" gives the user joe and the password "a:b". Without a
    // colon the whole text is the user name and the password is empty. Both outputs are written
    // even when the result is false.
    const size_t colon = text.find(':');
    username = string(text.substr(0, colon));
    password = string(colon == std::string::npos ? std::string() : text.substr(colon + 1));
    return !username.str().empty();
}
inline bool http_credentials_extract(const spec::uri& uri, string& username, string& password) {
    // The user information arrives decoded from the URI, so the credentials need no further
    // decoding.
    return http_credentials_extract(uri.get_user_info(), username, password);
}

// Name and value pairs in their order; names compare without regard to case.
class name_value_collection : public virtual zoq_managed_object {
public:
    explicit name_value_collection(zoq_engine_tag) {}
    name_value_collection() = default;
    name_value_collection(const name_value_collection&) = default;
    name_value_collection& operator=(const name_value_collection&) = default;
    // Raises for a missing name, where get returns a default instead.
    string get_opIndex(const string& name) const {
        const auto at = find(name.str());
        if (at == pairs_.end()) zoq_raise("no value named \"" + name.str() + "\"");
        return string(at->second);
    }
    void set_opIndex(const string& name, const string& value) const { set(name, value); }
    // The proxy defers the choice: reading through it goes to get_opIndex and assigning to
    // set_opIndex, so an assignment can create a name that is not there yet.
    zoq_indexed_property<const name_value_collection, string> operator[](const string& name) const {
        return {*this, name};
    }
    void set(const string& name, const string& value) const {
        // Changes the first pair of that name and keeps its position and spelling; further pairs
        // of the same name stay. A new name goes to the end.
        const auto at = find(name.str());
        if (at == pairs_.end())
            pairs_.emplace_back(name.str(), value.str());
        else
            at->second = value.str();
    }
    // Appends without looking for the name, so one name can occur several times, as header fields
    // may.
    void add(const string& name, const string& value) const { pairs_.emplace_back(name.str(), value.str()); }
    string get(const string& name, const string& default_value = "") const {
        // Gives the first of several equal names. An empty value that exists and a missing name
        // look the same with the standard default; exists tells them apart.
        const auto at = find(name.str());
        return at == pairs_.end() ? default_value : string(at->second);
    }
    bool exists(const string& name) const { return find(name.str()) != pairs_.end(); }
    bool empty() const { return pairs_.empty(); }
    uint64 size() const { return pairs_.size(); }
    void erase(const string& name) const {
        // Removes all the pairs of that name, not just the first.
        std::erase_if(pairs_, [&](const auto& pair) { return zoq_http_detail::same(pair.first, name.str()); });
    }
    // Overwrites the values before they are dropped.
    void secure_erase(const string& name) const {
        for (auto& pair : pairs_)
            if (zoq_http_detail::same(pair.first, name.str())) {
                // Writing through a volatile pointer keeps the compiler from removing stores to
                // memory that is about to be released. The stores cover the value as it is now,
                // not copies made of it earlier.
                volatile char* bytes = pair.second.data();
                for (size_t i = 0; i < pair.second.size(); ++i) bytes[i] = 0;
            }
        erase(name);
    }
    void clear() const { pairs_.clear(); }
    string name_at(uint index) const { return string(at(index).first); }
    string value_at(uint index) const { return string(at(index).second); }

protected:
    // Mutable because the modifying methods are const. Order is kept, since name_at and value_at
    // count on it and headers are written in it. Searching is linear.
    mutable std::vector<std::pair<std::string, std::string>> pairs_;
    std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name) const {
        return std::find_if(pairs_.begin(), pairs_.end(),
                            [&](const auto& pair) { return zoq_http_detail::same(pair.first, name); });
    }
    const std::pair<std::string, std::string>& at(uint index) const {
        // Covers the empty collection as well, for which any index raises.
        if (index >= pairs_.size()) zoq_raise("Index out of bounds");
        return pairs_[index];
    }
};

// A message header: fields read from and written to streams, with limits on what is read.
class internet_message_header : public name_value_collection {
public:
    explicit internet_message_header(zoq_engine_tag) {}
    internet_message_header() = default;
    internet_message_header(const internet_message_header&) = default;
    internet_message_header& operator=(const internet_message_header&) = default;
    bool get_auto_decode() const { return auto_decode_; }
    void set_auto_decode(bool flag) const { auto_decode_ = flag; }
    // The value with its encoded words ("=?UTF-8?B?...?=" or "?Q?") decoded.
    string get_decoded(const string& name, const string& default_value = "") const {
        // Decodes at reading time, whether or not auto-decoding is on, and leaves the stored value
        // as it is.
        return string(decode_words(get(name, default_value).str()));
    }
    int get_field_limit() const { return field_limit_; }
    void set_field_limit(int limit) const { field_limit_ = limit; }
    int get_name_length_limit() const { return name_limit_; }
    void set_name_length_limit(int limit) const { name_limit_ = limit; }
    int get_value_length_limit() const { return value_limit_; }
    void set_value_length_limit(int limit) const { value_limit_ = limit; }
    // Whether the field's comma or semicolon separated elements hold the token.
    bool has_token(const string& name, const string& token) const {
        const std::string value = get(name).str();
        size_t start = 0;
        // The bound is inclusive, so the element after a final separator, or an empty value, is
        // examined once as empty text. For "keep-alive, Upgrade" the elements are compared after
        // trimming, without regard to case.
        while (start <= value.size()) {
            size_t end = value.find_first_of(",;", start);
            if (end == std::string::npos) end = value.size();
            if (zoq_http_detail::same(zoq_http_detail::trim(std::string_view(value).substr(start, end - start)),
                                      token.str()))
                return true;
            start = end + 1;
        }
        return false;
    }
    bool write(zoq_handle<datastream> stream) const {
        if (!stream) zoq_raise("Null pointer access");
        // Writes the fields without the empty line that ends a header; whoever writes a complete
        // message has to add it, as zoq_text does.
        stream->write(string(fields_text()));
        return !stream->get_bad();
    }
    // Reads fields up to an empty line (or the end); folded lines continue the field before.
    bool read(zoq_handle<datastream> stream) const {
        if (!stream) zoq_raise("Null pointer access");
        // Hands read_fields one line at a time. The HTTP connection supplies its lines through the
        // same template, so limits and folding are the same for both sources.
        read_fields([&](std::string& line) {
            if (stream->get_available() == 0) return false;
            line = stream->read_line().str();
            return true;
        });
        return true;
    }

    std::string fields_text() const {
        std::string text;
        // Each field ends in CRLF. Values are written as stored, so line breaks have to be refused
        // before they get here.
        for (const auto& [name, value] : pairs_) text += name + ": " + value + "\r\n";
        return text;
    }
    template <class NextLine>
    void read_fields(NextLine next_line) const {
        std::string line;
        int count = 0;
        while (next_line(line)) {
            // The line source may leave the CR of a CRLF in place, and without this the empty line
            // that ends the header would not be recognized.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) return;
            // A line that starts with a blank continues the field before it: "A: b" followed by "
            // c" gives the value "b c". With no field to continue, it goes on to the checks below.
            if ((line[0] == ' ' || line[0] == '\t') && !pairs_.empty()) {
                pairs_.back().second += " " + zoq_http_detail::trim(line);
                // Checked again after each joined line, since many short continuations could
                // otherwise grow a value past the limit.
                if (value_limit_ > 0 && pairs_.back().second.size() > size_t(value_limit_))
                    zoq_raise("a message header field value is too long");
                continue;
            }
            const size_t colon = line.find(':');
            // A line without a colon, or with an empty name before it, ends the reading with an
            // exception. Fields read before it stay in the collection.
            if (colon == std::string::npos || colon == 0)
                zoq_raise("a malformed message header field: \"" + line + "\"");
            // Counts the fields of this call, not those already present. A limit of 0 or less
            // switches the check off, as it does for the lengths.
            if (field_limit_ > 0 && ++count > field_limit_) zoq_raise("too many message header fields");
            std::string name = zoq_http_detail::trim(std::string_view(line).substr(0, colon));
            std::string value = zoq_http_detail::trim(std::string_view(line).substr(colon + 1));
            if (name_limit_ > 0 && name.size() > size_t(name_limit_))
                zoq_raise("a message header field name is too long");
            if (value_limit_ > 0 && value.size() > size_t(value_limit_))
                zoq_raise("a message header field value is too long");
            if (auto_decode_) value = decode_words(value);
            // Appended rather than set, so repeated fields are all kept in the order they came.
            pairs_.emplace_back(std::move(name), std::move(value));
        }
    }

private:
    mutable bool auto_decode_ = false;
    // The defaults: 100 fields, names of 256 bytes, values of 8192 bytes.
    mutable int field_limit_ = 100, name_limit_ = 256, value_limit_ = 8192;
    static std::string decode_words(const std::string& text) {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            // Each search starts behind the one before it and is skipped once one has failed. In
            // "=?UTF-8?Q?a=20b?=" the word starts at 0, the character set ends at 7, the encoding
            // at 9, and "a=20b" decodes to "a b".
            const size_t start = text.find("=?", at);
            const size_t charset_end = start == std::string::npos ? start : text.find('?', start + 2);
            const size_t encoding_end =
                charset_end == std::string::npos ? charset_end : text.find('?', charset_end + 1);
            const size_t end = encoding_end == std::string::npos ? encoding_end : text.find("?=", encoding_end + 1);
            // An incomplete word, or an encoding name that is not exactly one character, ends the
            // decoding: the rest of the text is copied unchanged.
            if (end == std::string::npos || encoding_end != charset_end + 2) {
                out += text.substr(at);
                break;
            }
            out += text.substr(at, start - at);
            // The character set is not examined, and the decoded bytes are passed on as they are.
            // Any letter other than B is treated as the Q encoding.
            const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(text[charset_end + 1])));
            const std::string word = text.substr(encoding_end + 1, end - encoding_end - 1);
            if (encoding == 'B') {
                out += unbase64(word);
            } else {
                for (size_t i = 0; i < word.size(); ++i) {
                    // In the Q encoding an underscore stands for a blank. An "=" without two hex
                    // digits after it is kept as a character.
                    if (word[i] == '_')
                        out += ' ';
                    else if (word[i] == '=' && i + 2 < word.size() + 0 && zoq_uri_detail::hex(word[i + 1]) >= 0 &&
                             zoq_uri_detail::hex(word[i + 2]) >= 0) {
                        out +=
                            static_cast<char>(zoq_uri_detail::hex(word[i + 1]) * 16 + zoq_uri_detail::hex(word[i + 2]));
                        i += 2;
                    } else
                        out += word[i];
                }
            }
            at = end + 2;
        }
        return out;
    }
    static std::string unbase64(const std::string& text) {
        std::string out;
        uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            // The null character is excluded because strchr would find it at the end of the digit
            // string and give an index of 64.
            const char* found = c ? std::strchr(digits, c) : nullptr;
            // Skips whatever is not a digit, the "=" padding included.
            if (!found) continue;
            bits = bits << 6 | uint32_t(found - digits);
            // `count` is the number of bits not yet written out. For "TWE=" the digits bring it to
            // 6, then 12, which writes a byte and leaves 4, then 10, which writes the second and
            // leaves 2. Leftover bits at the end are dropped. Older bits shifted out of `bits`
            // have been used already.
            if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xFF);
        }
        return out;
    }
};

// The parts both HTTP messages share: version, length, encodings, type and keep-alive.
class zoq_http_message : public internet_message_header {
public:
    void set_version(const string& version) const { version_ = zoq_http_detail::field_text(version, "version"); }
    string get_version() const { return string(version_); }
    void set_content_length(int64 length) const {
        // A negative length, such as HTTP_UNKNOWN_CONTENT_LENGTH, removes the field.
        if (length < 0)
            erase("Content-Length");
        else
            set("Content-Length", string(std::to_string(length)));
    }
    int64 get_content_length() const {
        const std::string text = get("Content-Length").str();
        int64 length = -1;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), length);
        // A missing field and an empty one both give -1; anything else that is not a whole
        // non-negative number raises, so a damaged length is not mistaken for an unknown one.
        if (text.empty()) return -1;
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || length < 0)
            zoq_raise("an invalid Content-Length \"" + text + "\"");
        return length;
    }
    bool get_has_content_length() const { return exists("Content-Length"); }
    void set_transfer_encoding(const string& encoding) const {
        // "identity" is expressed by leaving the field out, and get_transfer_encoding supplies
        // that word for a missing field.
        if (zoq_http_detail::same(encoding.str(), "identity"))
            erase("Transfer-Encoding");
        else
            set("Transfer-Encoding", string(zoq_http_detail::field_text(encoding, "transfer encoding")));
    }
    string get_transfer_encoding() const { return get("Transfer-Encoding", "identity"); }
    void set_chunked_transfer_encoding(bool flag) const { set_transfer_encoding(flag ? "chunked" : "identity"); }
    bool get_chunked_transfer_encoding() const {
        return zoq_http_detail::same(get_transfer_encoding().str(), "chunked");
    }
    void set_content_type(const string& type) const {
        if (type.str().empty())
            erase("Content-Type");
        else
            set("Content-Type", string(zoq_http_detail::field_text(type, "content type")));
    }
    string get_content_type() const { return get("Content-Type"); }
    void set_keep_alive(bool flag) const {
        // In HTTP/1.1 a connection persists unless told otherwise, so no field is needed; in
        // HTTP/1.0 it must be asked for. The result depends on the version at the time of the
        // call, so set the version first.
        if (flag && version_ == "HTTP/1.1")
            erase("Connection");
        else
            set("Connection", flag ? "Keep-Alive" : "Close");
    }
    bool get_keep_alive() const {
        const std::string connection = get("Connection").str();
        // Without the field the version decides: 1.1 persists, 1.0 does not. With the field, any
        // value other than "close" counts as keeping the connection.
        if (connection.empty()) return version_ == "HTTP/1.1";
        return !zoq_http_detail::same(connection, "close");
    }

protected:
    // The default of a message made without arguments. The http_request constructor that takes a
    // method sets 1.1 unless told otherwise.
    mutable std::string version_ = "HTTP/1.0";
    zoq_http_message() = default;
    zoq_http_message(const zoq_http_message&) = default;
    zoq_http_message& operator=(const zoq_http_message&) = default;
};

class http_request : public zoq_http_message {
public:
    explicit http_request(zoq_engine_tag) {}
    http_request() = default;
    http_request(const http_request&) = default;
    http_request& operator=(const http_request&) = default;
    http_request(const string& method, const string& uri, const string& version = HTTP_1_1) {
        set_method(method);
        set_uri(uri);
        set_version(version);
    }
    void set_method(const string& method) const {
        // The request line is split at blanks, so a blank or a line break in the method would
        // change its meaning.
        if (method.str().empty() || method.str().find_first_of(" \t\r\n") != std::string::npos)
            zoq_raise("an invalid HTTP method \"" + method.str() + "\"");
        method_ = method.str();
    }
    string get_method() const { return string(method_); }
    void set_uri(const string& uri) const {
        // The same rule as for the method. An empty target is refused too; callers turn an empty
        // path into "/".
        if (uri.str().empty() || uri.str().find_first_of(" \t\r\n") != std::string::npos)
            zoq_raise("an invalid HTTP request URI \"" + uri.str() + "\"");
        uri_ = uri.str();
    }
    string get_uri() const { return string(uri_); }
    void set_host(const string& host) const { set("Host", string(zoq_http_detail::field_text(host, "host"))); }
    void set_host(const string& host, uint16 port) const {
        std::string text = zoq_http_detail::field_text(host, "host");
        // An IPv6 host needs brackets so that the port's colon is recognizable: "::1" with port
        // 8080 gives "[::1]:8080". Port 80 is left out.
        if (text.find(':') != std::string::npos) text = "[" + text + "]";
        set("Host", string(port == 80 ? text : text + ":" + std::to_string(port)));
    }
    string get_host() const { return get("Host"); }
    void set_cookies(const name_value_collection& cookies) const {
        // Starts from the cookies already in the request, so repeated calls add to them. The
        // joined text is checked for line breaks as a whole, which covers names and values alike.
        std::string text = get("Cookie").str();
        for (uint i = 0; i < cookies.size(); ++i)
            text += (text.empty() ? "" : "; ") + cookies.name_at(i).str() + "=" + cookies.value_at(i).str();
        set("Cookie", string(zoq_http_detail::field_text(string(text), "cookie")));
    }
    void get_cookies(name_value_collection& cookies) const {
        // Goes through all the fields by index, since a request may hold several Cookie fields and
        // get would give the first alone.
        for (uint i = 0; i < size(); ++i) {
            if (!zoq_http_detail::same(name_at(i).str(), "Cookie")) continue;
            const std::string text = value_at(i).str();
            size_t start = 0;
            while (start < text.size()) {
                size_t end = text.find(';', start);
                if (end == std::string::npos) end = text.size();
                const std::string item = zoq_http_detail::trim(std::string_view(text).substr(start, end - start));
                // "a=1; b" gives a with the value 1 and b with an empty value. Later "=" signs
                // belong to the value, and names that occur twice are added twice.
                const size_t equals = item.find('=');
                if (!item.empty())
                    cookies.add(string(item.substr(0, equals)),
                                string(equals == std::string::npos ? std::string() : item.substr(equals + 1)));
                start = end + 1;
            }
        }
    }
    bool get_has_credentials() const { return exists("Authorization"); }
    void get_credentials(string& scheme, string& auth_info) const {
        // Raises when the field is missing; test with get_has_credentials first.
        split_credentials("Authorization", scheme, auth_info);
    }
    void set_credentials(const string& scheme, const string& auth_info) const {
        set("Authorization", string(zoq_http_detail::field_text(scheme, "credential") + " " +
                                    zoq_http_detail::field_text(auth_info, "credential")));
    }
    void remove_credentials() const { erase("Authorization"); }
    bool get_expect_continue() const { return zoq_http_detail::same(get("Expect").str(), "100-continue"); }
    void set_expect_continue(bool flag) const {
        if (flag)
            set("Expect", "100-continue");
        else
            erase("Expect");
    }
    bool get_has_proxy_credentials() const { return exists("Proxy-Authorization"); }
    void get_proxy_credentials(string& scheme, string& auth_info) const {
        split_credentials("Proxy-Authorization", scheme, auth_info);
    }
    void set_proxy_credentials(const string& scheme, const string& auth_info) const {
        set("Proxy-Authorization", string(zoq_http_detail::field_text(scheme, "credential") + " " +
                                          zoq_http_detail::field_text(auth_info, "credential")));
    }
    void remove_proxy_credentials() const { erase("Proxy-Authorization"); }

    // The complete head, with the empty line that ends it. The body follows separately.
    std::string zoq_text() const { return method_ + " " + uri_ + " " + version_ + "\r\n" + fields_text() + "\r\n"; }

private:
    mutable std::string method_ = "GET", uri_ = "/";
    void split_credentials(const char* field, string& scheme, string& auth_info) const {
        const std::string text = zoq_http_detail::trim(get(field).str());
        if (text.empty()) zoq_raise(std::string("the request has no ") + field + " header");
        // "Basic abc" splits into the scheme "Basic" and the information "abc". A scheme on its
        // own leaves the information empty.
        const size_t blank = text.find_first_of(" \t");
        scheme = string(text.substr(0, blank));
        auth_info = string(blank == std::string::npos ? std::string() : zoq_http_detail::trim(text.substr(blank)));
    }
};

inline bool http_credentials_is_basic(const http_request& request) {
    // A request without the field passes an empty string, which names no scheme, so the answer is
    // false.
    return http_credentials_is_basic(request.get("Authorization"));
}
inline bool http_credentials_is_digest(const http_request& request) {
    return http_credentials_is_digest(request.get("Authorization"));
}
inline bool http_credentials_is_ntlm(const http_request& request) {
    return http_credentials_is_ntlm(request.get("Authorization"));
}
inline bool http_credentials_is_proxy_basic(const http_request& request) {
    return http_credentials_is_basic(request.get("Proxy-Authorization"));
}
inline bool http_credentials_is_proxy_digest(const http_request& request) {
    return http_credentials_is_digest(request.get("Proxy-Authorization"));
}
inline bool http_credentials_is_proxy_ntlm(const http_request& request) {
    return http_credentials_is_ntlm(request.get("Proxy-Authorization"));
}

class http_response : public zoq_http_message {
public:
    explicit http_response(zoq_engine_tag) {}
    http_response() = default;
    http_response(const http_response&) = default;
    http_response& operator=(const http_response&) = default;
    http_response(http_status status) { set_status_and_reason(status); }
    http_response(http_status status, const string& reason) { set_status_and_reason(status, reason); }
    // Sets the status and reason first and the version afterwards; the steps do not affect one
    // another.
    http_response(const string& version, http_status status, const string& reason) : http_response(status, reason) {
        set_version(version);
    }
    http_response(const string& version, http_status status) : http_response(status) { set_version(version); }
    void set_status(http_status status) const { status_ = status; }
    http_status get_status() const { return status_; }
    void set_status(const string& status) const {
        int code = 0;
        const std::string& text = status.str();
        // Accepts exactly a number from 100 to 999. Trailing characters raise, so a damaged status
        // line is not half understood.
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), code);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || code < 100 || code > 999)
            zoq_raise("an invalid HTTP status \"" + text + "\"");
        status_ = static_cast<http_status>(code);
    }
    void set_reason(const string& reason) const { reason_ = zoq_http_detail::field_text(reason, "reason"); }
    string get_reason() const { return string(reason_); }
    void set_status_and_reason(http_status status, const string& reason) const {
        // If the reason is refused for a line break, the status has been changed already.
        set_status(status);
        set_reason(reason);
    }
    void set_status_and_reason(http_status status) const { set_status_and_reason(status, http_status_reason(status)); }

    std::string zoq_text() const {
        return version_ + " " + std::to_string(static_cast<int>(status_)) + " " + reason_ + "\r\n" + fields_text() +
               "\r\n";
    }
    // Takes the status line "HTTP/1.1 200 OK".
    void zoq_status_line(const std::string& line) const {
        // In "HTTP/1.1 200 OK" the blanks are at 8 and 12, giving the version "HTTP/1.1", the code
        // "200" and the reason "OK". The second blank may be missing; the reason is then empty,
        // which servers do send.
        const size_t first = line.find(' ');
        if (!line.starts_with("HTTP/") || first == std::string::npos)
            zoq_raise("an invalid HTTP response line \"" + line + "\"");
        const size_t second = line.find(' ', first + 1);
        version_ = line.substr(0, first);
        set_status(
            string(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1)));
        reason_ = second == std::string::npos ? std::string() : line.substr(second + 1);
    }

private:
    mutable http_status status_ = HTTP_OK;
    mutable std::string reason_ = "OK";
};

// One HTTP connection: its socket and the bytes received but not yet taken.
struct zoq_http_connection {
    stream_socket socket;
    // What was received beyond the line or body taken last. It belongs to the next read and has to
    // be emptied when the socket is changed.
    std::string buffer;
    // `body_finished` is false between the sending of a request header and the end of its body. It
    // tells finish_body whether the closing chunk is still due.
    bool open = false, chunked_body = false, body_finished = true;
    // Microseconds, so 60 seconds each; they are applied to the socket when a connection is made.
    int64 send_timeout = 60000000, receive_timeout = 60000000;

    void send(std::string_view bytes) {
        if (!open) zoq_raise("the HTTP connection is closed");
        socket.send_bytes(string(std::string(bytes)));
    }
    // Ends a chunked request body.
    void finish_body() {
        // A chunk of size 0 marks the end of a chunked body. The flag set afterwards makes
        // repeated calls harmless, and several methods call this as a precaution before reading.
        if (open && chunked_body && !body_finished) send("0\r\n\r\n");
        body_finished = true;
    }
    bool fill() {
        // False means that the receive gave nothing, which the readers below take as the end of
        // the stream. A failed receive, an expired timeout among them, raises instead.
        const string bytes = socket.receive_bytes(65536, 0);
        buffer += bytes.str();
        return !bytes.str().empty();
    }
    // A line without its line break; false at the end of the stream.
    bool read_line(std::string& line) {
        size_t end;
        // Lines end at LF, with or without a CR before it. The search is repeated from the start
        // after every fill.
        while ((end = buffer.find('\n')) == std::string::npos) {
            // Bounds the memory a peer can make this use by sending data without a line break.
            if (buffer.size() > 65536) zoq_raise("an HTTP header line is too long");
            // At the end of the stream, remaining bytes without a line break still count as one
            // last line; the call after that returns false.
            if (!fill()) {
                if (buffer.empty()) return false;
                line = std::move(buffer);
                buffer.clear();
                return true;
            }
        }
        line = buffer.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Removes the line with its LF and leaves whatever follows for the next reader.
        buffer.erase(0, end + 1);
        return true;
    }
    std::string read_exactly(uint64 count) {
        // The buffer may already hold all of it or more. Surplus bytes stay, as they belong to
        // what follows on the same connection.
        while (buffer.size() < count)
            if (!fill()) zoq_raise("the HTTP connection closed before the end of the message body");
        std::string bytes = buffer.substr(0, static_cast<size_t>(count));
        buffer.erase(0, static_cast<size_t>(count));
        return bytes;
    }
    std::string read_to_end() {
        while (fill()) {}
        // Moves the buffer out. The connection is at its end by now, and read_body closes it
        // afterwards, which clears the buffer too.
        return std::move(buffer);
    }
    std::string read_chunked() {
        std::string body, line;
        for (;;) {
            if (!read_line(line)) zoq_raise("the HTTP connection closed inside a chunked message body");
            uint64 size = 0;
            // Anything after a semicolon is a chunk extension and is ignored. "1a;x=y" is read as
            // hexadecimal 1a, a chunk of 26 bytes.
            const std::string digits = line.substr(0, line.find(';'));
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            // from_chars stops at the first character that is no hex digit; what remains may be
            // blanks and nothing else. Passing the pointer as text works because `digits` is a
            // null-terminated string.
            if (digits.empty() || parsed.ec != std::errc() || zoq_http_detail::trim(parsed.ptr) != "")
                zoq_raise("an invalid chunk size \"" + line + "\" in an HTTP message body");
            if (size == 0) break;
            body += read_exactly(size);
            // The line break after the data is not part of the size. If it is missing, the sizes
            // have gone out of step with the data and reading on would make no sense.
            if (!read_line(line) || !line.empty())
                zoq_raise("a chunk of an HTTP message body does not end in a line break");
        }
        // The trailer must be consumed up to its empty line although its fields are dropped;
        // otherwise it would be taken for the start of the next response.
        while (read_line(line) && !line.empty()) {} // trailer fields
        return body;
    }
    void close() {
        // Drops unread bytes as well, so nothing of an old response can leak into the next
        // connection.
        if (open) socket.close();
        open = false;
        buffer.clear();
    }
};

// A request body written to the connection as the stream is written.
class zoq_http_body_device final : public zoq_stream_detail::device {
public:
    explicit zoq_http_body_device(std::shared_ptr<zoq_http_connection> connection)
        : connection_(std::move(connection)) {}
    // Nothing can be read from this device; the response comes through a stream of its own.
    size_t read_at(uint64_t, char*, size_t) override { return 0; }
    // The position is ignored: bytes go out in the order in which they are written, and seeking
    // back cannot change what was sent.
    size_t write_at(uint64_t, const char* data, size_t size) override {
        // An empty write must send nothing, since in chunked form a size of 0 would end the body.
        if (!size) return 0;
        if (connection_->chunked_body) {
            char length[24];
            // Each write becomes one chunk, its size in hexadecimal first: 26 bytes are preceded
            // by "1a". The buffer has room for 16 digits, the line break and the terminator.
            std::snprintf(length, sizeof length, "%zx\r\n", size);
            connection_->send(std::string(length) + std::string(data, size) + "\r\n");
        } else {
            // Without chunks the bytes go out bare. The Content-Length in the header has to match
            // what is written here, and this device does not compare them.
            connection_->send(std::string_view(data, size));
        }
        written_ += size;
        return size;
    }
    uint64_t size() override { return written_; }

private:
    std::shared_ptr<zoq_http_connection> connection_;
    uint64_t written_ = 0;
};

class zoq_http_request_stream : public datastream {
public:
    zoq_http_request_stream(std::shared_ptr<zoq_http_connection> connection, const string& encoding, int byteorder)
        : datastream(zoq_engine_tag{}) {
        // The device holds the connection by shared pointer, so the stream stays usable even if
        // the client object goes away first.
        attach(std::make_unique<zoq_http_body_device>(std::move(connection)), encoding, byteorder, 0);
    }
};

// An HTTP/1.x connection to one host, over TLS for https_client.
class http_client : public virtual zoq_managed_object {
public:
    explicit http_client(zoq_engine_tag) {}
    http_client(const string& host, uint16 port = 80) : host_(host.str()), port_(port) {}
    void set_keep_alive(bool flag) const { keep_alive_ = flag; }
    bool get_keep_alive() const { return keep_alive_; }
    bool get_connected() const { return connection_->open; }
    void abort() const { connection_->close(); }
    void set_host(const string& host) const {
        // An open connection belongs to the old host, so a change closes it and the next request
        // connects anew. Setting the same host keeps it.
        if (host.str() != host_) connection_->close();
        host_ = host.str();
    }
    string get_host() const { return string(host_); }
    void set_port(uint16 port) const {
        if (port != port_) connection_->close();
        port_ = port;
    }
    uint16 get_port() const { return port_; }
    // Reads the response header ahead: false for an interim "100 Continue", which is dropped.
    bool peek_response(http_response& response) const {
        // The server may wait for the end of the request body, so it has to be finished before a
        // response is awaited.
        connection_->finish_body();
        read_header(response);
        // The caller calls again to get the real response header after an interim one.
        if (response.get_status() == HTTP_CONTINUE) return false;
        // Kept for receive_response, which would otherwise try to read a second header from the
        // stream where the body begins.
        peeked_ = std::make_unique<http_response>(response);
        return true;
    }
    void flush_request() const { connection_->finish_body(); }
    void reset() const { connection_->close(); }
    bool get_secure() const { return secure_; }
    // Makes the connections TLS sessions, their certificates checked unless `verify` is false.
    void zoq_secure(bool verify) const {
        // An existing connection is plain or was checked under the old setting, so it is not used
        // any further.
        connection_->close();
        secure_ = true;
        verify_ = verify;
    }
    timespan get_keep_alive_timeout() const { return timespan(keep_alive_timeout_); }
    void set_keep_alive_timeout(const timespan& timeout) const { keep_alive_timeout_ = timeout.zoq_microseconds(); }
    timespan get_send_timeout() const { return timespan(connection_->send_timeout); }
    void set_send_timeout(const timespan& timeout) const {
        // Stored for connections made later, and applied at once to one that is open.
        connection_->send_timeout = timeout.zoq_microseconds();
        if (connection_->open) connection_->socket.set_send_timeout(timeout);
    }
    timespan get_receive_timeout() const { return timespan(connection_->receive_timeout); }
    void set_receive_timeout(const timespan& timeout) const {
        connection_->receive_timeout = timeout.zoq_microseconds();
        if (connection_->open) connection_->socket.set_receive_timeout(timeout);
    }

    // Sends the request line and header; the stream takes the body.
    zoq_handle<datastream> send_request(http_request& request, const string& encoding = "", int byteorder = 1) const {
        if (host_.empty()) zoq_raise("the HTTP client has no host");
        // Ends a body that the caller left unfinished, so the new header does not land inside the
        // old request.
        if (connection_->open && !connection_->body_finished) connection_->finish_body();
        // A kept connection with bytes or its end waiting was closed by the server.
        if (connection_->open && (!keep_alive_ || connection_->socket.poll(timespan(0), SOCKET_SELECT_READ)))
            connection_->close();
        // A Host field set by the caller is kept. Otherwise it comes from this client, without the
        // port where that is the default: 443 under TLS here, and 80 inside set_host.
        if (!request.exists("Host")) {
            if (secure_ && port_ == 443)
                request.set_host(string(host_));
            else
                request.set_host(string(host_), port_);
        }
        // For an upgrade the Connection field has to keep its "Upgrade" token, so "Close" is not
        // written over it.
        if (!keep_alive_ && !request.has_token("Connection", "Upgrade")) request.set_keep_alive(false);
        if (!connection_->open) connect();
        // Remembered for read_body: a response to HEAD may carry a Content-Length although no body
        // follows, and waiting for one would block.
        head_ = zoq_http_detail::same(request.get_method().str(), "HEAD");
        // A header read ahead for the former request must not answer this one.
        peeked_.reset();
        // Both flags are set before the header goes out, because the stream returned below depends
        // on them with its first write.
        connection_->chunked_body = request.get_chunked_transfer_encoding();
        connection_->body_finished = false;
        try {
            connection_->send(request.zoq_text());
        } catch (...) {
            // After a failed send it is unknown how much the server has received, so the
            // connection cannot be used again.
            connection_->close();
            throw;
        }
        return zoq_make_handle<zoq_http_request_stream>(connection_, encoding, byteorder);
    }
    // Reads the response; the stream holds its body.
    zoq_handle<datastream> receive_response(http_response& response, const string& encoding = "",
                                            int byteorder = 1) const {
        // Also needed here, as the caller may write a chunked body and then come directly to the
        // response.
        connection_->finish_body();
        if (peeked_) {
            response = *peeked_;
            peeked_.reset();
        } else {
            // Skips interim "100 Continue" headers, which precede the real one and have no body.
            do read_header(response);
            while (response.get_status() == HTTP_CONTINUE);
        }
        std::string body;
        try {
            body = read_body(response);
        } catch (...) {
            // A body broken off midway leaves the stream at an unknown position; another response
            // could not be found in it.
            connection_->close();
            throw;
        }
        // The body has been received completely at this point, so reading the stream does not
        // touch the network and the client is free for another request.
        return zoq_make_handle<datastream>(string(body), encoding, byteorder);
    }

    // Sends a request without a body and reads the response header. "101 Switching Protocols"
    // hands the connection over: its socket, with the bytes received after the header, leaves
    // the client. Other responses are read whole; false.
    bool zoq_upgrade(http_request& request, http_response& response, stream_socket& socket,
                     std::string& read_ahead) const {
        send_request(request);
        // The request has no body. This marks it as finished, and sends the closing chunk if the
        // request was chunked.
        connection_->finish_body();
        do read_header(response);
        while (response.get_status() == HTTP_CONTINUE);
        if (response.get_status() != HTTP_SWITCHING_PROTOCOLS) {
            // The refused response is still read to its end, so that the connection can serve a
            // second attempt, such as one with credentials.
            read_body(response);
            return false;
        }
        // Socket objects share one handle, so both refer to the same system socket after this
        // line. The bytes in the buffer are already frames of the new protocol and have to go
        // along.
        socket = connection_->socket;
        read_ahead = std::move(connection_->buffer);
        // Replaces the client's object with an empty one. `open` is then reset directly: calling
        // close() before this would have closed the socket just handed over.
        connection_->socket = stream_socket();
        connection_->buffer.clear();
        connection_->open = false;
        return true;
    }

private:
    mutable std::string host_;
    mutable uint16 port_ = 80;
    mutable bool keep_alive_ = true, head_ = false, secure_ = false, verify_ = true;
    // In microseconds, 8 seconds by default.
    mutable int64 keep_alive_timeout_ = 8000000;
    mutable std::unique_ptr<http_response> peeked_;
    // Shared with the request streams, which write the body through it after send_request has
    // returned.
    std::shared_ptr<zoq_http_connection> connection_ = std::make_shared<zoq_http_connection>();

    void connect() const {
        zoq_http_connection& c = *connection_;
        // A new object brings a new handle, so nothing of the earlier connection, its TLS session
        // included, is carried along.
        c.socket = stream_socket();
        c.buffer.clear();
        // Set before the socket exists: the values are stored in the handle and applied when
        // connect opens it.
        c.socket.set_send_timeout(timespan(c.send_timeout));
        c.socket.set_receive_timeout(timespan(c.receive_timeout));
        // The receive timeout also limits the time for connecting. A failure raises and leaves
        // `open` false.
        c.socket.connect(socket_address(string(host_), port_), timespan(c.receive_timeout));
        // The TLS session comes before `open` is set, so no request can be sent on a connection
        // whose handshake failed.
        if (secure_) c.socket.zoq_start_tls(host_, verify_);
        c.open = true;
    }
    void read_header(http_response& response) const {
        if (!connection_->open) zoq_raise("no HTTP request was sent");
        // Parsed into a new object, so the caller's response keeps its contents when reading
        // fails, and no field of an earlier response mixes with the new ones.
        http_response fresh;
        std::string line;
        try {
            if (!connection_->read_line(line)) zoq_raise("the HTTP connection closed without a response");
            fresh.zoq_status_line(line);
            fresh.read_fields([&](std::string& next) { return connection_->read_line(next); });
        } catch (...) {
            connection_->close();
            throw;
        }
        response = fresh;
    }
    std::string read_body(const http_response& response) const {
        const int status = static_cast<int>(response.get_status());
        std::string body;
        bool to_end = false;
        // The order of these cases matters. Responses to HEAD and the statuses below 200, 204 and
        // 304 have no body whatever their fields say. Chunked encoding then takes precedence over
        // a Content-Length, and with neither of them the body runs until the server closes.
        if (head_ || status < 200 || status == 204 || status == 304) {
        } else if (response.get_chunked_transfer_encoding()) {
            body = connection_->read_chunked();
        } else if (response.get_has_content_length()) {
            body = connection_->read_exactly(static_cast<uint64>(response.get_content_length()));
        } else {
            body = connection_->read_to_end();
            // The server has closed its side, so the connection cannot be kept even if the fields
            // say so.
            to_end = true;
        }
        // Closes when the stream has ended or when either side does not want to go on. Otherwise
        // the connection stays open for the next send_request.
        if (to_end || !response.get_keep_alive() || !keep_alive_) connection_->close();
        return body;
    }
};

// An HTTP connection over TLS.
class https_client : public http_client {
public:
    // Certificates are checked by default on this path too.
    explicit https_client(zoq_engine_tag) : http_client(zoq_engine_tag{}) { zoq_secure(true); }
    https_client(const string& host, uint16 port = 443, bool verify_certificate = true) : http_client(host, port) {
        // Reports missing TLS when the object is made, not with the first request.
        zoq_net_detail::require_tls("https_client");
        zoq_secure(verify_certificate);
    }
};

// User name and password for HTTP Basic authentication (Digest and NTLM are not available).
class http_credentials : public virtual zoq_managed_object {
public:
    explicit http_credentials(zoq_engine_tag) {}
    http_credentials() = default;
    http_credentials(const string& username, const string& password) : username_(username), password_(password) {}
    // Text without a colon leaves the password empty. The result, whether a user name was found,
    // is not passed on; get_empty tells it afterwards.
    void from_user_info(const string& user_info) const { http_credentials_extract(user_info, username_, password_); }
    void from_uri(const spec::uri& uri) const { from_user_info(uri.get_user_info()); }
    void clear() const { username_ = password_ = host_ = string(); }
    void set_username(const string& username) const { username_ = username; }
    string get_username() const { return username_; }
    void set_password(const string& password) const { password_ = password; }
    string get_password() const { return password_; }
    void set_host(const string& host) const { host_ = host; }
    string get_host() const { return host_; }
    // The user name alone decides; a password without one counts as empty.
    bool get_empty() const { return username_.str().empty(); }
    // Answers the challenge of a "401 Unauthorized" response.
    void authenticate(http_request& request, const http_response& response) const {
        // Prepares the request for a second attempt and sends nothing itself; the caller repeats
        // the request.
        answer(request, response.get("WWW-Authenticate"), "Authorization");
    }
    void update_auth_info(http_request& request) const {
        // Refreshes the field after the name or password has changed, but not in a request that
        // does not use Basic.
        if (http_credentials_is_basic(request)) request.set("Authorization", string(basic()));
    }
    void proxy_authenticate(http_request& request, const http_response& response) const {
        answer(request, response.get("Proxy-Authenticate"), "Proxy-Authorization");
    }
    void update_proxy_auth_info(http_request& request) const {
        if (http_credentials_is_proxy_basic(request)) request.set("Proxy-Authorization", string(basic()));
    }

    // User name and password joined by a colon and encoded as base64. This is an encoding, not
    // encryption, so over plain HTTP the password is readable on the way.
    std::string basic() const { return "Basic " + zoq_http_detail::base64(username_.str() + ":" + password_.str()); }

private:
    mutable string username_, password_, host_;
    void answer(http_request& request, const string& challenge, const char* field) const {
        // Both refusals come before the request is touched, so it keeps its former field when this
        // raises.
        if (challenge.str().empty()) zoq_raise("the HTTP response holds no authentication challenge");
        if (!http_credentials_is_basic(challenge))
            zoq_raise("the HTTP authentication scheme of \"" + challenge.str() + "\" is not available in this runtime");
        request.set(field, string(basic()));
    }
};

// Requests by verb: each call sends one request over its own connection and waits for the whole
// response. Failures raise script exceptions after the retries.
class http : public virtual zoq_managed_object {
public:
    explicit http(zoq_engine_tag) {}
    http(bool verify_certificate = true) : verify_(verify_certificate) {}
    bool get_verify_certificate() const { return verify_; }
    void set_verify_certificate(bool enabled) const { verify_ = enabled; }
    bool get(const spec::uri& url, zoq_handle<name_value_collection> headers = nullptr,
             zoq_handle<http_credentials> creds = nullptr) const {
        return perform("GET", url, "", headers, creds);
    }
    bool head(const spec::uri& url, zoq_handle<name_value_collection> headers = nullptr,
              zoq_handle<http_credentials> creds = nullptr) const {
        return perform("HEAD", url, "", headers, creds);
    }
// The verbs that take a body differ in nothing but their name, so one macro writes the methods;
// headers and credentials are optional in each.
#define ZOQ_HTTP_VERB(method, verb)                                                                                    \
    bool method(const spec::uri& url, const string& body, zoq_handle<name_value_collection> headers = nullptr,         \
                zoq_handle<http_credentials> creds = nullptr) const {                                                  \
        return perform(verb, url, body.str(), headers, creds);                                                         \
    }
    ZOQ_HTTP_VERB(post, "POST")
    ZOQ_HTTP_VERB(put, "PUT")
    ZOQ_HTTP_VERB(options, "OPTIONS")
    ZOQ_HTTP_VERB(trace, "TRACE")
    ZOQ_HTTP_VERB(connect, "CONNECT")
    ZOQ_HTTP_VERB(patch, "PATCH")
    ZOQ_HTTP_VERB(delete_key, "DELETE")
#undef ZOQ_HTTP_VERB
    zoq_handle<http_response> get_response_headers() const { return response_; }
    string get_response_body() const { return string(body_); }
    // The request line and header of the last request.
    string request() const { return string(request_text_); }
    // Before a response has arrived there is no object behind the handle, and the result is an
    // empty string.
    string opIndex(const string& key) const { return response_ ? response_->get(key) : string(); }
    string operator[](const string& key) const { return opIndex(key); }
    spec::uri get_url() const { return url_; }
    // The calls wait for the whole response, so there is no state between nothing and done. For
    // the same reason get_running gives false and wait has nothing to do.
    float get_progress() const { return complete_ ? 1.0f : 0.0f; }
    int get_status_code() const { return status_; }
    string get_user_agent() const { return string(user_agent_); }
    void set_user_agent(const string& agent = "") const {
        user_agent_ = zoq_http_detail::field_text(agent, "user agent");
    }
    uint get_max_retries() const { return retries_; }
    void set_max_retries(uint retries) const { retries_ = retries; }
    uint get_retry_delay() const { return retry_delay_; }
    void set_retry_delay(uint delay = 0) const { retry_delay_ = delay; }
    uint get_connect_timeout() const { return connect_timeout_; }
    void set_connect_timeout(uint timeout) const { connect_timeout_ = timeout; }
    uint get_send_timeout() const { return send_timeout_; }
    void set_send_timeout(uint timeout) const { send_timeout_ = timeout; }
    uint get_receive_timeout() const { return receive_timeout_; }
    void set_receive_timeout(uint timeout) const { receive_timeout_ = timeout; }
    uint get_keepalive_timeout() const { return keepalive_timeout_; }
    void set_keepalive_timeout(uint timeout) const { keepalive_timeout_ = timeout; }
    bool get_keepalive() const { return keepalive_; }
    void set_keepalive(bool enabled) const { keepalive_ = enabled; }
    bool get_complete() const { return complete_; }
    bool get_running() const { return false; }
    void wait() const {}
    // Forgets the last response; with `configuration` the settings too.
    void reset(bool configuration = false) const {
        // Sets a new state by dropping the handle instead of clearing the response, so a handle
        // the caller still holds keeps its contents.
        response_ = nullptr;
        body_.clear(), request_text_.clear();
        status_ = 0;
        complete_ = false;
        url_ = spec::uri();
        // The settings return to their initial values, in milliseconds for the times. The choice
        // of certificate checking is not among them and stays.
        if (configuration) {
            user_agent_.clear();
            retries_ = retry_delay_ = 0;
            connect_timeout_ = send_timeout_ = receive_timeout_ = 30000;
            keepalive_timeout_ = 8000;
            keepalive_ = true;
        }
    }
    uuid get_uuid() const { return id_; }

    bool perform(const char* method, const spec::uri& url, const std::string& body,
                 const zoq_handle<name_value_collection>& headers, const zoq_handle<http_credentials>& creds) const {
        // Clears the results first, so after a failure the getters do not show the response of an
        // earlier call.
        reset();
        url_ = url;
        const std::string scheme = url.get_scheme().str();
        // The scheme is stored in lower case, so an exact comparison suffices. These checks stand
        // outside the retry loop, as repeating could not change their outcome.
        if (scheme != "http" && scheme != "https")
            zoq_raise("the URL \"" + url.opImplConv().str() + "\" is no http URL");
        if (scheme == "https") zoq_net_detail::require_tls("https");
        if (url.get_host().str().empty()) zoq_raise("the URL \"" + url.opImplConv().str() + "\" names no host");
        // With 2 retries there are up to 3 attempts. Only a raised script error leads to another
        // one; a response such as "500 Internal Server Error" is a result and ends the loop.
        for (uint attempt = 0;; ++attempt) {
            try {
                send(method, url, body, headers, creds);
                return complete_ = true;
            } catch (const zoq_script_error&) {
                // Rethrows the error of the last attempt, without waiting first.
                if (attempt >= retries_) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(retry_delay_));
            }
        }
    }

private:
    mutable bool verify_ = true, keepalive_ = true, complete_ = false;
    mutable zoq_handle<http_response> response_;
    mutable std::string body_, request_text_, user_agent_;
    mutable int status_ = 0;
    mutable uint retries_ = 0, retry_delay_ = 0, connect_timeout_ = 30000, send_timeout_ = 30000,
                 receive_timeout_ = 30000, keepalive_timeout_ = 8000;
    mutable spec::uri url_;
    uuid id_ = uuid_generate_random();

    void send(const char* method, const spec::uri& url, const std::string& body,
              const zoq_handle<name_value_collection>& headers, const zoq_handle<http_credentials>& creds) const {
        // Each attempt has a client of its own. The port is the one in the URL or the scheme's
        // well-known one, 80 or 443.
        http_client client(url.get_host(), url.get_port());
        if (url.get_scheme().str() == "https") client.zoq_secure(verify_);
        // Makes send_request ask the server to close, and read_body close this end, since the
        // client does not outlive the call.
        client.set_keep_alive(false);
        // The settings are in milliseconds and the client's times in microseconds.
        client.set_send_timeout(timespan(int64(send_timeout_) * 1000));
        client.set_receive_timeout(timespan(int64(receive_timeout_) * 1000));
        const std::string target = url.get_path_and_query().str();
        http_request request(string(method), string(target.empty() ? "/" : target), HTTP_1_1);
        if (!user_agent_.empty()) request.set("User-Agent", string(user_agent_));
        // These come after the user agent and are set, not added, so a User-Agent among them
        // replaces the configured one. Line breaks are refused here because the text of the fields
        // is written unchanged.
        if (headers)
            for (uint i = 0; i < headers->size(); ++i)
                request.set(string(zoq_http_detail::field_text(headers->name_at(i), "header name")),
                            string(zoq_http_detail::field_text(headers->value_at(i), "header value")));
        http_credentials from_url;
        from_url.from_uri(url);
        // Credentials passed in win over those in the URL, and with neither the request carries
        // none of its own making. `from_url` has to stay in scope as long as the pointer is used.
        const http_credentials* credentials = creds ? creds.get() : from_url.get_empty() ? nullptr : &from_url;
        // Sent with the first request, without waiting for a challenge. An Authorization field
        // from `headers` is replaced.
        if (credentials) request.set("Authorization", string(credentials->basic()));
        // A method that usually has a body states its length even when it is 0, so the server does
        // not wait for one. GET and HEAD without a body leave the field out.
        if (!body.empty() || (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0))
            request.set_content_length(static_cast<int64>(body.size()));
        // Saved before anything is sent, so request() can show what was attempted even when the
        // connection fails.
        request_text_ = request.zoq_text();
        zoq_handle<datastream> out = client.send_request(request);
        if (!body.empty()) out->write(string(body));
        auto response = zoq_make_handle<http_response>();
        zoq_handle<datastream> in = client.receive_response(*response);
        body_ = in->read().str();
        // Set after the body has arrived in full; when receiving raises, they keep the values from
        // reset.
        status_ = static_cast<int>(response->get_status());
        response_ = response;
    }
};

// One request and its body; the response header goes to `response` where one is given.
inline string url_request(const string& method, const string& url, const string& data, http_response& response) {
    http client;
    // The checked method text is a temporary, which lives until the end of the whole call, so its
    // c_str stays valid throughout perform.
    client.perform(zoq_http_detail::field_text(method, "method").c_str(), spec::uri(url), data.str(), nullptr, nullptr);
    // perform returns after a response was stored and raises otherwise, so the handle can be
    // dereferenced.
    response = *client.get_response_headers();
    return client.get_response_body();
}
inline string url_request(const string& method, const string& url, const string& data = "") {
    http_response response;
    return url_request(method, url, data, response);
}
inline string url_get(const string& url, http_response& response) { return url_request("GET", url, "", response); }
inline string url_get(const string& url) { return url_request("GET", url); }
inline string url_post(const string& url, const string& data, http_response& response) {
    return url_request("POST", url, data, response);
}
inline string url_post(const string& url, const string& data) { return url_request("POST", url, data); }

// The mode decides who masks: frames from the client are masked, frames from the server are not.
enum web_socket_mode : int32 { WS_SERVER = 0, WS_CLIENT = 1 };
enum web_socket_frame_flags : int32 { WS_FRAME_FLAG_FIN = 128 };
enum web_socket_frame_opcodes : int32 {
    WS_FRAME_OP_CONT = 0,
    WS_FRAME_OP_TEXT = 1,
    WS_FRAME_OP_BINARY = 2,
    WS_FRAME_OP_CLOSE = 8,
    WS_FRAME_OP_PING = 9,
    WS_FRAME_OP_PONG = 10,
    // The low four bits of a frame's first byte. Values from 8 upwards are control frames, which
    // send_frame and receive_frame hold to stricter rules.
    WS_FRAME_OP_BITMASK = 15,
    WS_FRAME_OP_SETRAW = 256
};
// Opcode and FIN bit together, 128 + 1 and 128 + 2, for messages that consist of one frame.
enum web_socket_send_flags : int32 { WS_FRAME_TEXT = 129, WS_FRAME_BINARY = 130 };

// A web socket (RFC 6455) over a connection that an HTTP client upgraded: frames with a FIN
// bit and an opcode in their flags, masked from the client, a limit on the payload accepted.
// A ping is answered with a pong, a close frame with one of its own; both are returned too.
class web_socket : public zoq_socket_base {
public:
    explicit web_socket(zoq_engine_tag) : zoq_socket_base(SOCKET_TYPE_STREAM) {}
    web_socket(const zoq_socket_base& sock) : zoq_socket_base(sock, SOCKET_TYPE_STREAM, false) {
        // Accepts a handle that went through a handshake. A plain stream would have its bytes
        // misread as frames.
        if (handle_->web_mode < 0) zoq_raise("cannot assign an incompatible socket: it is no web socket");
    }
    web_socket(const web_socket& sock) : zoq_socket_base(sock) {}
    web_socket& operator=(const web_socket& sock) = default;
    web_socket(http_client& cs, http_request& request, http_response& response) : zoq_socket_base(SOCKET_TYPE_STREAM) {
        handshake(cs, request, response, nullptr);
    }
    web_socket(http_client& cs, http_request& request, http_response& response, http_credentials& credentials)
        : zoq_socket_base(SOCKET_TYPE_STREAM) {
        handshake(cs, request, response, &credentials);
    }

    void shutdown_receive() const { shut(0); }
    int shutdown_send() const { return shut(1); }
    int shutdown() const { return shutdown(1000); }
    // Sends a close frame with the status code and message.
    int shutdown(uint16 status_code, const string& status_message = "") const {
        // A control frame holds at most 125 bytes, and the status code takes 2 of them.
        if (status_message.str().size() > 123) zoq_raise("a web socket close message is longer than 123 bytes");
        const std::string payload =
            std::string{static_cast<char>(status_code >> 8), static_cast<char>(status_code)} + status_message.str();
        send_frame(string(payload), int(WS_FRAME_FLAG_FIN) | WS_FRAME_OP_CLOSE);
        // Set after the frame has gone out, because send_frame refuses to send once the flag is
        // set.
        handle_->close_sent = true;
        return static_cast<int>(payload.size());
    }
    // One frame; the flags hold the FIN bit and the opcode. The payload's size.
    int send_frame(const string& data, int flags = WS_FRAME_TEXT) const {
        const std::string& payload = data.str();
        const int opcode = flags & WS_FRAME_OP_BITMASK;
        // The protocol allows no frame after a close frame. This also stops a second shutdown.
        if (handle_->close_sent) zoq_raise("cannot send on a web socket after its close frame");
        if (opcode >= WS_FRAME_OP_CLOSE && (payload.size() > 125 || !(flags & WS_FRAME_FLAG_FIN)))
            zoq_raise("a web socket control frame must be final and at most 125 bytes");
        std::string frame(1, static_cast<char>((flags & WS_FRAME_FLAG_FIN) | opcode));
        const char mask_bit = handle_->web_mode == WS_CLIENT ? '\x80' : 0;
        // Lengths below 126 fit into the second byte. Up to 65535 that byte holds 126 and two
        // length bytes follow, above that it holds 127 and eight follow, high byte first. A
        // payload of 300 bytes is announced as 126, 1, 44.
        if (payload.size() < 126) {
            frame += static_cast<char>(mask_bit | static_cast<char>(payload.size()));
        } else if (payload.size() < 65536) {
            frame += static_cast<char>(mask_bit | 126);
            for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>(payload.size() >> shift);
        } else {
            frame += static_cast<char>(mask_bit | 127);
            for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(uint64(payload.size()) >> shift);
        }
        // The place where the payload begins, with room for the 4 mask bytes directly before it
        // when masking. The mask is later read back from these positions.
        const size_t start = frame.size() + (mask_bit ? 4 : 0);
        frame.resize(start);
        // Each frame gets a new random mask. When the random source fails nothing has been sent,
        // and the call raises.
        if (mask_bit && zoq_runtime_random_bytes(frame.data() + start - 4, 4) != 0)
            zoq_raise("the system's random source failed");
        frame += payload;
        if (mask_bit)
            for (size_t i = 0; i < payload.size(); ++i) frame[start + i] ^= frame[start - 4 + (i & 3)];
        send_all(string(frame), 0, nullptr);
        return static_cast<int>(payload.size());
    }
    // The next frame's payload and flags; flags 0 and nothing when the peer has closed.
    string receive_frame(int& flags) const {
        flags = 0;
        unsigned char head[2];
        // The end of the stream is acceptable here, between two frames. The reads further down
        // pass false, so an end inside a frame raises.
        if (!read_exactly(reinterpret_cast<char*>(head), 2, true)) return string();
        const int opcode = head[0] & WS_FRAME_OP_BITMASK;
        // These bits belong to extensions, and the handshake here asks for none. 1002 is the
        // status code for a protocol error.
        if (head[0] & 0x70) fail(1002, "a web socket frame with reserved bits set");
        // Accepts 0 to 2 for data and 8 to 10 for control frames.
        if ((opcode > WS_FRAME_OP_BINARY && opcode < WS_FRAME_OP_CLOSE) || opcode > WS_FRAME_OP_PONG)
            fail(1002, "a web socket frame with the unknown opcode " + std::to_string(opcode));
        // The low seven bits are the length, or the announcement of a longer one: 126 for two more
        // bytes, 127 for eight. The bytes 126, 1, 44 give 1 * 256 + 44 = 300.
        uint64 size = head[1] & 127;
        if (size >= 126) {
            unsigned char extended[8];
            const size_t count = size == 126 ? 2 : 8;
            read_exactly(reinterpret_cast<char*>(extended), count, false);
            size = 0;
            for (size_t i = 0; i < count; ++i) size = size << 8 | extended[i];
        }
        if (opcode >= WS_FRAME_OP_CLOSE && (size > 125 || !(head[0] & WS_FRAME_FLAG_FIN)))
            fail(1002, "a web socket control frame that is not final or longer than 125 bytes");
        // Must come before the payload's memory is allocated, because the size is whatever the
        // peer claims and can take 64 bits. A negative limit counts as 0. 1009 is the status code
        // for a message too big.
        if (size > uint64(std::max(0, handle_->max_payload)))
            fail(1009, "a web socket frame of " + std::to_string(size) + " bytes is over the limit of " +
                           std::to_string(handle_->max_payload));
        const bool masked = head[1] & 128;
        // A server expects masked frames and a client unmasked ones; the other case is a protocol
        // error on either side.
        if (masked != (handle_->web_mode == WS_SERVER))
            fail(1002, masked ? "a masked web socket frame from the server" : "an unmasked web socket frame");
        unsigned char mask[4] = {0, 0, 0, 0};
        if (masked) read_exactly(reinterpret_cast<char*>(mask), 4, false);
        std::string payload(static_cast<size_t>(size), '\0');
        read_exactly(payload.data(), payload.size(), false);
        for (size_t i = 0; masked && i < payload.size(); ++i) payload[i] ^= static_cast<char>(mask[i & 3]);
        // Set at the end, so the caller sees nonzero flags for a frame that has been read
        // completely.
        flags = head[0] & (int(WS_FRAME_FLAG_FIN) | WS_FRAME_OP_BITMASK);
        // Answered here with the same payload, so a program that merely keeps receiving stays
        // connected. After our close frame nothing more may be sent.
        if (opcode == WS_FRAME_OP_PING && !handle_->close_sent)
            send_frame(string(payload), int(WS_FRAME_FLAG_FIN) | WS_FRAME_OP_PONG);
        if (opcode == WS_FRAME_OP_CLOSE && !handle_->close_sent) {
            // The reply returns the status code, the first two bytes, without the message. If we
            // started the closing, this frame is already the peer's answer and needs none.
            send_frame(string(payload.substr(0, 2)), int(WS_FRAME_FLAG_FIN) | WS_FRAME_OP_CLOSE);
            handle_->close_sent = true;
        }
        return string(payload);
    }
    // Frames as bytes: flags 0 send a final binary frame; a receive gives the next data frame's
    // payload (nothing after a close frame), at most `length` bytes.
    int send_bytes(const string& data, int flags = 0) const {
        return send_frame(data, flags ? flags : WS_FRAME_BINARY);
    }
    string receive_bytes(int length, int flags = 0) const {
        (void)flags;
        for (;;) {
            int frame_flags = 0;
            string payload = receive_frame(frame_flags);
            // The close opcode is tested before the general test for control frames, so pings and
            // pongs are passed over and a close ends the call.
            const int opcode = frame_flags & WS_FRAME_OP_BITMASK;
            if (frame_flags == 0 || opcode == WS_FRAME_OP_CLOSE) return string();
            if (opcode >= WS_FRAME_OP_CLOSE) continue;
            // The frame has been taken off the connection by now, so after this exception the next
            // call goes on with the frame after it.
            if (payload.str().size() > size_t(std::max(0, length)))
                zoq_raise("a web socket frame of " + std::to_string(payload.str().size()) +
                          " bytes is longer than the " + std::to_string(length) + " asked for");
            return payload;
        }
    }
    string receive_bytes(int flags, const timespan& timeout) const {
        // The time limits the wait for the first bytes. Once something is there, the whole frame
        // is read without this limit.
        if (!poll(timeout, SOCKET_SELECT_READ)) return string();
        return receive_bytes(handle_->max_payload, flags);
    }
    string receive_bytes() const { return receive_bytes(0, timespan(100000)); }
    bool poll(const timespan& timeout, int mode) const {
        // Hides the base's method, which looks at the system socket alone and would not see bytes
        // that arrived together with the HTTP response.
        if ((mode & SOCKET_SELECT_READ) && !handle_->read_ahead.empty()) return true;
        return zoq_socket_base::poll(timeout, mode);
    }
    int get_available() const {
        // Counts raw bytes, frame headers among them, not payload.
        return static_cast<int>(handle_->read_ahead.size()) + zoq_socket_base::get_available();
    }
    web_socket_mode get_mode() const { return static_cast<web_socket_mode>(std::max(0, handle_->web_mode)); }
    void set_max_payload_size(int size) const { handle_->max_payload = size; }
    int get_max_payload_size() const { return handle_->max_payload; }

private:
    void handshake(http_client& cs, http_request& request, http_response& response,
                   const http_credentials* credentials) const {
        // A new random key for each handshake; the server's answer is computed from it, which ties
        // the answer to this request.
        std::string nonce(16, '\0');
        if (zoq_runtime_random_bytes(nonce.data(), nonce.size()) != 0) zoq_raise("the system's random source failed");
        const std::string key = zoq_http_detail::base64(nonce);
        request.set("Connection", "Upgrade");
        request.set("Upgrade", "websocket");
        request.set("Sec-WebSocket-Version", "13");
        request.set("Sec-WebSocket-Key", string(key));
        // Filled by zoq_upgrade on success. Until then this object's own handle has no system
        // socket.
        stream_socket upgraded;
        std::string read_ahead;
        bool done = cs.zoq_upgrade(request, response, upgraded, read_ahead);
        // One more attempt after "401 Unauthorized" when credentials were given; authenticate adds
        // them to the same request, which keeps its key. It raises if the server wants a scheme
        // other than Basic.
        if (!done && credentials && response.get_status() == HTTP_UNAUTHORIZED) {
            credentials->authenticate(request, response);
            done = cs.zoq_upgrade(request, response, upgraded, read_ahead);
        }
        if (!done)
            zoq_raise("the server refused the web socket: " + std::to_string(static_cast<int>(response.get_status())) +
                      " " + response.get_reason().str());
        const bool upgrade = zoq_http_detail::same(response.get("Upgrade").str(), "websocket") &&
                             response.has_token("Connection", "Upgrade");
        // The accept value proves that the server understood the web socket request, as it depends
        // on the key. The connection has left the HTTP client by now, so a failure has to close it
        // here.
        if (!upgrade || response.get("Sec-WebSocket-Accept").str() != accept_key(key)) {
            upgraded.close();
            zoq_raise("the server's web socket handshake is invalid");
        }
        // Takes over the stream's handle, so the connection survives the end of `upgraded`. The
        // mode is stored in the handle, where every object that shares it sees the same.
        handle_ = handle_of(upgraded);
        handle_->web_mode = WS_CLIENT;
        // Frames that the server sent directly after its response header; without them the first
        // receive would start in the middle of the stream.
        handle_->read_ahead = std::move(read_ahead);
    }
    // base64(SHA-1(key + the protocol's GUID)).
    static std::string accept_key(const std::string& key) {
        const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        zoq_bind_text text{input.data(), input.size()};
        bool binary = true;
        void* args[] = {&text, &binary};
        zoq_bind_text_result digest{};
        const int status = zoq_string_hash_sha1(2, args, &digest);
        // The digest is copied and its buffer released before the status is tested, so the failing
        // path releases it as well.
        const std::string bytes = status == 0 ? std::string(static_cast<const char*>(digest.data), digest.size) : "";
        zoq_runtime_free(digest.data);
        if (status != 0) zoq_raise("the web socket key digest failed");
        return zoq_http_detail::base64(bytes);
    }
    // Reads exactly `size` bytes; false when the peer closed before the first and `at_start`.
    bool read_exactly(char* out, size_t size, bool at_start) const {
        size_t got = 0;
        std::string& ahead = handle_->read_ahead;
        // Uses up the bytes kept from the handshake before asking the socket, which preserves
        // their order.
        const size_t taken = std::min(size, ahead.size());
        std::memcpy(out, ahead.data(), taken);
        ahead.erase(0, taken);
        got = taken;
        while (got < size) {
            // One receive may deliver less than asked, so the loop goes on until the size is
            // reached, requesting at most 1 MiB at a time.
            const string more = receive(static_cast<int>(std::min<size_t>(size - got, 1 << 20)), 0, nullptr);
            if (more.str().empty()) {
                if (at_start && got == 0) return false;
                zoq_raise("the web socket closed inside a frame");
            }
            std::memcpy(out + got, more.str().data(), more.str().size());
            got += more.str().size();
        }
        return true;
    }
    // Refuses a frame: a close frame with the code goes to the peer first.
    [[noreturn]] void fail(uint16 code, const std::string& message) const {
        // Telling the peer is an attempt: if that fails too, the error is dropped so that the
        // caller gets the original message. The socket itself stays open, and closing it is up to
        // the caller.
        try {
            if (!handle_->close_sent) shutdown(code);
        } catch (const zoq_script_error&) {}
        zoq_raise(message);
    }
};

// A command connection of a line protocol (FTP, SMTP): a command line out, a numbered reply
// back, which may run over lines ("123-first" ... "123 last").
struct zoq_command_channel {
    stream_socket socket;
    // Received text that is not yet taken. A receive can deliver several replies at once, and the
    // later ones wait here.
    std::string buffer;
    // The number of the latest reply; each call of reply or command replaces it, so read it before
    // the next one.
    int code = 0;

    // The reply's text without its code, lines joined by line breaks; the code in `code`.
    std::string reply(const char* protocol) {
        std::string text, first;
        for (int lines = 0;; ++lines) {
            size_t end;
            // A reply line may arrive in pieces, so bytes are collected until a line break is
            // there. The size test bounds what a server can make this buffer hold.
            while ((end = buffer.find('\n')) == std::string::npos) {
                if (buffer.size() > 8192) zoq_raise(std::string("an ") + protocol + " reply line is too long");
                const string more = socket.receive_bytes(8192, 0);
                if (more.str().empty()) zoq_raise(std::string("the ") + protocol + " server closed the connection");
                buffer += more.str();
            }
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line.ends_with('\r')) line.pop_back();
            // Three digits, then a blank, a hyphen or the end of the line. The first line has to
            // look like this; the lines in between may be free text.
            const bool numbered =
                line.size() >= 3 &&
                std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }) &&
                (line.size() == 3 || line[3] == ' ' || line[3] == '-');
            if (lines == 0 && !numbered) zoq_raise(std::string("an invalid ") + protocol + " reply \"" + line + "\"");
            if (lines > 1000) zoq_raise(std::string("an ") + protocol + " reply is too long");
            if (lines == 0) first = line.substr(0, 3);
            // The reply ends with a line that repeats the first line's code followed by a blank or
            // nothing. "220-Hi" and "220 Ready" give the text "Hi" and "Ready" on two lines and
            // the code 220.
            const bool last = numbered && line.compare(0, 3, first) == 0 && (line.size() == 3 || line[3] == ' ');
            // Drops the code and its separator, 4 characters, or 3 where the line is the bare
            // code.
            text += (lines ? "\n" : "") + (numbered ? line.substr(std::min<size_t>(4, line.size())) : line);
            if (last) {
                code = std::stoi(first);
                return text;
            }
        }
    }
    std::string command(const std::string& line, const char* protocol) {
        // A line break inside an argument, such as a file name, would be taken by the server as
        // the start of another command.
        if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos)
            zoq_raise(std::string("a line break in an ") + protocol + " command");
        socket.send_bytes(string(line + "\r\n"));
        // Each command waits for exactly one reply, which keeps the two in step. A command that
        // causes a second reply needs an extra call of reply.
        return reply(protocol);
    }
    // The reply when its code is one of `codes`, a script exception otherwise.
    std::string expect(std::initializer_list<int> codes, const std::string& answer, const char* protocol) const {
        // Tests `code`, not the text passed in. In a nested call such as expect(codes,
        // command(line)) the command runs first, as an argument, so its reply is the one examined.
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            zoq_raise(std::string("the ") + protocol + " server answered " + std::to_string(code) + " " + answer);
        return answer;
    }
};

enum ftp_file_type : int32 { FTP_FILE_TYPE_TEXT = 0, FTP_FILE_TYPE_BINARY = 1 };

// An upload's data connection, written as the stream is written.
class zoq_socket_write_device final : public zoq_stream_detail::device {
public:
    explicit zoq_socket_write_device(std::shared_ptr<stream_socket> socket) : socket_(std::move(socket)) {}
    // An upload is written and not read, so reading gives nothing.
    size_t read_at(uint64_t, char*, size_t) override { return 0; }
    size_t write_at(uint64_t, const char* data, size_t size) override {
        // end_upload closes the data socket shared with this device; writing to the stream after
        // that raises here.
        if (socket_->get_is_null()) zoq_raise("the upload has ended");
        socket_->send_bytes(string(std::string(data, size)));
        written_ += size;
        return size;
    }
    uint64_t size() override { return written_; }

private:
    // The same object the FTP client holds, so a close by the client is seen here.
    std::shared_ptr<stream_socket> socket_;
    uint64_t written_ = 0;
};

class zoq_upload_stream : public datastream {
public:
    zoq_upload_stream(std::shared_ptr<stream_socket> socket, const string& encoding, int byteorder)
        : datastream(zoq_engine_tag{}) {
        attach(std::make_unique<zoq_socket_write_device>(std::move(socket)), encoding, byteorder, 0);
    }
};

// An FTP session (RFC 959): passive data connections go to the control connection's peer,
// whatever address the server names; active ones are accepted on a port of this host.
// Downloads and listings are read whole by begin_*; an upload is sent as its stream is written.
class ftp_client : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    explicit ftp_client(zoq_engine_tag) {}
    ftp_client(uint16 active_data_port = 0) : active_port_(active_data_port) {}
    ftp_client(const string& host, uint16 port = 21, const string& username = "", const string& password = "",
               uint16 active_data_port = 0)
        : active_port_(active_data_port) {
        open(host, port, username, password);
    }
    // With use_rfc1738 set, passive transfers use PASV alone; otherwise EPSV is tried first, with
    // PASV as the fallback.
    void set_passive(bool passive, bool use_rfc1738 = true) const { passive_ = passive, rfc1738_ = use_rfc1738; }
    bool get_passive() const { return passive_; }
    void open(const string& host, uint16 port, const string& username = "", const string& password = "") const {
        // Ends an earlier session before its channel is used again.
        close();
        zoq_command_channel& c = *channel_;
        c.socket = stream_socket();
        c.buffer.clear();
        // 30 seconds, in microseconds, for each wait on a reply and for connecting.
        c.socket.set_receive_timeout(timespan(30000000));
        c.socket.connect(socket_address(host, port), timespan(30000000));
        // Set before the greeting is read, so that close() will close the socket if the server
        // turns us away.
        open_ = true;
        welcome_ = c.expect({220}, c.reply("FTP"), "FTP");
        if (!username.str().empty()) login(username, password);
    }
    void login(const string& username, const string& password) const {
        std::string answer = command("USER " + username.str());
        // 331 asks for the password. A server may also accept the user name alone, and then no
        // PASS is sent and the reply to USER is the one tested.
        if (channel_->code == 331) answer = command("PASS " + password.str());
        channel_->expect({230, 202}, answer, "FTP");
        logged_in_ = true;
        // A new session starts with the server's own default, so the chosen type is sent again
        // after each login.
        set_file_type(type_);
    }
    void logout() const {
        if (open_ && logged_in_) {
            // The final reply of a running transfer has to be read first, or it would be taken for
            // the answer to QUIT.
            end_transfer();
            command("QUIT");
        }
        logged_in_ = false;
    }
    void close() const {
        if (!open_) return;
        // A server that has gone away must not prevent the local sockets from being closed, so
        // errors of the farewell are dropped.
        try {
            logout();
        } catch (const zoq_script_error&) {}
        data_->close();
        channel_->socket.close();
        open_ = false;
    }
    string system_type() const { return string(expect({215}, command("SYST"))); }
    void set_file_type(ftp_file_type type) const {
        // The type is remembered after the server has accepted it, so get_file_type reports what
        // is in force.
        expect({200}, command(type == FTP_FILE_TYPE_TEXT ? "TYPE A" : "TYPE I"));
        type_ = type;
    }
    ftp_file_type get_file_type() const { return type_; }
    void set_working_directory(const string& path) const { expect({250, 200}, command("CWD " + path.str())); }
    // The quoted path of the "257" reply, with doubled quotes undone.
    string get_working_directory() const { return string(quoted(expect({257}, command("PWD")))); }
    void cdup() const { expect({200, 250}, command("CDUP")); }
    void rename(const string& source, const string& destination) const {
        // Renaming takes two commands: 350 says that the first name was accepted and the second is
        // awaited.
        expect({350}, command("RNFR " + source.str()));
        expect({250, 200}, command("RNTO " + destination.str()));
    }
    void remove(const string& path) const { expect({250, 200}, command("DELE " + path.str())); }
    void create_directory(const string& path) const { expect({257, 250}, command("MKD " + path.str())); }
    void remove_directory(const string& path) const { expect({250, 200}, command("RMD " + path.str())); }
    void end_download() const { end_transfer(); }
    void end_upload() const { end_transfer(); }
    void end_list() const { end_transfer(); }
    void abort() const {
        // The data connection goes first, so the server notices the end of the transfer; the
        // command follows on the control connection.
        data_->close();
        if (!transfer_) return;
        transfer_ = false;
        command("ABOR");
        // 426 reports the broken transfer, and the answer to ABOR itself follows as a second
        // reply. It has to be read to keep the replies in step.
        if (channel_->code == 426) channel_->reply("FTP");
    }
    int send_command(const string& command_line, string& response) const {
        // The code is returned without being judged; refusals do not raise here. Commands that
        // open a data connection are better left to the begin methods, which prepare one.
        response = string(command(command_line.str()));
        return channel_->code;
    }
    int send_command(const string& command_line, const string& argument, string& response) const {
        return send_command(string(command_line.str() + " " + argument.str()), response);
    }
    bool get_is_open() const { return open_; }
    bool get_is_logged_in() const { return logged_in_; }
    bool get_is_secure() const { return false; }
    string get_welcome_message() const { return string(welcome_); }
    zoq_handle<datastream> begin_download(const string& path, const string& encoding = "", int byteorder = 1) const {
        // The transfer is over when this returns, so end_download has nothing left to wait for.
        return zoq_make_handle<datastream>(string(read_transfer("RETR " + path.str())), encoding, byteorder);
    }
    zoq_handle<datastream> begin_upload(const string& path, const string& encoding = "", int byteorder = 1) const {
        // The server has accepted the upload at this point. Closing the data connection marks the
        // end of the file, so end_upload has to be called after the last write; it also reports
        // whether the server stored the file.
        start_transfer("STOR " + path.str());
        return zoq_make_handle<zoq_upload_stream>(data_, encoding, byteorder);
    }
    zoq_handle<datastream> begin_list(const string& path = "", bool extended = false, const string& encoding = "",
                                      int byteorder = 1) const {
        // LIST gives the server's detailed lines, NLST the bare names.
        const std::string verb = extended ? "LIST" : "NLST";
        return zoq_make_handle<datastream>(string(read_transfer(path.str().empty() ? verb : verb + " " + path.str())),
                                           encoding, byteorder);
    }

private:
    mutable std::shared_ptr<zoq_command_channel> channel_ = std::make_shared<zoq_command_channel>();
    // The upload streams hold this same object. start_transfer assigns a new socket into it
    // instead of replacing the pointer.
    mutable std::shared_ptr<stream_socket> data_ = std::make_shared<stream_socket>();
    mutable std::string welcome_;
    mutable uint16 active_port_ = 0;
    // `transfer_` means that the final reply of a transfer is still to be read from the control
    // connection.
    mutable bool passive_ = true, rfc1738_ = true, open_ = false, logged_in_ = false, transfer_ = false;
    mutable ftp_file_type type_ = FTP_FILE_TYPE_BINARY;

    std::string command(const std::string& line) const {
        if (!open_) zoq_raise("the FTP session is not open");
        return channel_->command(line, "FTP");
    }
    std::string expect(std::initializer_list<int> codes, const std::string& answer) const {
        return channel_->expect(codes, answer, "FTP");
    }
    static std::string quoted(const std::string& text) {
        // Takes the text between the first quotation mark and the next single one. In the reply
        // text "/a""b" is current, the doubled mark stands for one, and the path is /a"b. Without
        // any mark the whole text is returned.
        const size_t start = text.find('"');
        if (start == std::string::npos) return text;
        std::string path;
        for (size_t i = start + 1; i < text.size(); ++i) {
            if (text[i] != '"') {
                path += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                path += '"', ++i;
            } else {
                break;
            }
        }
        return path;
    }
    // Opens the data connection for a transfer command and sends it.
    void start_transfer(const std::string& line) const {
        if (!logged_in_) zoq_raise("the FTP session is not logged in");
        // One transfer at a time: completes an earlier one, whose final reply would otherwise be
        // read as the answer to the next command.
        end_transfer();
        const socket_address peer = channel_->socket.get_peer_address();
        stream_socket data;
        // Set before the socket exists and applied when connect opens it.
        data.set_receive_timeout(timespan(30000000));
        if (passive_) {
            // passive_port runs its own command while the argument is evaluated, so the server is
            // listening before we connect. The transfer command follows once the data connection
            // is there.
            data.connect(socket_address(peer.get_host(), passive_port()), timespan(30000000));
            expect({125, 150}, command(line));
        } else {
            // Listens on the address this host uses toward the server, which is the one the server
            // can reach. Port 0 lets the system choose.
            server_socket listener(socket_address(channel_->socket.get_address().get_host(), active_port_));
            listener.set_receive_timeout(timespan(30000000));
            const zoq_runtime_address& raw = listener.get_address().zoq_raw();
            if (raw.family != spec::IP_FAMILY_IPV4) zoq_raise("active FTP transfers need IPv4");
            char port[64];
            // PORT carries the four address bytes and the port as two numbers: 5000 is sent as
            // 19,136, since 19 * 256 + 136 = 5000.
            std::snprintf(port, sizeof port, "PORT %d,%d,%d,%d,%d,%d", raw.bytes[0], raw.bytes[1], raw.bytes[2],
                          raw.bytes[3], raw.port >> 8, raw.port & 255);
            // The server has to know the port before the transfer command, because it connects
            // while carrying that out. The accept comes last and waits at most the 30 seconds set
            // above.
            expect({200}, command(port));
            expect({125, 150}, command(line));
            data = listener.accept_connection();
        }
        *data_ = data;
        // Set when all steps have succeeded; if one of them raised, no final reply is expected.
        transfer_ = true;
    }
    // The port of the server's passive reply: EPSV's "(|||port|)" or PASV's "(h,h,h,h,p,p)".
    uint16 passive_port() const {
        if (!rfc1738_) {
            const std::string answer = command("EPSV");
            const size_t open = answer.find("(|||");
            // Takes the port between the third bar and the next one, so "(|||6446|)" gives 6446.
            // If the server does not know EPSV or words its answer differently, PASV is tried
            // below.
            if (channel_->code == 229 && open != std::string::npos)
                return zoq_net_detail::port_number(answer.substr(open + 4, answer.find('|', open + 4) - open - 4));
        }
        const std::string answer = expect({227}, command("PASV"));
        int values[6];
        // Searches from the opening bracket, so digits earlier in the text are not taken for the
        // address.
        const size_t start = answer.find_first_of("0123456789", answer.find('('));
        if (start == std::string::npos ||
            std::sscanf(answer.c_str() + start, "%d,%d,%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3],
                        &values[4], &values[5]) != 6 ||
            values[4] < 0 || values[4] > 255 || values[5] < 0 || values[5] > 255)
            zoq_raise("an invalid FTP passive reply \"" + answer + "\"");
        // The fifth number is the high byte: 19 and 136 give port 5000. The first four, the
        // address, are read to find the place of the port and then ignored.
        return static_cast<uint16>(values[4] * 256 + values[5]);
    }
    std::string read_transfer(const std::string& line) const {
        start_transfer(line);
        std::string bytes;
        // An empty receive means that the server has closed the data connection, which is how it
        // marks the end of the data.
        for (string more = data_->receive_bytes(65536, 0); !more.str().empty(); more = data_->receive_bytes(65536, 0))
            bytes += more.str();
        // The final reply tells whether the data was complete; if the server reports a failure,
        // this raises and the bytes are not returned.
        end_transfer();
        return bytes;
    }
    // Closes the data connection and reads the transfer's final reply.
    void end_transfer() const {
        if (!transfer_) return;
        // Cleared first, so that after an exception below no later call waits for a reply that has
        // already been read.
        transfer_ = false;
        // Closed before the reply is awaited: for an upload this close is the end of the file, and
        // the server answers after it has seen it.
        data_->close();
        expect({226, 250}, channel_->reply("FTP"));
    }
};
