// ZOQ SDK: Mail composition, the SMTP client, and the URL transfers of internet_request (which
// send mail too).
#pragma once

// Writes mail messages, parses them, sends them over SMTP and runs single URL transfers. A message
// gathers its fields through setters; zoq_text then turns them into wire text, with the helpers
// here writing parts, boundaries and encoded headers, while zoq_envelope lists the addresses. The
// SMTP client must connect, and log in where the server wants it, before it passes both to
// zoq_send. Its public calls catch script errors and keep the reason as text, whereas zoq_send and
// the URL transfer raise. The URL transfer picks HTTP, FTP or SMTP by scheme and builds a client
// for each run.
struct zoq_mail_detail {
    // A header value must not hold a line break, which would start a field of its own.
    static std::string field(const string& text, const char* what) {
        // The NUL test needs the char overload of find, since a "\0" literal would be read as an
        // empty string, which is found in any text.
        if (text.str().find_first_of("\r\n") != std::string::npos || text.str().find('\0') != std::string::npos)
            zoq_raise(std::string("a line break in a mail ") + what);
        return text.str();
    }
    // The cast matters where char is signed: bytes from 128 up would be negative there and pass
    // the test as below 128.
    static bool ascii(std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
    }
    // An encoded word where the text is not plain ASCII.
    static std::string header_text(const std::string& text) {
        return ascii(text) ? text : "=?UTF-8?B?" + zoq_http_detail::base64(text) + "?=";
    }
    static std::string address(const std::string& address, const std::string& real_name) {
        // Without a name the address stands alone in angle brackets, as the From line uses it.
        if (real_name.empty()) return "<" + address + ">";
        const std::string name = ascii(real_name) ? "\"" + real_name + "\"" : header_text(real_name);
        return name + " <" + address + ">";
    }
    // Base64 in lines of 76 characters.
    static std::string base64_lines(const std::string& bytes) {
        const std::string text = zoq_http_detail::base64(bytes);
        std::string out;
        // 76 digits carry 57 bytes, so 100 bytes give 136 digits in lines of 76 and 60. Empty
        // input gives no line at all.
        for (size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\r\n";
        return out;
    }
    // A body part: its type, and a text of printable ASCII in short lines as it stands, anything
    // else (and every attachment) in base64.
    static std::string part(const std::string& type, const std::string& body, const std::string& extra = "",
                            bool attached = false) {
        // Counts the characters since the last line feed, so the test depends on all_of going
        // through the body in order. A line of 990 characters fails it, which keeps lines below
        // SMTP's limit of 998.
        size_t line = 0;
        const bool plain = !attached && std::all_of(body.begin(), body.end(), [&](char c) {
            line = c == '\n' ? 0 : line + 1;
            // A carriage return is not in the accepted set, so a body that already has CR LF line
            // ends goes out in base64 and comes back byte for byte.
            return line < 990 && (c == '\n' || c == '\t' || (c >= ' ' && c < 127));
        });
        // The extra text holds complete header lines, each with its own CR LF, because the next
        // header field is written straight after it.
        std::string text = "Content-Type: " + type + "\r\n" + extra;
        if (plain) {
            std::string lines;
            // No carriage return can be in the body here, as the test above refuses them, so this
            // cannot double one.
            for (char c : body) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
            // The CR LF at the end puts a following boundary mark at the start of its own line.
            // Base64 bodies get theirs from base64_lines.
            return text + "Content-Transfer-Encoding: 7bit\r\n\r\n" + lines + "\r\n";
        }
        return text + "Content-Transfer-Encoding: base64\r\n\r\n" + base64_lines(body);
    }
    // Gives 30 characters: a prefix of six, then 24 hex digits from 12 random bytes. The
    // underscore is not a base64 digit, so the mark cannot turn up inside a base64 body. zoq_text
    // cuts off the prefix by its length, so the two must change together.
    static std::string boundary() {
        unsigned char bytes[12];
        if (zoq_runtime_random_bytes(bytes, sizeof bytes) != 0) zoq_raise("the system's random source failed");
        std::string text = "=_zoq_";
        for (unsigned char b : bytes) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
        return text;
    }
    // Each part must bring its own header fields and blank line and must end in a line break, as
    // part and multipart both write them. The result has the same form, so multiparts can be
    // nested.
    static std::string multipart(const std::string& kind, const std::vector<std::string>& parts) {
        const std::string mark = boundary();
        std::string text = "Content-Type: multipart/" + kind + "; boundary=\"" + mark + "\"\r\n\r\n";
        for (const std::string& p : parts) text += "--" + mark + "\r\n" + p;
        // The two hyphens after the mark close the multipart; the parser stops at them.
        return text + "--" + mark + "--\r\n";
    }
    static std::string date_now() {
        // The names are spelled out because mail dates are in English, whatever locale the program
        // runs in.
        static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t now = std::time(nullptr);
        std::tm t{};
#ifdef _WIN32
        // The Windows function takes the result first and the time second, the reverse of
        // gmtime_r.
        gmtime_s(&t, &now);
#else
        gmtime_r(&now, &t);
#endif
        char text[64];
        // tm_year counts from 1900 and tm_mon from 0, which fits the table. The offset is fixed at
        // +0000 because the time was broken down as UTC.
        std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday,
                      months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
        return text;
    }
    // HMAC (RFC 2104) over one of the engine's digests, for the CRAM logins.
    template <class Digest>
    static std::string hmac(std::string key, const std::string& text, Digest digest) {
        // 64 bytes is the block size of both MD5 and SHA-1. A longer key is replaced by its digest
        // and a shorter one filled with zero bytes, so the loop below can rely on 64. The digest
        // must return raw bytes, not hex.
        if (key.size() > 64) key = digest(key);
        key.resize(64, '\0');
        std::string inner = key, outer = key;
        for (size_t i = 0; i < 64; ++i) inner[i] ^= 0x36, outer[i] ^= 0x5c;
        // The inner digest covers the text, the outer one the inner result. Both padded keys come
        // first, in this order, or the server computes another value.
        return digest(outer + digest(inner + text));
    }
    static std::string hex(const std::string& bytes) {
        std::string out;
        for (unsigned char b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
        return out;
    }
};

inline bool validate_email_address(const string& address) {
    const std::string& text = address.str();
    // The last @ splits the address; an earlier one falls into the local part, where the mark list
    // refuses it.
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0 || at > 64 || text.size() - at - 1 > 253 || at + 1 == text.size())
        return false;
    const std::string local = text.substr(0, at), domain = text.substr(at + 1);
    static const std::string_view local_marks = "!#$%&'*+-/=?^_`{|}~.";
    for (char c : local)
        if (!std::isalnum(static_cast<unsigned char>(c)) && local_marks.find(c) == std::string_view::npos) return false;
    // Dots may only separate: not at either end and not two in a row. front and back are defined
    // here because at == 0 was refused above.
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos) return false;
    size_t start = 0;
    int labels = 0;
    // The comparison includes the size so that a domain ending in a dot gets one more round with
    // an empty label and is refused. Without that dot, start ends up one past the size and the
    // loop stops.
    while (start <= domain.size()) {
        size_t end = domain.find('.', start);
        if (end == std::string::npos) end = domain.size();
        const std::string label = domain.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        ++labels;
        start = end + 1;
    }
    return labels >= 2;
}

