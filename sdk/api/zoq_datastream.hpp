// ZOQ SDK: The datastream family over one native stream object of the runtime.
#pragma once

#include <charconv>

namespace zoq_stream_detail {

// The bytes behind a stream, read and written at positions.
class device {
public:
    virtual ~device() = default;
    virtual size_t read_at(uint64_t position, char* out, size_t size) = 0;
    virtual size_t write_at(uint64_t position, const char* data, size_t size) = 0;
    virtual uint64_t size() = 0;
    virtual void flush() {}
    virtual std::string* memory() { return nullptr; }
};

class memory_device final : public device {
public:
    explicit memory_device(std::string initial) : bytes_(std::move(initial)) {}
    size_t read_at(uint64_t position, char* out, size_t size) override {
        if (position >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    // Writing past the end fills the gap with zero bytes.
    size_t write_at(uint64_t position, const char* data, size_t size) override {
        if (position > bytes_.max_size() - size) return 0;
        if (position + size > bytes_.size()) bytes_.resize(position + size);
        std::memcpy(bytes_.data() + position, data, size);
        return size;
    }
    uint64_t size() override { return bytes_.size(); }
    std::string* memory() override { return &bytes_; }

private:
    std::string bytes_;
};

class file_device final : public device {
public:
    file_device(FILE* file, bool append) : file_(file), append_(append) {}
    ~file_device() override { std::fclose(file_); }
    size_t read_at(uint64_t position, char* out, size_t size) override {
        return seek(position) ? std::fread(out, 1, size, file_) : 0;
    }
    size_t write_at(uint64_t position, const char* data, size_t size) override {
        if (!append_ && !seek(position)) return 0;
        if (append_) seek_end();
        return std::fwrite(data, 1, size, file_);
    }
    uint64_t size() override {
        if (!seek_end()) return 0;
#ifdef _WIN32
        const int64_t end = _ftelli64(file_);
#else
        const int64_t end = ftello(file_);
#endif
        return end < 0 ? 0 : static_cast<uint64_t>(end);
    }
    void flush() override { std::fflush(file_); }

private:
    FILE* file_;
    bool append_;
    bool seek(uint64_t position) {
        if (position > static_cast<uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
        return _fseeki64(file_, static_cast<int64_t>(position), SEEK_SET) == 0;
#else
        return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
    }
    bool seek_end() {
#ifdef _WIN32
        return _fseeki64(file_, 0, SEEK_END) == 0;
#else
        return fseeko(file_, 0, SEEK_END) == 0;
#endif
    }
};

// Copies of a stream start closed, as copies of every engine object start without state.
struct device_slot {
    std::unique_ptr<device> bytes;
    device_slot() = default;
    device_slot(const device_slot&) {}
    device_slot& operator=(const device_slot&) { return *this; }
};

// Only UTF-8 text crosses streams in this runtime.
inline void check_encoding(const string& encoding) {
    std::string name = encoding.str();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name != "utf8" && name != "utf-8")
        zoq_raise("the text encoding \"" + encoding.str() + "\" is not available in this runtime");
}

inline bool big_endian_order(int byteorder) {
    if (byteorder < 1 || byteorder > 4) zoq_raise("invalid stream byte order " + std::to_string(byteorder));
    return byteorder == 2;
}

} // namespace zoq_stream_detail

// A byte stream with a read and a write cursor (one shared cursor while sync_rw_cursors is
// set). Binary streams write numbers in their byte order and strings behind their 7-bit
// encoded length; text streams write numbers as text and strings as they stand, and read
// numbers and strings as words between blanks.
class datastream : public virtual zoq_managed_object, public virtual zoq_engine_object {
public:
    bool binary = true;
    bool autoflush = false;
    bool skip_eof = false;
    bool sync_rw_cursors = true;

    explicit datastream(zoq_engine_tag) {}
    datastream(const string& initial_data = "") { open(initial_data); }
    datastream(const string& initial_data, const string& encoding, int byteorder = 1) {
        open(initial_data, encoding, byteorder);
    }