class mail_recipient : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    explicit mail_recipient(zoq_engine_tag) {}
    mail_recipient() = default;
    mail_recipient(mail_recipient_type type, const string& address, const string& real_name = "")
        : type(type), address(address), real_name(real_name) {}
    mail_recipient_type type{};
    string address{};
    string real_name{};
};

// A message: sender, recipients, subject, text or HTML content with attachments and inline
// parts, and header fields; its text is written when it is sent.
class mail_message : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    explicit mail_message(zoq_engine_tag) {}
    mail_message() = default;
    void set_sender(const string& address) const { sender_ = zoq_mail_detail::field(address, "sender"); }
    string get_sender() const { return string(sender_); }
    // The two field calls serve only as checks and raise before anything is stored. The message
    // keeps a new recipient object, so later changes to the caller's one do not reach it.
    void add_recipient(const mail_recipient& recipient) const {
        zoq_mail_detail::field(recipient.address, "recipient");
        zoq_mail_detail::field(recipient.real_name, "recipient");
        recipients_.push_back(zoq_make_handle<mail_recipient>(recipient.type, recipient.address, recipient.real_name));
    }
    void add_recipient(const string& address, mail_recipient_type type = RECIPIENT_TO) const {
        add_recipient(mail_recipient(type, address));
    }
    zoq_handle<zoq_array<zoq_handle<mail_recipient>>> get_recipients() const {
        // The array is new on each call, so adding to it does not add a recipient to the message.
        // It is filled with the handles the message itself holds.
        auto list = zoq_make_handle<zoq_array<zoq_handle<mail_recipient>>>();
        for (const auto& recipient : recipients_) list->insert_last(recipient);
        return list;
    }
    void set_subject(const string& subject) const { subject_ = zoq_mail_detail::field(subject, "subject"); }
    string get_subject() const { return string(subject_); }
    void set_content(const string& content, const string& content_type = "text/plain") const {
        content_ = content.str();
        content_type_ = zoq_mail_detail::field(content_type, "content type");
        // Plain content replaces HTML: body writes an HTML part whenever this text is not empty,
        // so an earlier set_html_content would otherwise still be sent.
        html_.clear();
    }
    string get_content() const { return string(content_); }
    bool add_attachment_file(const string& name, const string& path) const {
        // The path is taken as UTF-8 on each platform. Binary mode keeps Windows from changing
        // line ends inside the attachment.
        std::ifstream in(std::filesystem::u8path(path.str()), std::ios::binary);
        std::ostringstream bytes;
        if (!in || !(bytes << in.rdbuf())) {
            last_error_ = "cannot read the attachment \"" + path.str() + "\"";
            return false;
        }
        return add_attachment_string(name, string(bytes.str()));
    }
    bool add_attachment_string(const string& name, const string& content,
                               const string& media_type = "application/octet-stream") const {
        const std::string file = zoq_mail_detail::field(name, "attachment name");
        // The name is written between quotes in the part's header, where a quote would end it
        // early. This case returns false with a reason, while a line break in the name raises.
        if (file.find('"') != std::string::npos) {
            last_error_ = "an attachment name with a quote";
            return false;
        }
        // The empty content id marks an ordinary attachment; body sorts the list by it.
        attachments_.push_back({file, content.str(), zoq_mail_detail::field(media_type, "media type"), ""});
        return true;
    }
    // The plain text takes the place of the content, so text from an earlier set_content is
    // dropped, and its type goes back to text/plain. With an empty alternative the message carries
    // the HTML alone.
    void set_html_content(const string& html, const string& plain_alternative = "") const {
        html_ = html.str();
        content_ = plain_alternative.str();
        content_type_ = "text/plain";
    }
    void set_priority(mail_priority priority) const {
        // Checked because a script can pass an enum value outside the named ones. The number is
        // later written into X-Priority as it is.
        if (priority < MAIL_PRIORITY_HIGHEST || priority > MAIL_PRIORITY_LOWEST)
            zoq_raise("an invalid mail priority " + std::to_string(static_cast<int>(priority)));
        priority_ = priority;
    }
    int get_priority() const { return priority_; }
    void add_header(const string& name, const string& value) const {
        const std::string key = zoq_mail_detail::field(name, "header name");
        // A colon or blank in the name would shift where the field's name ends when the line is
        // read. An empty name would leave a line starting with the colon.
        if (key.empty() || key.find_first_of(": \t") != std::string::npos)
            zoq_raise("an invalid mail header name \"" + key + "\"");
        headers_.add(string(key), string(zoq_mail_detail::field(value, "header value")));
    }
    string get_header(const string& name) const { return headers_.get(name); }
    void set_reply_to(const string& address) const { set_field("Reply-To", address); }
    string get_reply_to() const { return headers_.get("Reply-To"); }
    // Writes the same header field as set_disposition_notification_to, so the later call of the
    // two counts.
    void set_read_receipt(const string& address) const { set_field("Disposition-Notification-To", address); }
    string get_message_id() const { return string(message_id_); }
    void set_message_id(const string& id) const { message_id_ = zoq_mail_detail::field(id, "message id"); }
    // An inline part for the HTML content; its content id ("cid:" in the HTML) is returned.
    string add_inline_attachment_file(const string& path, const string& content_id = "") const {
        std::ifstream in(std::filesystem::u8path(path.str()), std::ios::binary);
        std::ostringstream bytes;
        if (!in || !(bytes << in.rdbuf())) {
            last_error_ = "cannot read the inline attachment \"" + path.str() + "\"";
            return string();
        }
        return add_inline_attachment_string(string(bytes.str()), "application/octet-stream", content_id);
    }
    string add_inline_attachment_string(const string& content, const string& media_type,
                                        const string& content_id) const {
        std::string id = zoq_mail_detail::field(content_id, "content id");
        // The id is written between angle brackets in Content-ID and is named in the HTML after
        // "cid:", so brackets, quotes and spaces would cut it short.
        if (id.find_first_of("<>\" ") != std::string::npos) zoq_raise("an invalid content id \"" + id + "\"");
        // The number is the place in the list of both attachment kinds: with two attachments
        // present the id begins with "part3.". The random text after it keeps ids of different
        // messages apart.
        if (id.empty()) id = "part" + std::to_string(attachments_.size() + 1) + "." + zoq_mail_detail::boundary();
        // The non-empty id marks an inline part. Such parts are written beside HTML content,
        // within the related multipart; a message without HTML does not carry them.
        attachments_.push_back({"", content.str(), zoq_mail_detail::field(media_type, "media type"), id});
        return string(id);
    }
    string get_last_error() const { return string(last_error_); }