    bool open(const string& initial_data = "", const string& encoding = "", int byteorder = 1) const {
        attach(std::make_unique<zoq_stream_detail::memory_device>(initial_data.str()), encoding, byteorder, 0);
        return true;
    }
    bool close(bool = false) const {
        const bool was_open = active();
        slot_.bytes.reset();
        return was_open;
    }
    bool close_all() const { return close(true); }
    bool get_active() const { return active(); }
    uint64 get_available() const {
        const uint64 end = active() ? slot_.bytes->size() : 0;
        return end > read_ ? end - read_ : 0;
    }

    bool seek(uint64 offset) const { return place(read_, offset) && place(write_, offset); }
    bool seek_end(uint64 offset = 0) const { return rseek_end(offset) && wseek_end(offset); }
    bool seek_relative(int64 offset) const { return rseek_relative(offset) && wseek_relative(offset); }
    int64 get_pos() const { return static_cast<int64>(read_); }
    bool rseek(uint64 offset) const { return move_read(offset); }
    bool rseek_end(uint64 offset = 0) const { return active() && offset <= end() && move_read(end() - offset); }
    bool rseek_relative(int64 offset) const { return move_read(relative(read_, offset)); }
    int64 get_rpos() const { return static_cast<int64>(read_); }
    bool wseek(uint64 offset) const { return move_write(offset); }
    bool wseek_end(uint64 offset = 0) const { return active() && offset <= end() && move_write(end() - offset); }
    bool wseek_relative(int64 offset) const { return move_write(relative(write_, offset)); }
    int64 get_wpos() const { return static_cast<int64>(write_); }

    // Up to `size` bytes, or all that are left when it is 0.
    string read(uint size = 0) const {
        const uint64 count = size ? size : get_available();
        std::string bytes(static_cast<size_t>(std::min<uint64>(count, get_available())), '\0');
        const size_t got = take(bytes.data(), bytes.size());
        bytes.resize(got);
        if (got < count) reached_end();
        return string(bytes);
    }
    // A line without its "\n" or "\r\n".
    string read_line() const {
        string line = read_until("\n", false);
        if (line.str().ends_with('\r')) line.str().pop_back();
        return line;
    }
    // The bytes before the next `text`, which is consumed; without it, the rest, or nothing
    // (and the cursor unmoved) when `require_full` is set.
    string read_until(const string& text, bool require_full) const {
        const std::string rest = peek_rest();
        const size_t at = text.str().empty() ? std::string::npos : rest.find(text.str());
        if (at == std::string::npos) {
            if (require_full) {
                failed_ = true;
                return string();
            }
            advance_read(rest.size());
            reached_end();
            return string(rest);
        }
        advance_read(at + text.str().size());
        return string(rest.substr(0, at));
    }

    uint64 read_7bit_encoded() const {
        uint64 value = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            unsigned char byte = 0;
            if (take(reinterpret_cast<char*>(&byte), 1) != 1) {
                reached_end();
                return 0;
            }
            value |= static_cast<uint64>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        failed_ = true;
        return value;
    }
    void read_7bit_encoded(uint64& integer) const { integer = read_7bit_encoded(); }
    void write_7bit_encoded(uint64 integer) const {
        char bytes[10];
        size_t count = 0;
        do {
            bytes[count] = static_cast<char>(integer & 0x7F);
            integer >>= 7;
            if (integer) bytes[count] = static_cast<char>(bytes[count] | 0x80);
            ++count;
        } while (integer);
        put(bytes, count);
    }