// Makes a setter and a getter that work on the header collection directly, so these values need no
// member of their own and also show up in get_header.
#define ZOQ_MAIL_HEADER(name, field_name)                                                                              \
    void set_##name(const string& value) const { set_field(field_name, value); }                                       \
    string get_##name() const { return headers_.get(field_name); }
    ZOQ_MAIL_HEADER(in_reply_to, "In-Reply-To")
    ZOQ_MAIL_HEADER(references, "References")
    ZOQ_MAIL_HEADER(return_receipt_to, "Return-Receipt-To")
    ZOQ_MAIL_HEADER(disposition_notification_to, "Disposition-Notification-To")
#undef ZOQ_MAIL_HEADER

    // The message as it goes over the wire, lines ending in CR LF; a message id is made when
    // there is none.
    std::string zoq_text(const std::string& host) const {
        // The id is kept in the message, so sending it again uses the same id, even through
        // another host. substr(6) drops the boundary's prefix and leaves the 24 hex digits.
        if (message_id_.empty()) message_id_ = "<" + zoq_mail_detail::boundary().substr(6) + "@" + host + ">";
        std::string text =
            "Date: " + zoq_mail_detail::date_now() + "\r\nFrom: " + zoq_mail_detail::address(sender_, "") + "\r\n";
        for (const char* kind : {"To", "Cc"}) {
            std::string list;
            for (const auto& r : recipients_)
                if ((r->type == RECIPIENT_TO) == (kind[0] == 'T') && r->type != RECIPIENT_BCC)
                    list += (list.empty() ? "" : ", ") + zoq_mail_detail::address(r->address.str(), r->real_name.str());
            if (!list.empty()) text += std::string(kind) + ": " + list + "\r\n";
        }
        text += "Subject: " + zoq_mail_detail::header_text(subject_) + "\r\nMessage-ID: " + message_id_ + "\r\n";
        // Normal priority is what readers assume without the field, so it is left out.
        if (priority_ != MAIL_PRIORITY_NORMAL) text += "X-Priority: " + std::to_string(priority_) + "\r\n";
        for (uint i = 0; i < headers_.size(); ++i)
            text +=
                headers_.name_at(i).str() + ": " + zoq_mail_detail::header_text(headers_.value_at(i).str()) + "\r\n";
        // body starts with its own Content-Type line and brings the blank line that ends the
        // header, so no line break may be added between the two.
        return text + "MIME-Version: 1.0\r\n" + body();
    }
    // The addresses the message goes to, Bcc included.
    std::vector<std::string> zoq_envelope() const {
        // Keeps the order in which recipients were added and does not remove duplicates: an
        // address added twice is named twice to the server.
        std::vector<std::string> list;
        for (const auto& r : recipients_) list.push_back(r->address.str());
        return list;
    }
    // Used by the parser on a new message. It leaves the content type alone, so the text keeps the
    // default text/plain.
    void zoq_fill(const std::string& sender, const std::string& subject, const std::string& content,
                  const std::string& html) const {
        sender_ = sender, subject_ = subject, content_ = content, html_ = html;
    }
    // Hands out the message's own collection, not a copy: what the parser adds here is part of the
    // message.
    internet_message_header& zoq_headers() const { return headers_; }

private:
    // Either the name or the content id is empty: ordinary attachments have a name and no id,
    // inline parts an id and no name.
    struct attachment {
        std::string name, content, type, content_id;
    };
    // Mutable because the setters are const, so a message can be filled through a const reference.
    // zoq_text too changes one of them, the message id.
    mutable std::string sender_, subject_, content_, content_type_ = "text/plain", html_, message_id_, last_error_;
    mutable std::vector<zoq_handle<mail_recipient>> recipients_;
    mutable std::vector<attachment> attachments_;
    mutable internet_message_header headers_;
    mutable int priority_ = MAIL_PRIORITY_NORMAL;

    void set_field(const char* name, const string& value) const {
        headers_.set(name, string(zoq_mail_detail::field(value, "header value")));
    }
    // Nests the parts from the inside out and leaves out a level that would hold one part. Plain
    // text, HTML, one inline image and one file give mixed(alternative(plain, related(HTML,
    // image)), file); plain text alone gives a single part.
    std::string body() const {
        std::string main = zoq_mail_detail::part(content_type_ + "; charset=UTF-8", content_);
        if (!html_.empty()) {
            std::vector<std::string> related{zoq_mail_detail::part("text/html; charset=UTF-8", html_)};
            for (const attachment& a : attachments_)
                if (!a.content_id.empty())
                    related.push_back(
                        zoq_mail_detail::part(a.type, a.content, "Content-ID: <" + a.content_id + ">\r\n", true));
            std::string html_part = related.size() > 1 ? zoq_mail_detail::multipart("related", related) : related[0];
            // The plain text goes first because readers take the last alternative they can show,
            // which makes the HTML the preferred one.
            main = content_.empty() ? html_part : zoq_mail_detail::multipart("alternative", {main, html_part});
        }
        std::vector<std::string> mixed{main};
        for (const attachment& a : attachments_)
            if (a.content_id.empty())
                mixed.push_back(
                    zoq_mail_detail::part(a.type + "; name=\"" + a.name + "\"", a.content,
                                          "Content-Disposition: attachment; filename=\"" + a.name + "\"\r\n", true));
        return mixed.size() > 1 ? zoq_mail_detail::multipart("mixed", mixed) : main;
    }
};