    uint write(const string& data) const { return static_cast<uint>(put(data.str().data(), data.str().size())); }
    void flush() const {
        if (active()) slot_.bytes->flush();
    }
    bool get_good() const { return active() && !failed_ && !bad_ && !eof_; }
    bool get_bad() const { return bad_; }
    bool get_fail() const { return failed_ || bad_; }
    bool get_eof() const { return eof_; }

#define ZOQ_DATASTREAM_VALUE(W, V)                                                                                     \
    V read_##W() const { return read_value<V>(); }                                                                     \
    zoq_handle<datastream> write_##W(V value) const {                                                                  \
        write_value<V>(value);                                                                                         \
        return self_handle();                                                                                          \
    }                                                                                                                  \
    zoq_handle<datastream> opShr(V& value) const {                                                                     \
        value = read_value<V>();                                                                                       \
        return self_handle();                                                                                          \
    }                                                                                                                  \
    zoq_handle<datastream> opShl(V value) const { return write_##W(value); }
    ZOQ_DATASTREAM_VALUE(int8, int8)
    ZOQ_DATASTREAM_VALUE(uint8, uint8)
    ZOQ_DATASTREAM_VALUE(int16, int16)
    ZOQ_DATASTREAM_VALUE(uint16, uint16)
    ZOQ_DATASTREAM_VALUE(int, int)
    ZOQ_DATASTREAM_VALUE(uint, uint)
    ZOQ_DATASTREAM_VALUE(int64, int64)
    ZOQ_DATASTREAM_VALUE(uint64, uint64)
    ZOQ_DATASTREAM_VALUE(float, float)
    ZOQ_DATASTREAM_VALUE(double, double)
    ZOQ_DATASTREAM_VALUE(string, string)
#undef ZOQ_DATASTREAM_VALUE

    // The whole contents of a memory stream; other streams have none.
    string str() const {
        std::string* bytes = active() ? slot_.bytes->memory() : nullptr;
        return bytes ? string(*bytes) : string();
    }
    void str(const string& new_data) const {
        std::string* bytes = active() ? slot_.bytes->memory() : nullptr;
        if (!bytes) zoq_raise("the stream holds no memory of its own");
        *bytes = new_data.str();
        read_ = write_ = 0;
        clear_state();
    }

protected:
    uint64 stream_size() const { return active() ? end() : 0; }
    void attach(std::unique_ptr<zoq_stream_detail::device> bytes, const string& encoding, int byteorder,
                uint64 write_position) const {
        zoq_stream_detail::check_encoding(encoding);
        big_endian_ = zoq_stream_detail::big_endian_order(byteorder);
        slot_.bytes = std::move(bytes);
        read_ = 0;
        write_ = write_position;
        clear_state();
    }

private:
    mutable zoq_stream_detail::device_slot slot_;
    mutable uint64 read_ = 0, write_ = 0;
    mutable bool big_endian_ = false, eof_ = false, failed_ = false, bad_ = false;

    bool active() const { return slot_.bytes != nullptr; }
    uint64 end() const { return slot_.bytes->size(); }
    void clear_state() const { eof_ = failed_ = bad_ = false; }
    void reached_end() const {
        if (!skip_eof) eof_ = failed_ = true;
    }
    // UINT64_MAX, which no seek accepts, when the move leaves the range.
    static uint64 relative(uint64 from, int64 offset) {
        const uint64 distance = offset < 0 ? 0 - static_cast<uint64>(offset) : static_cast<uint64>(offset);
        if (offset < 0) return distance > from ? UINT64_MAX : from - distance;
        return from > UINT64_MAX - distance ? UINT64_MAX : from + distance;
    }
    bool place(uint64& cursor, uint64 offset) const {
        if (!active() || offset == UINT64_MAX || offset > end()) return failed_ = true, false;
        cursor = offset;
        eof_ = failed_ = false;
        return true;
    }
    bool move_read(uint64 offset) const { return place(read_, offset) && (!sync_rw_cursors || place(write_, offset)); }
    bool move_write(uint64 offset) const { return place(write_, offset) && (!sync_rw_cursors || place(read_, offset)); }
    void advance_read(uint64 count) const {
        read_ += count;
        if (sync_rw_cursors) write_ = read_;
    }
    std::string peek_rest() const {
        std::string bytes(static_cast<size_t>(get_available()), '\0');
        if (!bytes.empty()) bytes.resize(slot_.bytes->read_at(read_, bytes.data(), bytes.size()));
        return bytes;
    }
    size_t take(char* out, size_t size) const {
        if (!active()) return failed_ = true, 0;
        const size_t got = size ? slot_.bytes->read_at(read_, out, size) : 0;
        advance_read(got);
        return got;
    }
    size_t put(const char* data, size_t size) const {
        if (!active()) return failed_ = true, 0;
        const size_t written = slot_.bytes->write_at(write_, data, size);
        if (written < size) bad_ = true;
        write_ += written;
        if (sync_rw_cursors) read_ = write_;
        if (autoflush) slot_.bytes->flush();
        return written;
    }
    zoq_handle<datastream> self_handle() const {
        datastream* self = const_cast<datastream*>(this);
        if (std::shared_ptr<zoq_managed_object> owner = zoq_self.lock())
            return zoq_handle<datastream>(std::shared_ptr<datastream>(owner, self));
        // A stream held by value: the handle refers to it without owning it.
        return zoq_handle<datastream>(std::shared_ptr<datastream>(std::shared_ptr<void>(), self));
    }
    // The next word between blanks, for the reads of text streams.
    std::string read_word() const {
        std::string word;
        char c;
        while (take(&c, 1) == 1) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (word.empty()) continue;
                // The blank after the word stays unread.
                read_ -= 1;
                if (sync_rw_cursors) write_ = read_;
                break;
            }
            word += c;
        }
        if (word.empty()) reached_end();
        return word;
    }
    template <class V>
    V read_value() const {
        if constexpr (std::is_same_v<V, string>) {
            if (!binary) return string(read_word());
            const uint64 size = read_7bit_encoded();
            if (get_fail()) return string();
            if (size > get_available()) {
                reached_end();
                return string();
            }
            return read(static_cast<uint>(size));
        } else if (!binary) {
            const std::string word = read_word();
            V value{};
            const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
            if (word.empty() || parsed.ec != std::errc() || parsed.ptr != word.data() + word.size()) failed_ = true;
            return value;
        } else {
            unsigned char bytes[sizeof(V)] = {};
            if (take(reinterpret_cast<char*>(bytes), sizeof(V)) != sizeof(V)) {
                reached_end();
                return V{};
            }
            if (big_endian_) std::reverse(bytes, bytes + sizeof(V));
            V value;
            std::memcpy(&value, bytes, sizeof(V));
            return value;
        }
    }
    template <class V>
    void write_value(const V& value) const {
        if constexpr (std::is_same_v<V, string>) {
            if (binary) write_7bit_encoded(value.str().size());
            write(value);
        } else if (!binary) {
            char text[64];
            const auto written = std::to_chars(text, text + sizeof(text), value);
            put(text, static_cast<size_t>(written.ptr - text));
        } else {
            unsigned char bytes[sizeof(V)];
            std::memcpy(bytes, &value, sizeof(V));
            if (big_endian_) std::reverse(bytes, bytes + sizeof(V));
            put(reinterpret_cast<const char*>(bytes), sizeof(V));
        }
    }
};