struct zoq_mail_parse {
    // The header and the body of a message or part (lines may end in CR LF or LF).
    static void split(const std::string& raw, internet_message_header& fields, std::string& body) {
        // The first blank line ends the header, in whichever form comes first. CR LF twice does
        // not contain two line feeds in a row, so the two searches cannot hit the same place. skip
        // is the length of the break found, 4 or 2.
        size_t end = raw.find("\r\n\r\n"), skip = 4;
        const size_t bare = raw.find("\n\n");
        if (bare != std::string::npos && (end == std::string::npos || bare < end)) end = bare, skip = 2;
        // Without a blank line the whole text is header and the body stays empty.
        if (end == std::string::npos) end = raw.size(), skip = 0;
        std::istringstream lines(raw.substr(0, end));
        // getline cuts at the line feed, so lines of a CR LF message reach read_fields with their
        // carriage return still on.
        fields.read_fields([&](std::string& line) { return static_cast<bool>(std::getline(lines, line)); });
        body = raw.substr(std::min(raw.size(), end + skip));
    }
    // A parameter of a header value ("boundary" of "multipart/mixed; boundary=x").
    static std::string parameter(const std::string& value, const std::string& name) {
        // The search runs on a lower-case copy, so the name must be passed in lower case. The
        // result is cut from the original value, since a boundary must match the body in its exact
        // case.
        const std::string lower = zoq_uri_detail::lower(value);
        size_t at = lower.find(name + "=");
        // A match counts at the start or after a semicolon, space or tab. This passes over longer
        // names with the same ending: "x-boundary=a; boundary=b" gives b.
        while (at != std::string::npos && at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ' &&
               lower[at - 1] != '\t')
            at = lower.find(name + "=", at + 1);
        if (at == std::string::npos) return {};
        std::string text = value.substr(at + name.size() + 1);
        // With the closing quote missing, find gives npos and the length stays huge, so substr
        // returns the rest of the value.
        if (text.starts_with('"')) return text.substr(1, text.find('"', 1) - 1);
        return zoq_http_detail::trim(text.substr(0, text.find(';')));
    }
    static std::string decode(const std::string& body, const std::string& encoding) {
        const std::string kind = zoq_uri_detail::lower(zoq_http_detail::trim(encoding));
        if (kind == "base64") {
            std::string digits;
            // Line breaks, padding and stray characters are dropped before decoding, so the
            // 76-character lines join into one run of digits.
            for (char c : body)
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') digits += c;
            return string_base64_decode(string(digits), 2).str();
        }
        std::string text;
        for (size_t i = 0; i < body.size(); ++i) {
            if (kind == "quoted-printable" && body[i] == '=') {
                // An equals sign at the end of a line is a soft break: it and the line break
                // vanish and the two lines join. The next branch does the same for a bare line
                // feed.
                if (i + 2 < body.size() + 1 && body.compare(i + 1, 2, "\r\n") == 0) {
                    i += 2;
                } else if (i + 1 < body.size() && body[i + 1] == '\n') {
                    i += 1;
                } else if (i + 2 < body.size() && zoq_uri_detail::hex(body[i + 1]) >= 0 &&
                           zoq_uri_detail::hex(body[i + 2]) >= 0) {
                    // Two hex digits make one byte: "=C3" gives 12 * 16 + 3 = 195. A character of
                    // several bytes is put together from several such groups.
                    text += static_cast<char>(zoq_uri_detail::hex(body[i + 1]) * 16 + zoq_uri_detail::hex(body[i + 2]));
                    i += 2;
                } else {
                    // An equals sign that starts neither a soft break nor a hex pair stays as
                    // text.
                    text += '=';
                }
            } else if (body[i] != '\r') {
                text += body[i];
            }
        }
        return text;
    }
    // Finds the plain and HTML texts in a part, through nested multiparts (depth-limited).
    static void texts(const std::string& raw, std::string& plain, std::string& html, bool& found_plain, int depth) {
        internet_message_header fields;
        std::string body;
        split(raw, fields, body);
        // A part without a Content-Type counts as plain text, the default for mail.
        const std::string type = zoq_uri_detail::lower(fields.get("Content-Type", "text/plain").str());
        if (type.starts_with("multipart/")) {
            const std::string mark = parameter(fields.get("Content-Type").str(), "boundary");
            // The top part has depth 0, so multiparts down to depth 8 are read and a deeper one
            // raises. This bounds the recursion for any input.
            if (mark.empty() || depth > 8) zoq_raise("a multipart mail message without a boundary");
            // Text ahead of the first mark is skipped, as are the characters after a mark up to
            // the end of its line.
            size_t at = body.find("--" + mark);
            while (at != std::string::npos) {
                size_t start = body.find('\n', at);
                if (start == std::string::npos || body.compare(at + 2 + mark.size(), 2, "--") == 0) break;
                // The search starts on the line feed that ends the mark's own line, so an empty
                // part, whose next mark follows at once, is still found. The substring then runs
                // up to and including the line feed before the next mark.
                const size_t next = body.find("\n--" + mark, start);
                if (next == std::string::npos) break;
                texts(body.substr(start + 1, next - start), plain, html, found_plain, depth + 1);
                at = next + 1;
            }
            return;
        }
        // Tested before decoding, so a text file sent as an attachment is not taken for the
        // message's text.
        if (zoq_uri_detail::lower(fields.get("Content-Disposition").str()).starts_with("attachment")) return;
        const std::string text = decode(body, fields.get("Content-Transfer-Encoding").str());
        if (type.starts_with("text/html") && html.empty()) html = text;
        // The flag, not the text, tells whether a plain part was seen: an empty first one counts
        // and later ones do not replace it. For HTML the first part that is not empty wins.
        if (type.starts_with("text/plain") && !found_plain) plain = text, found_plain = true;
    }
    static std::string address_of(const std::string& text) {
        const size_t open = text.find('<'), close = text.rfind('>');
        if (open != std::string::npos && close != std::string::npos && close > open)
            return text.substr(open + 1, close - open - 1);
        return zoq_http_detail::trim(text);
    }
};

// The sender, recipients, subject, header fields and texts of a message (attachments are left out).
inline zoq_handle<mail_message> parse_email_message(const string& raw_message) {
    auto message = zoq_make_handle<mail_message>();
    internet_message_header fields;
    std::string body, plain, html;
    zoq_mail_parse::split(raw_message.str(), fields, body);
    bool found_plain = false;
    // Takes the raw message again, not the split body, because texts does its own split at each
    // level and needs the top Content-Type and encoding.
    zoq_mail_parse::texts(raw_message.str(), plain, html, found_plain, 0);
    message->zoq_fill(zoq_mail_parse::address_of(fields.get_decoded("From").str()), fields.get_decoded("Subject").str(),
                      plain, html);
    for (const auto& [name, type] : {std::pair{"To", RECIPIENT_TO}, std::pair{"Cc", RECIPIENT_CC}}) {
        const std::string list = fields.get_decoded(name).str();
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string item = zoq_http_detail::trim(list.substr(start, end - start));
            if (!item.empty()) {
                const size_t open = item.find('<');
                std::string real_name = open == std::string::npos ? "" : zoq_http_detail::trim(item.substr(0, open));
                if (real_name.size() >= 2 && real_name.front() == '"' && real_name.back() == '"')
                    real_name = real_name.substr(1, real_name.size() - 2);
                message->add_recipient(mail_recipient(type, zoq_mail_parse::address_of(item), real_name));
            }
            start = end + 1;
        }
    }
    message->set_message_id(fields.get("Message-ID"));
    for (uint i = 0; i < fields.size(); ++i) {
        const std::string name = fields.name_at(i).str();
        // These fields are held in members or written anew by zoq_text and body, so copying them
        // into the header collection would send them twice. The original date is therefore not
        // kept.
        static const char* const kept[] = {"From",         "To",           "Cc",
                                           "Subject",      "Message-ID",   "Date",
                                           "MIME-Version", "Content-Type", "Content-Transfer-Encoding",
                                           "X-Priority"};
        if (std::none_of(std::begin(kept), std::end(kept),
                         [&](const char* k) { return zoq_http_detail::same(name, k); }))
            message->zoq_headers().add(string(name), fields.value_at(i));
        if (zoq_http_detail::same(name, "X-Priority")) {
            // atoi reads the leading number, so "1 (Highest)" gives 1. A value outside the range
            // leaves the normal priority instead of raising, as set_priority would.
            const int priority = std::atoi(fields.value_at(i).str().c_str());
            if (priority >= MAIL_PRIORITY_HIGHEST && priority <= MAIL_PRIORITY_LOWEST)
                message->set_priority(static_cast<mail_priority>(priority));
        }
    }
    return message;
}