// A stream over a file; `mode` is "r", "w" or "a", with "b" and "+" as the C library takes them.
class file : public datastream {
public:
    explicit file(zoq_engine_tag) : datastream(zoq_engine_tag{}) {}
    file() : datastream(zoq_engine_tag{}) {}
    file(const string& path, const string& mode, const string& encoding = "", int byteorder = 1)
        : datastream(zoq_engine_tag{}) {
        open(path, mode, encoding, byteorder);
    }
    bool open(const string& path, const string& mode, const string& encoding = "", int byteorder = 1) const {
        close();
        const std::string& m = mode.str();
        const bool valid = !m.empty() && std::strchr("rwa", m[0]) &&
                           m.find_first_not_of("rwab+t") == std::string::npos &&
                           m.find_first_of("rwa", 1) == std::string::npos;
        if (!valid) zoq_raise("invalid file mode \"" + m + "\"");
        if (path.str().find('\0') != std::string::npos) zoq_raise("a path or name holds a null character");
        const std::string c_mode = m.find('b') == std::string::npos ? m + "b" : m;
        FILE* opened = zoq_runtime_open_file(path.str().c_str(), c_mode.c_str());
        if (!opened) return false;
        auto bytes = std::make_unique<zoq_stream_detail::file_device>(opened, m[0] == 'a');
        const uint64 start = m[0] == 'a' ? bytes->size() : 0;
        attach(std::move(bytes), encoding, byteorder, start);
        return true;
    }
    uint64 get_size() const { return stream_size(); }
};