// An SMTP session (RFC 5321) over TLS from the start with use_ssl; otherwise over TCP, upgraded
// to TLS when the server offers STARTTLS (RFC 3207; an offer that fails to upgrade fails the
// connection, nothing goes on in clear). Failures make the calls return false with the reason
// in last_error.
class smtp_client : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    explicit smtp_client(zoq_engine_tag) {}
    smtp_client() = default;
    void set_host(const string& host) const { host_ = zoq_mail_detail::field(host, "host"); }
    string get_host() const { return string(host_); }
    void set_port(int port) const { port_ = port; }
    // The port set, else 465 with TLS and 25 without.
    int get_port() const { return port_ > 0 ? port_ : use_ssl_ ? 465 : 25; }
    void set_use_ssl(bool use_ssl) const { use_ssl_ = use_ssl; }
    bool get_use_ssl() const { return use_ssl_; }
    void set_verify_certificate(bool verify_certificate) const { verify_ = verify_certificate; }
    bool get_verify_certificate() const { return verify_; }
    bool connect() const {
        return attempt([&] {
            // Ends an earlier session first, so connect can be called again on the same client,
            // also after changing the host or port.
            close();
            if (host_.empty()) zoq_raise("no SMTP host is set");
            if (get_port() < 1 || get_port() > 65535) zoq_raise("an invalid SMTP port " + std::to_string(get_port()));
            if (use_ssl_) zoq_net_detail::require_tls("SMTP over TLS");
            channel_.socket = stream_socket();
            // The timeout is in milliseconds and timespan counts microseconds. The cast to int64
            // comes before the multiplication, which would overflow an int above about 2147
            // seconds.
            channel_.socket.set_receive_timeout(timespan(int64(timeout_) * 1000));
            channel_.socket.set_send_timeout(timespan(int64(timeout_) * 1000));
            try {
                channel_.socket.connect(socket_address(string(host_), static_cast<uint16>(get_port())),
                                        timespan(int64(timeout_) * 1000));
                // With TLS from the start the handshake precedes the greeting; the server says
                // nothing before it.
                if (use_ssl_) channel_.socket.zoq_start_tls(host_, verify_);
                connected_ = true;
                // The server speaks first, so its 220 greeting must be read before EHLO goes out,
                // or each later reply would be matched to the wrong command.
                expect(220, reply());
                hello();
                if (!use_ssl_ && offers("STARTTLS")) start_tls();
            } catch (const zoq_script_error&) {
                // Drops the socket without QUIT, since the session may have failed at any step,
                // then passes the error on so that attempt records the reason.
                drop();
                throw;
            }
        });
    }
    bool login(const string& username, const string& password, smtp_auth_method method = SMTP_AUTH_LOGIN) const {
        return attempt([&] {
            require_connection();
            const std::string user = username.str(), secret = password.str();
            switch (method) {
            case SMTP_AUTH_NONE:
                // Sends nothing, and the client still counts as authenticated afterwards.
                break;
            case SMTP_AUTH_LOGIN:
                // The server asks twice, for the name and then the password, each with a 334. The
                // wording of these prompts is not looked at; the order is fixed.
                expect(334, command("AUTH LOGIN"));
                expect(334, command(zoq_http_detail::base64(user)));
                expect(235, command(zoq_http_detail::base64(secret), true));
                break;
            case SMTP_AUTH_PLAIN:
                // One text holds an empty identity, the user and the password, divided by NUL
                // bytes: "ann" and "pw" make 7 bytes. The first NUL is built as a string because a
                // "\0" literal would add nothing.
                expect(235,
                       command("AUTH PLAIN " + zoq_http_detail::base64(std::string(1, '\0') + user + '\0' + secret),
                               true));
                break;
            case SMTP_AUTH_CRAM_MD5:
            case SMTP_AUTH_CRAM_SHA1: {
                const bool md5 = method == SMTP_AUTH_CRAM_MD5;
                // The reply text of the 334 is the challenge in base64. The password is not sent:
                // it is the HMAC key over the decoded challenge, and the answer is the user name,
                // a space and the digest in hex.
                const std::string challenge = expect(334, command(md5 ? "AUTH CRAM-MD5" : "AUTH CRAM-SHA1"));
                const std::string text = string_base64_decode(string(challenge), 2).str();
                const auto digest = [md5](const std::string& bytes) {
                    // Asks for the raw digest, as hmac joins it with the padded key; hex is
                    // applied once, to the final result.
                    return (md5 ? string_hash_md5(string(bytes), true) : string_hash_sha1(string(bytes), true)).str();
                };
                expect(235, command(zoq_http_detail::base64(
                                        user + " " + zoq_mail_detail::hex(zoq_mail_detail::hmac(secret, text, digest))),
                                    true));
                break;
            }
            case SMTP_AUTH_XOAUTH2:
                oauth(user, secret);
                break;
            default:
                zoq_raise("the SMTP authentication method " + std::to_string(static_cast<int>(method)) +
                          " is not available in this runtime");
            }
            // Reached only when no step raised, so a refused login leaves the flag as it was.
            authenticated_ = true;
        });
    }
    bool login_oauth2(const string& username, const string& access_token) const {
        return attempt([&] {
            require_connection();
            oauth(username.str(), access_token.str());
            authenticated_ = true;
        });
    }
    bool send_message(zoq_handle<mail_message> message) const {
        return attempt([&] {
            if (!message) zoq_raise("no mail message to send");
            // The configured host name goes into the message id if the message has none yet.
            zoq_send(message->get_sender().str(), message->zoq_envelope(), message->zoq_text(host_));
        });
    }
    // Sends a message text from the sender to the recipients; a failure raises.
    void zoq_send(const std::string& sender, const std::vector<std::string>& recipients,
                  const std::string& text) const {
        require_connection();
        if (sender.empty()) zoq_raise("the mail message has no sender");
        if (recipients.empty()) zoq_raise("the mail message has no recipient");
        expect(250, command("MAIL FROM:<" + sender + ">"));
        for (const std::string& to : recipients) {
            const std::string answer = command("RCPT TO:<" + to + ">");
            // 251 means that the server will forward the mail, which also counts as accepted. Any
            // other code ends the send before DATA, so one refused recipient keeps the message
            // from all of them.
            if (channel_.code != 250 && channel_.code != 251)
                zoq_raise("the SMTP server refused the recipient " + to + ": " + answer);
        }
        expect(354, command("DATA"));
        // Lines end in CR LF; those starting with a dot get a second one.
        std::string stuffed = text.starts_with('.') ? "." : "";
        // A dot alone on a line ends the message, hence the doubling, which the server undoes.
        // ".a", a bare line feed and "b" become "..a" CR LF "b" CR LF, followed by the closing dot
        // line.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) stuffed += '\r';
            stuffed += text[i];
            if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '.') stuffed += '.';
        }
        // The closing dot must stand on a line of its own. Text that already ends in a line break
        // gets no second one, so no blank line is added.
        if (!stuffed.ends_with("\r\n")) stuffed += "\r\n";
        channel_.socket.send_bytes(string(stuffed + ".\r\n"));
        // The server takes over the message with this 250; until then it cannot be counted as
        // sent.
        expect(250, reply());
    }
    bool send_messages(zoq_handle<zoq_array<zoq_handle<mail_message>>> messages) const {
        // Goes through attempt so that a null array leaves its reason in last_error like other
        // failures.
        if (!messages) return attempt([] { zoq_raise("no mail messages to send"); });
        // Stops at the first failure: the messages before it are already sent, the later ones are
        // not tried. An empty array succeeds.
        for (uint i = 0; i < messages->length(); ++i)
            if (!send_message((*messages)[i])) return false;
        return true;
    }
    void close() const {
        if (connected_) {
            try {
                // QUIT is a courtesy, so an error from a connection already lost is swallowed and
                // the socket is closed either way.
                command("QUIT");
            } catch (const zoq_script_error&) {}
        }
        drop();
    }
    // Tells what connect and close last recorded. A failed command does not reset it, so it can
    // still be true after the server has hung up.
    bool get_is_connected() const { return connected_; }
    bool get_is_authenticated() const { return authenticated_; }
    string get_last_error() const { return string(last_error_); }
    // Milliseconds for connecting and for each reply.
    void set_timeout(int timeout) const { timeout_ = std::max(1, timeout); }
    int get_timeout() const { return timeout_; }
    // Asks again with EHLO; the extensions the server names, one a line.
    string query_server_capabilities() const {
        // On failure the list from the last successful greeting is returned, so a caller must look
        // at last_error to tell the difference.
        attempt([&] {
            require_connection();
            hello();
        });
        return string(capabilities_);
    }
    string get_server_capabilities() const { return string(capabilities_); }