class stringstream : public datastream {
public:
    explicit stringstream(zoq_engine_tag) : datastream(zoq_engine_tag{}) {}
    stringstream(const string& initial = "", const string& encoding = "", int byteorder = 1)
        : datastream(zoq_engine_tag{}) {
        datastream::open(initial, encoding, byteorder);
    }
};

// clang-format off
extern "C" {
    struct zoq_runtime_process;
    zoq_runtime_process* zoq_runtime_process_start(const char* const* argv, size_t count, const char* folder, int capture);
    long zoq_runtime_process_read(zoq_runtime_process* process, int stream, char* out, size_t size);
    long zoq_runtime_process_write(zoq_runtime_process* process, const char* data, size_t size);
    void zoq_runtime_process_close_stream(zoq_runtime_process* process, int stream);
    int zoq_runtime_process_finished(zoq_runtime_process* process, int block);
    int zoq_runtime_process_status(zoq_runtime_process* process);
    int zoq_runtime_process_kill(zoq_runtime_process* process, int force);
    long long zoq_runtime_process_id(zoq_runtime_process* process);
    void zoq_runtime_process_free(zoq_runtime_process* process);
    const char* zoq_runtime_last_error(void);
}
// clang-format on

namespace zoq_stream_detail {

struct child_process {
    zoq_runtime_process* handle;
    explicit child_process(zoq_runtime_process* started) : handle(started) {}
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process() { zoq_runtime_process_free(handle); }
};

// A pipe to a child's input (stream 0) or from its output (1) or error output (2). What was
// read stays, so that positions can be read again; the size of an output is all that the child
// writes before it closes it, so asking for it (as the reads that take the rest do) waits.
class pipe_device final : public device {
public:
    pipe_device(std::shared_ptr<child_process> child, int stream) : child_(std::move(child)), stream_(stream) {}
    ~pipe_device() override { zoq_runtime_process_close_stream(child_->handle, stream_); }
    size_t read_at(uint64_t position, char* out, size_t size) override {
        fill(position > UINT64_MAX - size ? UINT64_MAX : position + size);
        if (position >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    size_t write_at(uint64_t, const char* data, size_t size) override {
        if (stream_ != 0) return 0;
        const long written = zoq_runtime_process_write(child_->handle, data, size);
        written_ += static_cast<uint64_t>(written);
        return static_cast<size_t>(written);
    }
    uint64_t size() override {
        if (stream_ == 0) return written_;
        fill(UINT64_MAX);
        return bytes_.size();
    }

private:
    std::shared_ptr<child_process> child_;
    int stream_;
    std::string bytes_;
    uint64_t written_ = 0;
    bool ended_ = false;

    void fill(uint64_t wanted) {
        char chunk[65536];
        while (stream_ != 0 && !ended_ && bytes_.size() < wanted) {
            const long got = zoq_runtime_process_read(child_->handle, stream_, chunk, sizeof chunk);
            if (got <= 0)
                ended_ = true;
            else
                bytes_.append(chunk, static_cast<size_t>(got));
        }
    }
};

// A command line's words: blanks separate them, double quotes group them (\" is a quote).
inline std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            word += '"', any = true, ++i;
        } else if (c == '"') {
            quoted = !quoted, any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(std::move(word));
            word.clear(), any = false;
        } else {
            word += c, any = true;
        }
    }
    if (any) words.push_back(std::move(word));
    return words;
}

inline std::shared_ptr<child_process> start(const std::vector<std::string>& words, const std::string& folder,
                                            bool capture) {
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        if (word.find('\0') != std::string::npos) zoq_raise("a program argument holds a null character");
        argv.push_back(word.c_str());
    }
    zoq_runtime_process* handle = zoq_runtime_process_start(argv.data(), argv.size(), folder.c_str(), capture);
    if (!handle) zoq_raise(zoq_runtime_last_error());
    return std::make_shared<child_process>(handle);
}

} // namespace zoq_stream_detail

class zoq_pipe_stream : public datastream {
public:
    zoq_pipe_stream(std::shared_ptr<zoq_stream_detail::child_process> child, int stream)
        : datastream(zoq_engine_tag{}) {
        sync_rw_cursors = false;
        attach(std::make_unique<zoq_stream_detail::pipe_device>(std::move(child), stream), "", 1, 0);
    }
};

// A child process and its standard streams, as datastreams: writing to `stdin` feeds it
// (closing that stream ends its input), `stdout` and `stderr` read what it writes.
class process : public zoq_managed_object {
public:
    process() = default;
    explicit process(std::shared_ptr<zoq_stream_detail::child_process> child) : child_(std::move(child)) {
        for (int i = 0; i < 3; ++i) streams_[i] = zoq_make_handle<zoq_pipe_stream>(child_, i);
    }
    bool get_valid() const { return child_ != nullptr; }
    int64 get_pid() const { return child_ ? zoq_runtime_process_id(child_->handle) : -1; }
    bool get_running() const { return child_ && !zoq_runtime_process_finished(child_->handle, 0); }
    bool kill(bool force = true) const { return child_ && zoq_runtime_process_kill(child_->handle, force); }
    // The exit code, once the child has ended; -1 for a process that never started.
    int wait() const {
        if (!child_) return -1;
        zoq_runtime_process_finished(child_->handle, 1);
        return zoq_runtime_process_status(child_->handle);
    }
    // The rest of its output: waits until the child closes it.
    string read() const { return child_ ? streams_[1]->read() : string(); }
    zoq_handle<datastream> get_stdin() const { return streams_[0]; }
    zoq_handle<datastream> get_stdout() const { return streams_[1]; }
    zoq_handle<datastream> get_stderr() const { return streams_[2]; }

private:
    std::shared_ptr<zoq_stream_detail::child_process> child_;
    zoq_handle<datastream> streams_[3];
};

// Runs args[0] with the rest as its arguments, each passed as it stands (no shell), in `workdir`
// unless it is empty; a program that cannot start raises a script exception. No flag changes
// how it runs in this runtime.
inline zoq_handle<process> run(zoq_handle<zoq_array<string>> args, int flags = 0, const string& workdir = "") {
    (void)flags;
    std::vector<std::string> words;
    const zoq_array<string>& list = *args;
    for (uint i = 0; i < list.length(); ++i) words.push_back(list[i].str());
    return zoq_make_handle<process>(zoq_stream_detail::start(words, workdir.str(), true));
}
// Runs a program with the words of `arguments` (split as a command line, but by no shell),
// sharing this program's streams; with `wait_for_completion`, true only when it ends with 0.
inline bool run(const string& filename, const string& arguments = "", bool wait_for_completion = false,
                bool background = false) {
    (void)background;
    std::vector<std::string> words = zoq_stream_detail::split_words(arguments.str());
    words.insert(words.begin(), filename.str());
    const process child(zoq_stream_detail::start(words, "", false));
    return !wait_for_completion || child.wait() == 0;
}