private:
    mutable std::string host_, last_error_, capabilities_;
    // Port 0 stands for the default port; the timeout is in milliseconds.
    mutable int port_ = 0, timeout_ = 30000;
    mutable bool use_ssl_ = false, verify_ = true, connected_ = false, authenticated_ = false;
    // Holds the socket, the code of the last reply and the bytes received but not yet read as a
    // reply.
    mutable zoq_command_channel channel_;

    template <class F>
    bool attempt(F step) const {
        try {
            step();
            last_error_.clear();
            return true;
        } catch (const zoq_script_error& error) {
            last_error_ = error.what();
            return false;
        }
    }
    void drop() const {
        channel_.socket.close();
        connected_ = authenticated_ = false;
        // Bytes left from the old session would otherwise be read as the first replies of the next
        // one.
        channel_.buffer.clear();
    }
    // Whether the last EHLO named the extension.
    bool offers(std::string_view extension) const {
        const std::string_view all = capabilities_;
        for (size_t start = 0; start < all.size();) {
            const size_t end = std::min(all.find('\n', start), all.size());
            const std::string_view line = all.substr(start, end - start);
            // Compares the first word alone, so the line "AUTH LOGIN PLAIN" matches AUTH. A line
            // without a space is compared whole, as substr takes npos for the rest.
            if (zoq_http_detail::same(line.substr(0, line.find(' ')), extension)) return true;
            start = end + 1;
        }
        return false;
    }
    // What the server said before the handshake is forgotten; bytes it sent ahead of it are
    // refused (they would pass for replies inside the session).
    void start_tls() const {
        zoq_net_detail::require_tls("SMTP STARTTLS");
        expect(220, command("STARTTLS"));
        if (!channel_.buffer.empty()) zoq_raise("the SMTP server sent data ahead of the TLS handshake");
        channel_.socket.zoq_start_tls(host_, verify_);
        // A second EHLO replaces the list of capabilities, which servers often change inside TLS,
        // for example by offering logins there.
        hello();
    }
    void require_connection() const {
        if (!connected_) zoq_raise("the SMTP client is not connected");
    }
    std::string reply() const { return channel_.reply("SMTP"); }
    // Sends a command line and reads the reply.
    std::string command(const std::string& line, bool = false) const { return channel_.command(line, "SMTP"); }
    std::string expect(int code, const std::string& answer) const { return channel_.expect({code}, answer, "SMTP"); }
    void hello() const {
        std::string name = "localhost";
        char host[256];
        // Falls back to "localhost" when the system gives no name or an empty one, since EHLO
        // needs an argument.
        if (zoq_runtime_net_host_name(host, sizeof host) == 0 && host[0]) name = host;
        const std::string answer = command("EHLO " + name);
        if (channel_.code == 250) {
            // The first line of the reply is the server's greeting; the extensions follow it, one
            // a line. A reply of one line means no extensions.
            const size_t first = answer.find('\n');
            capabilities_ = first == std::string::npos ? "" : answer.substr(first + 1);
        } else {
            // Older servers refuse EHLO but know HELO, which names no extensions, so the list is
            // emptied. A refusal here too raises.
            expect(250, command("HELO " + name));
            capabilities_.clear();
        }
    }
    void oauth(const std::string& user, const std::string& token) const {
        // The literals are split on purpose: a hex escape takes in as many hex digits as follow,
        // so "\x01" directly before "auth" would swallow the a. The byte 1 divides the fields and
        // two of them end the text.
        expect(235, command("AUTH XOAUTH2 " + zoq_http_detail::base64("user=" + user +
                                                                      "\x01"
                                                                      "auth=Bearer " +
                                                                      token + "\x01\x01"),
                            true));
    }
};

// One URL transfer: http and https (redirects followed), ftp (a download, or an upload of the
// payload), smtp and smtps (the payload is the message text). It runs to its end in perform,
// which raises on failure; the constructors with a URL perform it unless told otherwise.
class internet_request : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    explicit internet_request(zoq_engine_tag) {}
    internet_request() = default;
    internet_request(const string& url, bool autoperform = true, bool verify_certificate = true)
        : url_(url.str()), verify_(verify_certificate) {
        // Runs inside the constructor, so a failure raises there. Headers, a payload or a user
        // agent can be set before the transfer only with autoperform off.
        if (autoperform) perform();
    }
    internet_request(const string& url, const string& path, bool autoperform = true, bool verify_certificate = true)
        : url_(url.str()), path_(path.str()), verify_(verify_certificate) {
        if (autoperform) perform();
    }
    internet_request(const string& url, const string& username, const string& password, bool autoperform = true,
                     bool verify_certificate = true)
        : url_(url.str()), username_(username.str()), password_(password.str()), verify_(verify_certificate) {
        if (autoperform) perform();
    }
    bool get_no_curl() const { return false; }
    bool get_complete() const { return complete_; }
    // perform returns when the transfer is over, so there is no moment at which a caller could see
    // it running. For the same reason the percentages know only 0 and 100.
    bool get_in_progress() const { return false; }
    double get_bytes_downloaded() const { return static_cast<double>(body_.size()); }
    double get_download_size() const { return static_cast<double>(body_.size()); }
    double get_download_percent() const { return complete_ ? 100.0 : 0.0; }
    double get_bytes_uploaded() const { return complete_ ? static_cast<double>(payload_.size()) : 0.0; }
    double get_upload_size() const { return static_cast<double>(payload_.size()); }
    double get_upload_percent() const { return complete_ ? 100.0 : 0.0; }
    int get_status_code() const { return status_; }
    double get_total_time() const { return seconds_; }
    string get_url() const { return string(url_); }
    string get_final_url() const { return string(final_url_); }
    string get_response_body() const { return string(body_); }
    string get_response_headers() const { return string(headers_text_); }
    string get_path() const { return string(path_); }
    string get_auth_username() const { return string(username_); }
    string get_auth_password() const { return string(password_); }
    bool get_follow_redirects() const { return follow_; }
    void set_follow_redirects(bool value) const { follow_ = value; }
    int get_max_redirects() const { return max_redirects_; }
    void set_max_redirects(int value) const { max_redirects_ = value; }
    bool get_verify_certificate() const { return verify_; }
    void set_verify_certificate(bool value) const { verify_ = value; }
    string get_debug_file() const { return string(debug_file_); }
    void set_debug_file(const string& value) const { debug_file_ = value.str(); }
    string get_user_agent() const { return string(user_agent_); }
    void set_user_agent(const string& value) const { user_agent_ = zoq_mail_detail::field(value, "user agent"); }
    bool perform() const {
        const auto start = std::chrono::steady_clock::now();
        // Results of an earlier run are cleared first, so after a failure the old body or status
        // cannot pass for the new one.
        complete_ = false;
        status_ = 0;
        body_.clear(), headers_text_.clear();
        final_url_ = url_;
        const spec::uri target{string(url_)};
        const std::string scheme = target.get_scheme().str();
        if (scheme == "http" || scheme == "https")
            web(target);
        else if (scheme == "ftp")
            ftp(target);
        else if (scheme == "smtp" || scheme == "smtps")
            smtp(target);
        else
            zoq_raise("the URL \"" + url_ + "\" is of no scheme internet_request handles");
        if (!path_.empty()) {
            // Replaces a file already there. The write test also catches a file that could not be
            // opened, since writing to a failed stream fails too.
            std::ofstream out(std::filesystem::u8path(path_), std::ios::binary | std::ios::trunc);
            if (!out.write(body_.data(), static_cast<std::streamsize>(body_.size())))
                zoq_raise("cannot write the response to \"" + path_ + "\"");
        }
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Set last, so that a transfer whose response file could not be written does not count as
        // complete.
        return complete_ = true;
    }
    bool perform(const string& url) const {
        set_url(url);
        return perform();
    }
    // The payload stays set, so a later perform sends it again until it is replaced or reset. An
    // empty payload makes web send a GET. Leaving out the path clears one set before.
    bool post(const string& url, const string& payload, const string& path = "") const {
        set_payload(payload);
        set_path(path);
        return perform(url);
    }
    bool mail(const string& url, const string& from, const string& to, const string& payload) const {
        set_mail(from, to);
        set_payload(payload);
        return perform(url);
    }
    void set_url(const string& url) const { url_ = url.str(); }
    void set_path(const string& path) const { path_ = path.str(); }
    void set_authentication(string username, string password) const {
        username_ = username.str(), password_ = password.str();
    }
    void set_payload(const string& payload) const { payload_ = payload.str(); }
    // The sender and the recipients (separated by commas) of the mail a smtp URL sends.
    void set_mail(const string& from, const string& to) const {
        from_ = zoq_mail_detail::field(from, "sender");
        to_ = zoq_mail_detail::field(to, "recipient");
    }
    void set_header(const string& name, const string& value) const {
        const std::string key = zoq_mail_detail::field(name, "header name");
        if (key.empty() || key.find_first_of(": \t") != std::string::npos)
            zoq_raise("an invalid header name \"" + key + "\"");
        headers_->set(string(key), string(zoq_mail_detail::field(value, "header value")));
    }
    // Back to a request without URL, settings or results.
    void reset() const {
        // Each text member must be in this list, and the values below must match the members'
        // initial values, or a reset request would differ from a new one.
        for (std::string* text : {&url_, &final_url_, &path_, &username_, &password_, &payload_, &from_, &to_, &body_,
                                  &headers_text_, &debug_file_, &user_agent_})
            text->clear();
        verify_ = follow_ = true;
        complete_ = false;
        max_redirects_ = 10, status_ = 0;
        seconds_ = 0;
        headers_->clear();
    }

private:
    mutable std::string url_, final_url_, path_, username_, password_, payload_, from_, to_, body_, headers_text_,
        debug_file_, user_agent_;
    mutable bool verify_ = true, follow_ = true, complete_ = false;
    mutable int max_redirects_ = 10, status_ = 0;
    mutable double seconds_ = 0;
    mutable zoq_handle<name_value_collection> headers_ = zoq_make_handle<name_value_collection>();

    // Takes the target by value because redirects are resolved into it; url_ keeps the address
    // first asked for.
    void web(spec::uri target) const {
        http client(verify_);
        if (!user_agent_.empty()) client.set_user_agent(string(user_agent_));
        zoq_handle<http_credentials> credentials;
        if (!username_.empty()) credentials = zoq_make_handle<http_credentials>(string(username_), string(password_));
        std::string method = payload_.empty() ? "GET" : "POST", body = payload_;
        for (int redirects = 0;; ++redirects) {
            client.perform(method.c_str(), target, body, headers_, credentials);
            status_ = client.get_status_code();
            const zoq_handle<http_response> response = client.get_response_headers();
            headers_text_ = response->zoq_text();
            // Called in each round, so the debug file shows every hop, not just the last response.
            debug(client.request().str() + headers_text_);
            const std::string location = response->get("Location").str();
            const bool moved = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
            // With following turned off, or no Location given, the redirect response itself
            // becomes the result.
            if (!follow_ || !moved || location.empty()) break;
            // With a limit of 10, ten redirects are followed and the eleventh raises. A limit of 0
            // raises on the first.
            if (redirects >= max_redirects_)
                zoq_raise("more than " + std::to_string(max_redirects_) + " redirects from \"" + url_ + "\"");
            // Location may be relative, so it is resolved against the address just fetched, not
            // the first one.
            target.resolve(string(location));
            final_url_ = target.opImplConv().str();
            // 303 asks for a GET, and 301 and 302 turn a POST into one, as browsers do. 307 and
            // 308 repeat the method and body unchanged.
            if (status_ == 303 || ((status_ == 301 || status_ == 302) && method == "POST"))
                method = "GET", body.clear();
        }
        body_ = client.get_response_body().str();
    }
    void ftp(const spec::uri& target) const {
        string user(username_), password(password_);
        // A user name set on the request wins, then the one in the URL, then "anonymous".
        if (username_.empty() && !http_credentials_extract(target.get_user_info(), user, password)) user = "anonymous";
        ftp_client session(target.get_host(), target.get_port() ? target.get_port() : 21, user, password);
        const string path = target.get_path().str().empty() ? string("/") : target.get_path();
        // The payload decides the direction: empty means a download, so an empty file cannot be
        // uploaded this way.
        if (payload_.empty()) {
            body_ = session.begin_download(path)->read().str();
            // Must come after the body is read and before the session closes.
            session.end_download();
        } else {
            session.begin_upload(path)->write(string(payload_));
            session.end_upload();
        }
        // A fixed value, FTP's code for a finished transfer, not one read from the server. It is
        // reached when no step above raised.
        status_ = 226;
        session.close();
    }
    void smtp(const spec::uri& target) const {
        std::vector<std::string> recipients;
        for (size_t start = 0; start < to_.size();) {
            size_t end = to_.find(',', start);
            if (end == std::string::npos) end = to_.size();
            const std::string address = zoq_http_detail::trim(to_.substr(start, end - start));
            // Skips empty items, so "a, ,b" gives two recipients. If none is left, zoq_send
            // raises.
            if (!address.empty()) recipients.push_back(address);
            start = end + 1;
        }
        smtp_client session;
        session.set_host(target.get_host());
        session.set_use_ssl(target.get_scheme().str() == "smtps");
        session.set_verify_certificate(verify_);
        // Set only when the URL names a port, so that otherwise the client picks 465 or 25 by its
        // TLS setting.
        if (target.get_specified_port()) session.set_port(target.get_specified_port());
        // connect and login report failure by returning false, so their reason is raised here;
        // zoq_send below raises by itself. Login is skipped without a user name.
        if (!session.connect() || (!username_.empty() && !session.login(string(username_), string(password_))))
            zoq_raise(session.get_last_error());
        session.zoq_send(from_, recipients, payload_);
        status_ = 250;
        session.close();
    }
    // Appends the exchange's header lines to the debug file, credentials left out.
    void debug(const std::string& text) const {
        if (debug_file_.empty()) return;
        // Opened to append, so hops and later transfers follow each other in one file.
        std::ofstream out(std::filesystem::u8path(debug_file_), std::ios::binary | std::ios::app);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.find(':');
            const std::string name = colon == std::string::npos ? "" : line.substr(0, colon);
            const bool secret =
                zoq_http_detail::same(name, "Authorization") || zoq_http_detail::same(name, "Proxy-Authorization");
            // getline removes the line feed and leaves the carriage return, so the replacement
            // text brings its own to keep the line ends alike.
            out << (secret ? name + ": (left out)\r" : line) << '\n';
        }
    }
};
