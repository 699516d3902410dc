// ZOQ SDK: The datastream family over one native stream object of the runtime.
#pragma once

#include <charconv>

namespace zoq_stream_detail {

// The bytes behind a stream, read and written at positions.
class device {
public:
    // Streams own their device through a unique_ptr to this base, so derived destructors that
    // close a file, end a pipe or write out held bytes run only because this one is virtual.
    virtual ~device() = default;
    // Returns the number of bytes placed in `out`. datastream::take moves the read cursor by just
    // that count, so a short count tells the stream that the end was met.
    virtual size_t read_at(uint64_t position, char* out, size_t size) = 0;
    // A count below `size` makes datastream::put set the bad flag; devices that are only read
    // return 0 here.
    virtual size_t write_at(uint64_t position, const char* data, size_t size) = 0;
    // Not const, because some devices learn their size only by reading their source to its end,
    // which can wait for another program.
    virtual uint64_t size() = 0;
    virtual void flush() {}
    // Null means that the device keeps no string which may be handed out. datastream::str() then
    // gives an empty string, and the setter raises.
    virtual std::string* memory() { return nullptr; }
    // The reader has read up to `position`.
    virtual void consumed(uint64_t position) { (void)position; }
    // Writes what a filter still holds, and closes the streams under it with `close_all`.
    virtual void finish(bool close_all) { (void)close_all; }
    // The size as a reader at `position` sees it: a source without end, or one that a person
    // types, has a window of bytes ahead of the reader.
    virtual uint64_t size_from(uint64_t position) {
        (void)position;
        // For a device with a plain size the reader's position makes no difference.
        return size();
    }
};

// Backs datastream::open and stringstream. The string is both the contents and the size, so there
// is no separate end to keep in step with it.
class memory_device final : public device {
public:
    explicit memory_device(std::string initial) : bytes_(std::move(initial)) {}
    size_t read_at(uint64_t position, char* out, size_t size) override {
        // Must come before the subtraction below: with a position past the end, size() - position
        // would wrap to a huge unsigned number and the copy would leave the string.
        if (position >= bytes_.size()) return 0;
        // With 12 bytes held, a request for 10 at position 8 is cut to 4. The minimum is taken in
        // 64 bits, so neither operand is narrowed before the comparison.
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    // Writing past the end fills the gap with zero bytes.
    size_t write_at(uint64_t position, const char* data, size_t size) override {
        // Compares through a subtraction, so that position + size is added up only once it is
        // known to fit. The refusal returns 0, which put() turns into the bad flag.
        if (position > bytes_.max_size() - size) return 0;
        // The string grows but does not shrink: 3 bytes written at position 4 of a 5-byte stream
        // make it 7 long, while the same write into 20 bytes leaves the tail in place.
        if (position + size > bytes_.size()) bytes_.resize(position + size);
        std::memcpy(bytes_.data() + position, data, size);
        return size;
    }
    uint64_t size() override { return bytes_.size(); }
    // The address of the live string, not a copy: datastream::str(new_data) replaces the contents
    // through it.
    std::string* memory() override { return &bytes_; }

private:
    std::string bytes_;
};

// Owns the C file handle. The C library keeps one position for reading and writing, so each
// operation sets it first and nothing may rely on where the last call left it. That also meets the
// C rule that a file opened for both needs a positioning call between a read and a write.
class file_device final : public device {
public:
    file_device(FILE* file, bool append) : file_(file), append_(append) {}
    // Closing also writes out what the C library still buffers, so the data reaches the file even
    // if flush() was not called.
    ~file_device() override { std::fclose(file_); }
    size_t read_at(uint64_t position, char* out, size_t size) override {
        return seek(position) ? std::fread(out, 1, size, file_) : 0;
    }
    size_t write_at(uint64_t position, const char* data, size_t size) override {
        // In append mode the stream's position is ignored, since the C library puts appended bytes
        // at the end of the file. The move to the end there serves the change from reading to
        // writing.
        if (!append_ && !seek(position)) return 0;
        if (append_) seek_end();
        return std::fwrite(data, 1, size, file_);
    }
    uint64_t size() override {
        // Finding the size moves the C position. This is harmless only because read_at and
        // write_at seek again. A file that cannot be positioned reports 0.
        if (!seek_end()) return 0;
#ifdef _WIN32
        // The plain ftell returns a long, which has 32 bits on Windows and could not express
        // positions in files of 2 GB and more.
        const int64_t end = _ftelli64(file_);
#else
        const int64_t end = ftello(file_);
#endif
        // A failed call gives -1, which as an unsigned value would look like an enormous file.
        return end < 0 ? 0 : static_cast<uint64_t>(end);
    }
    void flush() override { std::fflush(file_); }

private:
    FILE* file_;
    bool append_;
    bool seek(uint64_t position) {
        // The C functions take signed offsets; a larger value would turn negative in the casts
        // below.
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
    // Null means closed: datastream::active() tests nothing else.
    std::unique_ptr<device> bytes;
    device_slot() = default;
    // The member is left null on purpose. A unique_ptr cannot be copied, so without this
    // definition the classes that hold a slot could not be copied either.
    device_slot(const device_slot&) {}
    // The target keeps the device it had; nothing is taken from the source and nothing is closed.
    device_slot& operator=(const device_slot&) { return *this; }
};

// Only UTF-8 text crosses streams in this runtime.
inline void check_encoding(const string& encoding) {
    // The comparison ignores case, so "UTF-8" passes as "utf-8", and an empty name stands for the
    // default. Other names raise.
    std::string name = encoding.str();
    // tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name != "utf8" && name != "utf-8")
        zoq_raise("the text encoding \"" + encoding.str() + "\" is not available in this runtime");
}

// Accepts 1 to 4 and raises for the rest. Only 2 gives true, which makes read_value and
// write_value reverse the bytes of numbers; otherwise these go out in the order the host keeps
// them in memory.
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
    // Looked up at each typed read or write, so it may be switched between two values of one
    // stream. Plain read(), write() and read_line() do not depend on it.
    bool binary = true;
    // When set, put() flushes the device after each piece it writes, which for a number in binary
    // form means after each number.
    bool autoflush = false;
    // When set, running out of data raises neither the end flag nor the fail flag, so a caller has
    // to recognize the end by short or empty results.
    bool skip_eof = false;
    // While set, moving one cursor carries the other along. Writing five bytes therefore leaves
    // the read cursor behind them, and reading them back needs a seek. Setting it later does not
    // align the cursors by itself; the next move does.
    bool sync_rw_cursors = true;

    // Leaves the slot empty. The derived classes construct through this form, so that no memory
    // device is made before their own open() picks the right one.
    explicit datastream(zoq_engine_tag) {}
    // Even without an argument the stream is open, over an empty string that grows with writes.
    datastream(const string& initial_data = "") { open(initial_data); }
    datastream(const string& initial_data, const string& encoding, int byteorder = 1) {
        open(initial_data, encoding, byteorder);
    }

    // Const like the other operations, since all state that changes is mutable. A device that was
    // still attached is destroyed when attach() replaces it.
    bool open(const string& initial_data = "", const string& encoding = "", int byteorder = 1) const {
        attach(std::make_unique<zoq_stream_detail::memory_device>(initial_data.str()), encoding, byteorder, 0);
        return true;
    }
    bool close(bool close_all = false) const {
        const bool was_open = active();
        if (was_open) {
            // The device leaves the slot before finish() runs, so the stream already counts as
            // closed if finish() raises. The local owner then destroys the device at the end of
            // the block.
            std::unique_ptr<zoq_stream_detail::device> bytes = std::move(slot_.bytes);
            bytes->finish(close_all);
        }
        // False tells that the stream was closed before; closing twice is therefore allowed.
        return was_open;
    }
    bool close_all() const { return close(true); }
    bool get_active() const { return active(); }
    uint64 get_available() const {
        // Asking for the end can do real work: a filter reads its whole source, a pipe waits until
        // the child closes its output, and standard input may wait for a line.
        const uint64 last = active() ? end() : 0;
        // The cursor can stand past the end, for instance after the contents shrank, and the
        // subtraction would wrap then.
        return last > read_ ? last - read_ : 0;
    }

    // Sets both cursors directly, whether or not they are synchronized. If the first is refused,
    // the second is left untouched.
    bool seek(uint64 offset) const { return place(read_, offset) && place(write_, offset); }
    // The offset counts backwards from the end, so 0 means the end itself.
    bool seek_end(uint64 offset = 0) const { return rseek_end(offset) && wseek_end(offset); }
    bool seek_relative(int64 offset) const { return rseek_relative(offset) && wseek_relative(offset); }
    // The position of the read cursor, the same as get_rpos(); with separate cursors the write
    // position comes from get_wpos().
    int64 get_pos() const { return static_cast<int64>(read_); }
    bool rseek(uint64 offset) const { return move_read(offset); }
    // The activity test has to come first because end() uses the device without a check. The
    // comparison keeps end() - offset from wrapping: with 10 bytes, offset 3 gives position 7 and
    // offset 11 is refused. A refusal here returns false without setting the fail flag.
    bool rseek_end(uint64 offset = 0) const { return active() && offset <= end() && move_read(end() - offset); }
    // A move that leaves the number range arrives as UINT64_MAX, which place() refuses and marks
    // as failed.
    bool rseek_relative(int64 offset) const { return move_read(relative(read_, offset)); }
    int64 get_rpos() const { return static_cast<int64>(read_); }
    bool wseek(uint64 offset) const { return move_write(offset); }
    bool wseek_end(uint64 offset = 0) const { return active() && offset <= end() && move_write(end() - offset); }
    bool wseek_relative(int64 offset) const { return move_write(relative(write_, offset)); }
    int64 get_wpos() const { return static_cast<int64>(write_); }

    // Up to `size` bytes, or all that are left when it is 0.
    string read(uint size = 0) const {
        // With a size of 0 the request is whatever is available, so it cannot fall short merely
        // because little is left.
        const uint64 count = size ? size : get_available();
        // The buffer is bounded by what is available, so a huge request on a short stream does not
        // allocate the size asked for.
        std::string bytes(static_cast<size_t>(std::min<uint64>(count, get_available())), '\0');
        const size_t got = take(bytes.data(), bytes.size());
        // The device may deliver less than it announced, so the string is cut to the bytes that
        // really came.
        bytes.resize(got);
        // Asking for 10 bytes with 4 left returns the 4 and sets both the end and fail flags,
        // unless skip_eof is set. Reading the rest with size 0 sets only the end flag, as nothing
        // that was asked for is missing.
        if (got < count)
            reached_end();
        else if (!size && !skip_eof && get_available() == 0)
            eof_ = true; // the whole rest was read: the stream stands at its end
        return string(bytes);
    }
    // A line without its "\n" or "\r\n".
    string read_line() const {
        // A last line without a line end is still returned, but read_until has then met the end of
        // the data and flags it. A loop should look at the line before it stops on the flags.
        string line = read_until("\n", false);
        // Exactly one "\r" is dropped, so "a\r\r\n" gives "a\r".
        if (line.str().ends_with('\r')) line.str().pop_back();
        return line;
    }
    // The bytes before the next `text`, which is consumed; without it, the rest, or nothing
    // (and the cursor unmoved) when `require_full` is set.
    string read_until(const string& text, bool require_full) const {
        // Copies all that is left without moving the cursor. Each call costs time in proportion to
        // the rest of the stream, also for read_line().
        const std::string rest = peek_rest();
        // An empty search text counts as not found; std::string::find would report it at 0, and
        // the cursor would never advance.
        const size_t at = text.str().empty() ? std::string::npos : rest.find(text.str());
        if (at == std::string::npos) {
            if (require_full) {
                // Only the fail flag is set, not the end flag, because the data is still there to
                // be read in another way.
                failed_ = true;
                return string();
            }
            advance_read(rest.size());
            reached_end();
            return string(rest);
        }
        // The cursor passes the found text, while the result stops before it: in "ab\ncd" the "\n"
        // is at 2, so the cursor moves by 3 and "ab" is returned.
        advance_read(at + text.str().size());
        return string(rest.substr(0, at));
    }

    // Reads groups of seven bits, lowest first, where a set high bit means that another byte
    // follows. The bytes AC 02 give 0x2C = 44 plus 2 << 7 = 256, so 300.
    uint64 read_7bit_encoded() const {
        uint64 value = 0;
        // The shifts 0, 7, ... 63 allow ten bytes, enough for 64 bits; of the tenth byte only the
        // lowest bit still fits.
        for (unsigned shift = 0; shift < 64; shift += 7) {
            unsigned char byte = 0;
            if (take(reinterpret_cast<char*>(&byte), 1) != 1) {
                reached_end();
                // Data that ends inside a number gives 0, not the part gathered so far.
                return 0;
            }
            value |= static_cast<uint64>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        // Reached when the tenth byte still announces another: the data is no valid number,
        // whatever value was put together.
        failed_ = true;
        return value;
    }
    void read_7bit_encoded(uint64& integer) const { integer = read_7bit_encoded(); }
    void write_7bit_encoded(uint64 integer) const {
        // 64 bits in groups of 7 take at most 10 bytes.
        char bytes[10];
        size_t count = 0;
        // Tests at the end, so that 0 still writes one byte. 300 writes its low seven bits 0x2C
        // with the high bit added, AC, and then 02.
        do {
            bytes[count] = static_cast<char>(integer & 0x7F);
            integer >>= 7;
            // Looks at the number after the shift: the mark is set only if something is left for a
            // further byte.
            if (integer) bytes[count] = static_cast<char>(bytes[count] | 0x80);
            ++count;
        } while (integer);
        put(bytes, count);
    }

    // The bytes as they stand, with no length in front, unlike the typed string write on a binary
    // stream. The result can be below the size of the data, and the bad flag is set then.
    uint write(const string& data) const { return static_cast<uint>(put(data.str().data(), data.str().size())); }
    void flush() const {
        if (active()) slot_.bytes->flush();
    }
    // Any flag makes this false, also the end flag that a complete read of the rest sets.
    bool get_good() const { return active() && !failed_ && !bad_ && !eof_; }
    bool get_bad() const { return bad_; }
    // Includes the bad flag, so a failed write shows here too.
    bool get_fail() const { return failed_ || bad_; }
    bool get_eof() const { return eof_; }

// Makes four methods for a type: a named read, a named write, and the two shift operators of the
// scripts, which are overloads told apart by the type V. The operators return a handle to this
// stream so that they can be chained. A failed read still assigns the value that read_value gives,
// often 0 or an empty string, so the flags have to be checked.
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
        // A closed stream and a stream without a string of its own both give an empty result here,
        // while the setter raises for both.
        std::string* bytes = active() ? slot_.bytes->memory() : nullptr;
        return bytes ? string(*bytes) : string();
    }
    void str(const string& new_data) const {
        std::string* bytes = active() ? slot_.bytes->memory() : nullptr;
        if (!bytes) zoq_raise("the stream holds no memory of its own");
        *bytes = new_data.str();
        // Positions in the old contents mean nothing in the new ones, and flags raised by the old
        // contents are dropped as well.
        read_ = write_ = 0;
        clear_state();
    }

protected:
    // Templated on the class so that a derived stream, such as duplicating_reader, gets a handle
    // of its own type back from chained calls.
    template <class T>
    static zoq_handle<T> handle_to(const T* object) {
        // The methods are const although scripts change streams through them, and the handle needs
        // a pointer that is not const.
        T* self = const_cast<T*>(object);
        // An object already managed by handles shares its existing owner. A second, independent
        // owner for the same address would destroy the object twice.
        if (std::shared_ptr<zoq_managed_object> owner = object->zoq_self.lock())
            return zoq_handle<T>(zoq_owner<T>(std::move(owner), self));
        // A stream held by value: the handle refers to it without owning it.
        return zoq_handle<T>(zoq_owner<T>(std::shared_ptr<void>(), self));
    }
    // 0 for a closed stream, since end() may only be called with a device in the slot.
    uint64 stream_size() const { return active() ? end() : 0; }
    zoq_stream_detail::device* current_device() const { return slot_.bytes.get(); }
    void attach(std::unique_ptr<zoq_stream_detail::device> bytes, const string& encoding, int byteorder,
                uint64 write_position) const {
        // Both checks raise before anything is changed here, so a bad encoding or byte order
        // leaves the slot, the cursors and the flags as they were.
        zoq_stream_detail::check_encoding(encoding);
        big_endian_ = zoq_stream_detail::big_endian_order(byteorder);
        // Destroys the device held before, if there is one; for a filter_writer its destructor
        // still writes out what the coder holds.
        slot_.bytes = std::move(bytes);
        read_ = 0;
        // Not 0 only for files opened to append, whose write cursor starts at the end while the
        // read cursor starts at the beginning.
        write_ = write_position;
        clear_state();
    }

private:
    // This and the fields below are mutable because the whole interface is const.
    mutable zoq_stream_detail::device_slot slot_;
    // Offsets in bytes from the start of the device, counted by the stream itself; the device is
    // told the position with each call.
    mutable uint64 read_ = 0, write_ = 0;
    // eof_ means that the end was met, failed_ that an operation did not give what was asked, bad_
    // that a device took fewer bytes than it was given. A successful seek clears the first two,
    // and bad_ stays until clear_state().
    mutable bool big_endian_ = false, eof_ = false, failed_ = false, bad_ = false;

    bool active() const { return slot_.bytes != nullptr; }
    // Needs an open device. The size is asked as seen from the read cursor even when the write
    // cursor is to be moved, which matters for devices whose size_from() depends on the position.
    uint64 end() const { return slot_.bytes->size_from(read_); }
    void clear_state() const { eof_ = failed_ = bad_ = false; }
    // The one place where skip_eof is applied to reads that fall short.
    void reached_end() const {
        if (!skip_eof) eof_ = failed_ = true;
    }
    // UINT64_MAX, which no seek accepts, when the move leaves the range.
    static uint64 relative(uint64 from, int64 offset) {
        // Negates as an unsigned number, because -INT64_MIN does not fit into int64. From 10, an
        // offset of -3 gives the distance 3 and the position 7; -11 is more than 10 and gives
        // UINT64_MAX.
        const uint64 distance = offset < 0 ? 0 - static_cast<uint64>(offset) : static_cast<uint64>(offset);
        if (offset < 0) return distance > from ? UINT64_MAX : from - distance;
        // The sum would wrap to a small position that looks valid, so the room left is compared
        // first.
        return from > UINT64_MAX - distance ? UINT64_MAX : from + distance;
    }
    bool place(uint64& cursor, uint64 offset) const {
        // Standing exactly at the end is allowed, since that is where the next write goes. A
        // refused move leaves the cursor where it was.
        if (!active() || offset == UINT64_MAX || offset > end()) return failed_ = true, false;
        cursor = offset;
        // Leaves bad_ alone: a new position does not bring back bytes that a device refused.
        eof_ = failed_ = false;
        return true;
    }
    // With synchronized cursors the other one is checked and moved as well; otherwise it keeps its
    // place.
    bool move_read(uint64 offset) const { return place(read_, offset) && (!sync_rw_cursors || place(write_, offset)); }
    bool move_write(uint64 offset) const { return place(write_, offset) && (!sync_rw_cursors || place(read_, offset)); }
    // Needs an open device. Reads that consume bytes come through here, so the device learns
    // through consumed() how far the reader has really got, as opposed to how far data was fetched
    // ahead.
    void advance_read(uint64 count) const {
        read_ += count;
        slot_.bytes->consumed(read_);
        if (sync_rw_cursors) write_ = read_;
    }
    std::string peek_rest() const {
        std::string bytes(static_cast<size_t>(get_available()), '\0');
        // Reads without advancing, so the device is not told that anything was consumed.
        if (!bytes.empty()) bytes.resize(slot_.bytes->read_at(read_, bytes.data(), bytes.size()));
        return bytes;
    }
    size_t take(char* out, size_t size) const {
        // A closed stream is not an exception: the read gives nothing and the fail flag is set.
        if (!active()) return failed_ = true, 0;
        // A request for 0 bytes does not reach the device, so it cannot make one wait.
        const size_t got = size ? slot_.bytes->read_at(read_, out, size) : 0;
        advance_read(got);
        return got;
    }
    size_t put(const char* data, size_t size) const {
        if (!active()) return failed_ = true, 0;
        const size_t written = slot_.bytes->write_at(write_, data, size);
        // The cursor still moves by the part that was taken, so get_wpos() shows how far the write
        // came.
        if (written < size) bad_ = true;
        write_ += written;
        // After a write the read cursor stands behind the new bytes; the old read position is
        // given up.
        if (sync_rw_cursors) read_ = write_;
        if (autoflush) slot_.bytes->flush();
        return written;
    }
    zoq_handle<datastream> self_handle() const { return handle_to(this); }
    // The next word between blanks, for the reads of text streams.
    std::string read_word() const {
        std::string word;
        char c;
        // One byte at a time, so that nothing beyond the blank that ends the word is consumed.
        while (take(&c, 1) == 1) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                // Blanks before the word are skipped, line ends included.
                if (word.empty()) continue;
                // The blank after the word stays unread.
                read_ -= 1;
                // take() has already carried the write cursor along, so the step back must be made
                // for both. The blank is read again later, which works because the devices are
                // read by position. A counting reader does not count it twice, as
                // filter_reader::consumed ignores positions it has already passed.
                if (sync_rw_cursors) write_ = read_;
                break;
            }
            word += c;
        }
        // Only a missing word marks the end. A word cut off by the end of the data is a normal
        // result, and the read after it meets the end.
        if (word.empty()) reached_end();
        return word;
    }
    // Chooses among three forms at compile time and by `binary`: strings are a length and bytes or
    // a word, numbers are a word to parse or their bytes in memory. write_value is its mirror and
    // must change together with it.
    template <class V>
    V read_value() const {
        if constexpr (std::is_same_v<V, string>) {
            if (!binary) return string(read_word());
            const uint64 size = read_7bit_encoded();
            // Without a length there is nothing to read. The test also sees a failure left by an
            // earlier operation, so a string read on a failed stream gives an empty result.
            if (get_fail()) return string();
            // Checks a length that may be damaged before anything is allocated for it. If it says
            // 1000 with 20 bytes left, the result is empty and the cursor stays just behind the
            // length.
            if (size > get_available()) {
                reached_end();
                return string();
            }
            // An empty string must not reach read(), where a size of 0 means all that is left and
            // would swallow the rest of the stream.
            return size ? read(static_cast<uint>(size)) : string();
        } else if (!binary) {
            const std::string word = read_word();
            V value{};
            const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
            // The number has to fill the whole word: "12abc" sets the fail flag although 12 was
            // parsed and is returned. A value out of range, such as "300" for uint8, leaves the 0
            // and fails as well.
            if (word.empty() || parsed.ec != std::errc() || parsed.ptr != word.data() + word.size()) failed_ = true;
            return value;
        } else {
            unsigned char bytes[sizeof(V)] = {};
            // All bytes or none: with 3 bytes left, a 4-byte number gives 0 and sets the flags,
            // and the 3 bytes are consumed.
            if (take(reinterpret_cast<char*>(bytes), sizeof(V)) != sizeof(V)) {
                reached_end();
                return V{};
            }
            // The number 1 as a big-endian uint arrives as 00 00 00 01, and reversed it is what a
            // little-endian host keeps in memory.
            if (big_endian_) std::reverse(bytes, bytes + sizeof(V));
            V value;
            // Copied instead of read through a cast pointer, which would break the aliasing rules
            // and could be misaligned.
            std::memcpy(&value, bytes, sizeof(V));
            return value;
        }
    }
    template <class V>
    void write_value(const V& value) const {
        if constexpr (std::is_same_v<V, string>) {
            // The length counts bytes, not characters. Text streams leave it out, so there a
            // string that holds blanks comes back as several words.
            if (binary) write_7bit_encoded(value.str().size());
            write(value);
        } else if (!binary) {
            char text[64];
            // Gives the shortest text that reads back as the same number; 64 characters leave
            // ample room for any of the types listed above. No blank is added, so writing 1 and
            // then 2 makes "12", and the caller has to write a separator.
            const auto written = std::to_chars(text, text + sizeof(text), value);
            put(text, static_cast<size_t>(written.ptr - text));
        } else {
            unsigned char bytes[sizeof(V)];
            std::memcpy(bytes, &value, sizeof(V));
            // Turns only the copy around; the caller's value is untouched.
            if (big_endian_) std::reverse(bytes, bytes + sizeof(V));
            put(reinterpret_cast<const char*>(bytes), sizeof(V));
        }
    }
};

// A stream over a file; `mode` is "r", "w" or "a", with "b" and "+" as the C library takes them.
class file : public datastream {
public:
    explicit file(zoq_engine_tag) : datastream(zoq_engine_tag{}) {}
    // A stream that is closed until open() is called.
    file() : datastream(zoq_engine_tag{}) {}
    file(const string& path, const string& mode, const string& encoding = "", int byteorder = 1)
        : datastream(zoq_engine_tag{}) {
        open(path, mode, encoding, byteorder);
    }
    bool open(const string& path, const string& mode, const string& encoding = "", int byteorder = 1) const {
        // Comes before the checks, so the old file is closed even when the new mode is then
        // refused.
        close();
        const std::string& m = mode.str();
        // One of r, w and a has to come first and may not appear again: "r+b" and "ab" pass, "rw"
        // and "+r" are refused.
        const bool valid = !m.empty() && std::strchr("rwa", m[0]) &&
                           m.find_first_not_of("rwab+t") == std::string::npos &&
                           m.find_first_of("rwa", 1) == std::string::npos;
        if (!valid) zoq_raise("invalid file mode \"" + m + "\"");
        // The path goes on as a C string, which would end at the null character, and another file
        // than the one named would be opened.
        if (path.str().find('\0') != std::string::npos) zoq_raise("a path or name holds a null character");
        // Files are opened in binary mode even if the mode does not ask for it. Otherwise Windows
        // would translate line ends, and byte positions would no longer match the file.
        const std::string c_mode = m.find('b') == std::string::npos ? m + "b" : m;
        FILE* opened = zoq_runtime_open_file(path.str().c_str(), c_mode.c_str());
        // A file that cannot be opened is an ordinary result and leaves the stream closed; only
        // bad arguments raise.
        if (!opened) return false;
        // From here on the device owns the handle, so the file is closed even if attach() raises
        // over the encoding or byte order.
        auto bytes = std::make_unique<zoq_stream_detail::file_device>(opened, m[0] == 'a');
        // Has to be asked before the device is moved away in the next call.
        const uint64 start = m[0] == 'a' ? bytes->size() : 0;
        attach(std::move(bytes), encoding, byteorder, start);
        return true;
    }
    // Found anew on each call, so it follows what has been written; 0 when the file is closed.
    uint64 get_size() const { return stream_size(); }
};

// A datastream over memory under a type of its own. Its constructor with the default arguments
// opens it, while the engine's tagged one leaves it closed.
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
    // These return 0 for success and give their output through `out`, whose data the caller
    // releases with zoq_runtime_free. The wrappers in this header read the reason for a failure
    // from zoq_runtime_last_error.
    int zoq_runtime_compress(const char* data, size_t size, int method, int level, zoq_bind_text_result* out);
    int zoq_runtime_decompress(const char* data, size_t size, int method, zoq_bind_text_result* out);
    // One function for both directions: `encrypt` other than 0 encrypts, 0 decrypts.
    int zoq_runtime_asset_crypt(const char* data, size_t size, const char* key, size_t key_size, int encrypt,
                                zoq_bind_text_result* out);
    const char* zoq_runtime_last_error(void);
    int zoq_get_directory_local_appdata(size_t count, void* const* args, void* result);
}
// clang-format on

enum compression_method : int32 {
    // The numbers go to the runtime unchanged, and compression_method_code accepts just these two,
    // so a new method has to be added there as well.
    COMPRESSION_METHOD_ZLIB = 0,
    COMPRESSION_METHOD_GZIP = 1,
};

namespace spec {
inline constexpr const char* NEWLINE_CR = "\r";
inline constexpr const char* NEWLINE_CRLF = "\r\n";
inline constexpr const char* NEWLINE_LF = "\n";
#ifdef _WIN32
// The ending that the line converting filters write when none is given: two characters on Windows,
// one elsewhere.
inline constexpr const char* NEWLINE_DEFAULT = NEWLINE_CRLF;
#else
inline constexpr const char* NEWLINE_DEFAULT = NEWLINE_LF;
#endif
} // namespace spec

namespace zoq_stream_detail {

// What a filter does to the bytes that pass it, given in pieces; `finish` gives the rest.
class coder {
public:
    virtual ~coder() = default;
    // The pieces can be cut anywhere, even inside a symbol group or between "\r" and "\n", so a
    // coder has to keep whatever it needs from one call to the next in its members. The output may
    // be shorter or longer than the input, or empty.
    virtual std::string step(std::string_view bytes) = 0;
    // Called once, after the last piece; the default suits coders that hold nothing back.
    virtual std::string finish() { return {}; }
    // A reader passes the bytes that its reader consumes, not those it takes from its source, to
    // a coder that counts them.
    virtual bool counts_delivery() const { return false; }
};

// Changes nothing. The duplicating streams use it, since there the work lies in the list of copies
// or targets.
class copy_coder final : public coder {
public:
    std::string step(std::string_view bytes) override { return std::string(bytes); }
};

// Bytes as symbols of `bits` bits (4 for hex, 5 for base32, 6 for base64), the last symbol filled
// with zero bits, and with `padding` "=" up to a whole group of symbols.
class radix_encoder final : public coder {
public:
    // `group` is the number of symbols that padding fills up: 2 for hex, 8 for base32, 4 for
    // base64.
    radix_encoder(const char* alphabet, int bits, size_t group, bool padding)
        : alphabet_(alphabet), bits_(bits), group_(group), padding_(padding) {}
    std::string step(std::string_view bytes) override {
        std::string out;
        for (unsigned char byte : bytes) {
            // Bits are collected at the low end. At most 5 are left over from before, so with the
            // new byte 13 matter, and the mask drops the ones already used.
            pending_ = (pending_ << 8 | byte) & 0xFFFF;
            pending_bits_ += 8;
            // In base64 the byte 4D, binary 01001101, gives the symbol 010011 = 19, "T", and
            // leaves the two bits 01 pending for the next byte or for finish().
            while (pending_bits_ >= bits_) {
                pending_bits_ -= bits_;
                out += alphabet_[(pending_ >> pending_bits_) & ((1u << bits_) - 1)];
            }
        }
        // Counted over all pieces, because the padding depends on the length of the whole text.
        written_ += out.size();
        return out;
    }
    std::string finish() override {
        std::string out;
        // The remaining bits move to the top of the last symbol. Continuing the example, 01
        // becomes 010000 = 16, "Q"; two symbols were written then, and the loop below adds two
        // "=", which makes "TQ==".
        if (pending_bits_) out += alphabet_[(pending_ << (bits_ - pending_bits_)) & ((1u << bits_) - 1)];
        pending_bits_ = 0;
        // Must include the last symbol before the padding is worked out.
        written_ += out.size();
        while (padding_ && written_ % group_) out += '=', ++written_;
        return out;
    }

private:
    const char* alphabet_;
    int bits_;
    size_t group_;
    bool padding_;
    uint32_t pending_ = 0;
    int pending_bits_ = 0;
    size_t written_ = 0;
};

// The reverse of radix_encoder; blanks and "=" are skipped, letters match in either case unless
// the alphabet holds both.
class radix_decoder final : public coder {
public:
    // `name` serves only the error message; the pointer is kept, not the text, so it has to stay
    // valid, as a literal does.
    radix_decoder(const char* alphabet, int bits, const char* name) : bits_(bits), name_(name) {
        // -1 marks characters outside the alphabet, as 0 is the value of a real symbol.
        values_.fill(-1);
        // Base64 uses both cases with different values, so it is read exactly. Hex and base32 have
        // letters of one case only, and the other case can be accepted for them.
        const bool mixed = std::strpbrk(alphabet, "abcdefghijklmnopqrstuvwxyz") &&
                           std::strpbrk(alphabet, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (int i = 0; alphabet[i]; ++i) {
            const unsigned char c = static_cast<unsigned char>(alphabet[i]);
            values_[c] = static_cast<signed char>(i);
            // Enters the letter in its other case too. A digit is its own lower case, so for
            // digits this writes the same entry again.
            if (!mixed) values_[std::islower(c) ? std::toupper(c) : std::tolower(c)] = static_cast<signed char>(i);
        }
    }
    std::string step(std::string_view symbols) override {
        std::string out;
        for (unsigned char c : symbols) {
            // "=" is skipped wherever it stands, so padding is neither needed nor counted, and
            // encoded text may be broken into lines.
            if (std::isspace(c) || c == '=') continue;
            if (values_[c] < 0) zoq_raise(std::string("the ") + name_ + " data is invalid");
            // At most 7 bits are pending and a symbol adds up to 6, so 16 bits are enough.
            pending_ = (pending_ << bits_ | static_cast<uint32_t>(values_[c])) & 0xFFFF;
            pending_bits_ += bits_;
            if (pending_bits_ >= 8) {
                pending_bits_ -= 8;
                // The cast keeps the lowest eight bits; above them there may still be bits of
                // bytes already given out. "TQ" brings 12 bits, gives the byte 4D and leaves four
                // bits, which are dropped because this class has no finish() of its own.
                out += static_cast<char>(pending_ >> pending_bits_);
            }
        }
        return out;
    }

private:
    std::array<signed char, 256> values_;
    int bits_;
    const char* name_;
    uint32_t pending_ = 0;
    int pending_bits_ = 0;
};

inline constexpr const char* hex_digits = "0123456789abcdef";
inline constexpr const char* base32_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
// Looks only at bit 1, which replaces "+/" with "-_"; the padding bit is up to the callers.
inline const char* base64_digits(int options) {
    return options & 1 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                       : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Every line end ("\r\n", "\r" or "\n") becomes `ending`.
class line_coder final : public coder {
public:
    explicit line_coder(std::string ending) : ending_(std::move(ending)) {}
    std::string step(std::string_view bytes) override {
        std::string out;
        for (char c : bytes) {
            // The "\r" has already produced the ending, so a "\n" directly after it is swallowed.
            // The flag is a member because the two can arrive in different pieces.
            if (after_cr_ && c == '\n') {
                after_cr_ = false;
                continue;
            }
            // Set again for each character, so "\r\r" gives two endings, and in "\n\r" both count.
            // With the ending "\n", "a\r\nb\rc" becomes "a\nb\nc".
            after_cr_ = c == '\r';
            if (c == '\r' || c == '\n')
                out += ending_;
            else
                out += c;
        }
        return out;
    }

private:
    std::string ending_;
    bool after_cr_ = false;
};

// Counts the characters and lines that pass, and the position in the current line.
class counting_coder final : public coder {
public:
    // Characters here are bytes, so a letter that takes two bytes in UTF-8 counts as two. The line
    // end itself counts in `chars`, and `position` starts again at 0 behind it.
    int64 chars = 0, lines = 0, current_line = 1, position = 0;
    std::string step(std::string_view bytes) override {
        for (char c : bytes) {
            ++chars;
            if (c == '\n')
                ++lines, ++current_line, position = 0;
            else
                ++position;
        }
        return std::string(bytes);
    }
    // Makes filter_reader hand bytes over only as they are consumed. Otherwise the counters would
    // run ahead by up to a whole fetched block.
    bool counts_delivery() const override { return true; }
    // Lines are numbered from 1, so the current line is the one counter that does not go back to
    // 0.
    void reset() { chars = lines = position = 0, current_line = 1; }
};

// Takes all bytes, and gives them transformed at the end: compression and encryption.
class whole_coder final : public coder {
public:
    // The function gets the complete input and returns 0 on success. It runs in finish(), long
    // after the stream was opened, so it has to own copies of what it uses.
    explicit whole_coder(std::function<int(const std::string&, zoq_bind_text_result*)> transform)
        : transform_(std::move(transform)) {}
    // Gives nothing back until the end: a reader over this coder has to draw its whole source
    // before the first byte comes out, and a writer passes nothing on before it is closed.
    std::string step(std::string_view bytes) override { return held_.append(bytes), std::string(); }
    std::string finish() override {
        zoq_bind_text_result result{};
        // Where damaged data or a wrong key shows up; for a filter writer this is the call to
        // close().
        if (transform_(held_, &result) != 0) zoq_raise(zoq_runtime_last_error());
        // The bytes are copied before the runtime's block is released. The empty literal stands in
        // for a null pointer, from which a std::string must not be built.
        std::string out(result.data ? result.data : "", result.size);
        zoq_runtime_free(result.data);
        held_.clear();
        return out;
    }

private:
    std::function<int(const std::string&, zoq_bind_text_result*)> transform_;
    std::string held_;
};

// Raises for an unknown method and otherwise returns it unchanged; the callers below use it for
// the check alone.
inline int compression_method_code(int method) {
    if (method != 0 && method != 1) zoq_raise("unknown compression method " + std::to_string(method));
    return method;
}

inline std::unique_ptr<coder> compressor(int method, int level) {
    compression_method_code(method);
    // Checked when the filter is opened, so a bad level shows there and not only when the data is
    // finished.
    if (level < 0 || level > 9) zoq_raise("the compression level must be 0 to 9");
    // Captures by value, because the function runs after the parameters are gone.
    return std::make_unique<whole_coder>([=](const std::string& bytes, zoq_bind_text_result* out) {
        return zoq_runtime_compress(bytes.data(), bytes.size(), method, level, out);
    });
}
inline std::unique_ptr<coder> decompressor(int method) {
    compression_method_code(method);
    return std::make_unique<whole_coder>([=](const std::string& bytes, zoq_bind_text_result* out) {
        return zoq_runtime_decompress(bytes.data(), bytes.size(), method, out);
    });
}
inline std::unique_ptr<coder> crypter(const string& key, bool encrypt) {
    // Raised when the filter is opened, before any data passes.
    if (key.str().empty()) zoq_raise("the asset key is empty");
    return std::make_unique<whole_coder>(
        [key = key.str(), encrypt](const std::string& bytes, zoq_bind_text_result* out) {
            // The lambda holds its own copy of the key, so the caller's string may change or go
            // away while the filter is open.
            return zoq_runtime_asset_crypt(bytes.data(), bytes.size(), key.data(), key.size(), encrypt, out);
        });
}

// A filter reading from a stream: the source's bytes pass the coder, and then go to `copies`.
// What was read stays, so that positions can be read again.
class filter_reader final : public device {
public:
    // Filled by duplicating_reader::add. Each entry gets the bytes as they leave the coder.
    std::vector<zoq_handle<datastream>> copies;
    filter_reader(zoq_handle<datastream> source, std::unique_ptr<coder> transform)
        : source_(std::move(source)), coder_(std::move(transform)) {}
    size_t read_at(uint64_t position, char* out, size_t size) override {
        // The end of the request is capped at the largest number, so that the sum cannot wrap and
        // ask for too little.
        fill(position > UINT64_MAX - size ? UINT64_MAX : position + size);
        if (position >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    // Takes nothing, so writing to a reader sets the bad flag of the stream.
    size_t write_at(uint64_t, const char*, size_t) override { return 0; }
    uint64_t size() override {
        // The length after the coder is known only when the source is exhausted. Asking for it,
        // also through get_available() or a seek, therefore reads everything into memory.
        fill(UINT64_MAX);
        return bytes_.size();
    }
    // A reader has nothing to write out, so closing it matters only for the stream under it, and
    // only if that was asked for.
    void finish(bool close_all) override {
        if (close_all) source_->close(true);
    }
    void consumed(uint64_t position) override {
        // Each byte is counted once: after reading up to 10, going back to 4 and reading to 10
        // again, the position is not above delivered_ and nothing happens.
        if (!coder_->counts_delivery() || position <= delivered_ || position > bytes_.size()) return;
        // Called for its counters alone; the returned text is not needed, since bytes_ already
        // holds the same bytes.
        coder_->step(std::string_view(bytes_).substr(delivered_, position - delivered_));
        delivered_ = position;
    }
    coder& transform() { return *coder_; }

private:
    zoq_handle<datastream> source_;
    std::unique_ptr<coder> coder_;
    // All coder output so far, from position 0. It grows with the stream and is what makes seeking
    // back possible.
    std::string bytes_;
    // How far the reader has consumed, which can be well behind the size of bytes_.
    uint64_t delivered_ = 0;
    bool ended_ = false;

    void fill(uint64_t wanted) {
        // One round may add nothing, as when a coder holds its input back, so the loop goes on
        // until enough is there or the source has ended.
        while (!ended_ && bytes_.size() < wanted) {
            // Fetches in blocks of up to 64 KB, so the cursor of the source runs ahead of this
            // reader. A closed source counts as one that has ended.
            const std::string chunk = source_->get_active() ? source_->read(65536).str() : std::string();
            // An empty block is the end and calls for finish(), other blocks go through step(). A
            // counting coder gets neither here; consumed() feeds it later.
            const std::string out = coder_->counts_delivery() ? chunk
                                    : chunk.empty()           ? coder_->finish()
                                                              : coder_->step(chunk);
            // Set after finish() has been used, so that it runs once and no further read reaches
            // the source.
            ended_ = chunk.empty();
            bytes_ += out;
            // The copies get the bytes when they are fetched, not when they are read from this
            // stream, so they can be ahead of the reader.
            for (const zoq_handle<datastream>& copy : copies) copy->write(string(out));
        }
    }
};

// A filter writing to streams: what it is written passes the coder and goes to every target.
class filter_writer final : public device {
public:
    // Empty for a duplicating_writer opened without a stream; bytes written meanwhile are counted
    // and go nowhere.
    std::vector<zoq_handle<datastream>> targets;
    explicit filter_writer(std::unique_ptr<coder> transform) : coder_(std::move(transform)) {}
    ~filter_writer() override {
        // An exception that leaves a destructor ends the program, hence the catch below. Only an
        // explicit close() lets the caller learn of a failure in the last bytes.
        try {
            finish(false);
        } catch (...) {
            // A stream dropped without close() cannot report what its last bytes fail.
        }
    }
    size_t read_at(uint64_t, char*, size_t) override { return 0; }
    // The position is ignored, as bytes already passed on cannot be changed; data goes out in the
    // order of the calls.
    size_t write_at(uint64_t, const char* data, size_t size) override {
        pass(coder_->step(std::string_view(data, size)));
        // Counts what came in, not what the coder made of it: 3 bytes written to a hex encoder
        // count as 3 although 6 characters go to the target. The stream's cursor and size()
        // therefore agree.
        written_ += size;
        return size;
    }
    uint64_t size() override { return written_; }
    void flush() override {
        // Hands the flush on. What the coder holds back is not affected; that waits for finish().
        for (const zoq_handle<datastream>& target : targets) target->flush();
    }
    void finish(bool close_all) override {
        // close() and the destructor both come here, and the end of the coder's data may be
        // written only once.
        if (finished_) return;
        // Set before the work, so that if the coder raises during close(), the destructor does not
        // run it a second time.
        finished_ = true;
        // Must come before the targets are flushed or closed, or the last bytes would find them
        // without a device.
        pass(coder_->finish());
        flush();
        if (close_all)
            for (const zoq_handle<datastream>& target : targets) target->close(true);
    }
    coder& transform() { return *coder_; }

private:
    std::unique_ptr<coder> coder_;
    uint64_t written_ = 0;
    bool finished_ = false;

    void pass(const std::string& bytes) {
        // Coders often return nothing, for example while they collect input, and the targets are
        // spared the empty writes.
        if (bytes.empty()) return;
        for (const zoq_handle<datastream>& target : targets) target->write(string(bytes));
    }
};

// Random bytes without end.
class random_device final : public device {
public:
    // The position plays no part, so reading the same place twice gives different bytes.
    size_t read_at(uint64_t, char* out, size_t size) override {
        if (size && zoq_runtime_random_bytes(out, size) != 0) zoq_raise("the system's random source failed");
        return size;
    }
    size_t write_at(uint64_t, const char*, size_t) override { return 0; }
    uint64_t size() override { return 0; }
    // Lets the reader always see 4096 bytes ahead. read() without a size gives 4096 bytes, and a
    // single request for 5000 gives 4096 and sets the end flag. Without such a window each read
    // would find nothing available.
    uint64_t size_from(uint64_t position) override { return position + 4096; }
};

// Takes every byte and keeps none.
class discarding_device final : public device {
public:
    size_t read_at(uint64_t, char*, size_t) override { return 0; }
    // Reports full success and keeps the count, so the write cursor and size() move as on a stream
    // that stores its data.
    size_t write_at(uint64_t, const char*, size_t size) override { return written_ += size, size; }
    uint64_t size() override { return written_; }

private:
    uint64_t written_ = 0;
};

// A block of memory that the program owns, given by its address and size.
class memory_view_device final : public device {
public:
    // Keeps only the address. The block is neither copied nor freed, so it has to stay allocated
    // as long as the stream is open.
    memory_view_device(char* bytes, uint64_t size, bool writable) : bytes_(bytes), size_(size), writable_(writable) {}
    size_t read_at(uint64_t position, char* out, size_t size) override {
        if (position >= size_) return 0;
        const size_t count = std::min<uint64_t>(size, size_ - position);
        std::memcpy(out, bytes_ + position, count);
        return count;
    }
    size_t write_at(uint64_t position, const char* data, size_t size) override {
        // A block has a fixed size. With 8 bytes, writing 4 at position 6 stores 2 and returns 2,
        // which makes the stream bad; at position 8 or in a block opened for reading nothing is
        // stored.
        if (!writable_ || position >= size_) return 0;
        const size_t count = std::min<uint64_t>(size, size_ - position);
        std::memcpy(bytes_ + position, data, count);
        return count;
    }
    uint64_t size() override { return size_; }

private:
    char* bytes_;
    uint64_t size_;
    bool writable_;
};

} // namespace zoq_stream_detail

// Base64 of RFC 4648; options: STRING_BASE64_URL (1) the URL alphabet, STRING_BASE64_PADLESS (2)
// no "=" padding. Decoding takes text with or without padding.
inline string string_base64_encode(const string& binary, int options = 0) {
    zoq_stream_detail::radix_encoder coder(zoq_stream_detail::base64_digits(options), 6, 4, !(options & 2));
    // step() gives the whole symbols and finish() the last one with its padding. The byte 4D
    // becomes "TQ==", or "TQ" with option 2.
    return string(coder.step(binary.str()) + coder.finish());
}
inline string string_base64_decode(const string& encoded, int options = 2) {
    zoq_stream_detail::radix_decoder coder(zoq_stream_detail::base64_digits(options), 6, "base64");
    // No finish() is needed, because bits that do not make up a byte are dropped. A character
    // outside the alphabet raises.
    return string(coder.step(encoded.str()));
}

namespace zoq_stream_detail {

// The text encodings of string_recode, by their names without case, "-" and "_".
enum class text_encoding { utf8, utf16le, utf16be, utf32le, utf32be, latin1, ascii, windows1252 };

inline text_encoding encoding_named(const string& name) {
    // "ISO-8859-1", "iso_8859_1" and "iso88591" all become the same key. The original name is kept
    // for the error message.
    std::string key;
    for (char c : name.str())
        if (c != '-' && c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // UTF-16 and UTF-32 without a byte order in the name mean little-endian. A byte order mark is
    // not looked at, so it passes as an ordinary character.
    static const std::pair<const char*, text_encoding> names[] = {{"utf8", text_encoding::utf8},
                                                                  {"utf16", text_encoding::utf16le},
                                                                  {"utf16le", text_encoding::utf16le},
                                                                  {"utf16be", text_encoding::utf16be},
                                                                  {"utf32", text_encoding::utf32le},
                                                                  {"utf32le", text_encoding::utf32le},
                                                                  {"utf32be", text_encoding::utf32be},
                                                                  {"latin1", text_encoding::latin1},
                                                                  {"iso88591", text_encoding::latin1},
                                                                  {"ascii", text_encoding::ascii},
                                                                  {"usascii", text_encoding::ascii},
                                                                  {"cp1252", text_encoding::windows1252},
                                                                  {"windows1252", text_encoding::windows1252}};
    for (const auto& [known, encoding] : names)
        if (key == known) return encoding;
    zoq_raise("the text encoding \"" + name.str() + "\" is not available in this runtime");
}

// The code points of 0x80 to 0x9F in windows-1252; 0 where it has none.
inline constexpr uint16_t windows1252_high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Above 0x10FFFF, the last code point, so it cannot be confused with a decoded character.
inline constexpr uint32_t invalid_code = 0xFFFFFFFFu;

// The next code point at `at`, which moves past it; invalid_code for a malformed sequence.
inline uint32_t decode_next(const std::string& text, size_t& at, text_encoding encoding) {
    // Goes through unsigned char, since a negative char would otherwise be extended to a number
    // with all upper bits set. The caller makes sure that `at` is inside the text.
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
    switch (encoding) {
    case text_encoding::utf8: {
        const uint32_t lead = byte(at++);
        // The number of bytes that follow the lead byte, read from its top bits; -1 for a byte
        // that cannot start a character.
        const int length = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (length < 0) return invalid_code;
        // Keeps the payload bits of the lead byte. For E2 82 AC the length is 2, the mask 0x0F
        // leaves 2, and the next two bytes add 0x02 and 0x2C, which gives 0x20AC.
        uint32_t code = length ? lead & (0x3Fu >> length) : lead;
        for (int i = 0; i < length; ++i, ++at) {
            // A byte that does not continue the sequence is not consumed, so it is decoded on its
            // own next: E2 41 is one error followed by "A".
            if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return invalid_code;
            code = code << 6 | (byte(at) & 0x3F);
        }
        // The smallest code that needs 0, 1, 2 or 3 further bytes. Anything below was written
        // longer than necessary, like C0 80 for 0, and counts as malformed.
        static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The range D800 to DFFF belongs to UTF-16 pairs and holds no characters.
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return invalid_code;
        return code;
    }
    case text_encoding::utf16le:
    case text_encoding::utf16be: {
        const bool big = encoding == text_encoding::utf16be;
        const auto unit = [&](size_t i) { return big ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i); };
        // A single byte left at the end makes one error, and moving to the end of the text stops
        // the caller's loop.
        if (at + 2 > text.size()) return at = text.size(), invalid_code;
        const uint32_t first = unit(at);
        at += 2;
        // Units outside the surrogate range are the code point themselves.
        if (first < 0xD800 || first >= 0xE000) return first;
        // A second half without a first, or a first half at the end of the text, is malformed.
        if (first >= 0xDC00 || at + 2 > text.size()) return invalid_code;
        const uint32_t second = unit(at);
        // Leaves the second unit unread, so that a valid character behind a lone first half is not
        // lost.
        if (second < 0xDC00 || second >= 0xE000) return invalid_code;
        at += 2;
        // Each half carries ten bits. D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, and with
        // 0x10000 added 0x1F600.
        return 0x10000 + ((first - 0xD800) << 10 | (second - 0xDC00));
    }
    case text_encoding::utf32le:
    case text_encoding::utf32be: {
        // One to three bytes left over count as a single error.
        if (at + 4 > text.size()) return at = text.size(), invalid_code;
        uint32_t code = 0;
        // The first byte is the highest in the big-endian form and the lowest in the little-endian
        // one.
        for (int i = 0; i < 4; ++i) code |= byte(at + i) << (encoding == text_encoding::utf32be ? 24 - 8 * i : 8 * i);
        at += 4;
        return code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) ? invalid_code : code;
    }
    case text_encoding::latin1:
        // The 256 values of this encoding are the first 256 code points.
        return byte(at++);
    case text_encoding::ascii:
        // Moves on in both cases, as the caller's loop depends on progress.
        return byte(at) < 0x80 ? byte(at++) : (++at, invalid_code);
    case text_encoding::windows1252: {
        const uint32_t code = byte(at++);
        if (code < 0x80 || code >= 0xA0) return code;
        // Byte 0x80 gives 0x20AC, while byte 0x81 has a 0 in the table and is invalid.
        return windows1252_high[code - 0x80] ? windows1252_high[code - 0x80] : invalid_code;
    }
    }
    return invalid_code;
}

// Appends a code point; false when the encoding cannot hold it.
inline bool encode(std::string& out, uint32_t code, text_encoding encoding) {
    // Writes the low `bytes` bytes of a value: 0x20AC in two bytes is 20 AC when `big`, and AC 20
    // otherwise.
    const auto put = [&](uint32_t value, int bytes, bool big) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (big ? 8 * (bytes - 1 - i) : 8 * i));
    };
    switch (encoding) {
    case text_encoding::utf8:
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            // The marks of a lead byte, indexed by the number of bytes that follow it. Index 0 is
            // not used, since that case is handled above.
            static constexpr unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
            const int length = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
            // The shift binds before the "|". For 0x20AC the length is 2, so the lead byte is E0 |
            // 2 = E2, and the loop adds 82 and AC with six bits each.
            out += static_cast<char>(lead[length] | code >> (6 * length));
            for (int i = length - 1; i >= 0; --i) out += static_cast<char>(0x80 | (code >> (6 * i) & 0x3F));
        }
        return true;
    case text_encoding::utf16le:
    case text_encoding::utf16be:
        // Codes from 0x10000 take two units. 0x1F600 less 0x10000 is 0xF600: its upper bits 0x3D
        // make D83D here, and the lower ten, 0x200, make DE00, which the common line below writes.
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10), 2, encoding == text_encoding::utf16be);
            code = 0xDC00 + ((code - 0x10000) & 0x3FF);
        }
        put(code, 2, encoding == text_encoding::utf16be);
        return true;
    case text_encoding::utf32le:
    case text_encoding::utf32be:
        put(code, 4, encoding == text_encoding::utf32be);
        return true;
    case text_encoding::latin1:
    case text_encoding::ascii:
        // Returns before anything is appended, so the caller can write a replacement in the same
        // place.
        if (code >= (encoding == text_encoding::ascii ? 0x80u : 0x100u)) return false;
        out += static_cast<char>(code);
        return true;
    case text_encoding::windows1252:
        // Outside 0x80 to 0x9F the bytes equal the code points.
        if (code < 0x80 || (code >= 0xA0 && code < 0x100)) return out += static_cast<char>(code), true;
        // Looks the code up backwards in the table. The zeros that mark gaps cannot match, because
        // codes below 0x80 have already returned.
        for (int i = 0; i < 32; ++i)
            if (windows1252_high[i] == code) return out += static_cast<char>(0x80 + i), true;
        return false;
    }
    return false;
}

} // namespace zoq_stream_detail

// Text from one encoding into another. What the input encoding cannot read, or the output
// encoding cannot hold, becomes U+FFFD (or "?" where that cannot be written) and is counted.
inline string string_recode(const string& text, const string& in_encoding, const string& out_encoding,
                            int& error_count) {
    using namespace zoq_stream_detail;
    const text_encoding from = encoding_named(in_encoding), to = encoding_named(out_encoding);
    const std::string& bytes = text.str();
    std::string out;
    // Set before the loop, so the count covers this call alone whatever the caller passed in.
    error_count = 0;
    // Has no step of its own: decode_next moves `at` by at least one byte on each path, and the
    // loop ends for that reason.
    for (size_t at = 0; at < bytes.size();) {
        const uint32_t code = decode_next(bytes, at, from);
        // When encode() refuses a code it has appended nothing, so the output holds no half
        // character at this point.
        if (code != invalid_code && encode(out, code, to)) continue;
        ++error_count;
        // U+FFFD does not fit into the one-byte encodings, where "?" is written. 0x20AC recoded to
        // latin1 gives "?" and one error.
        if (!encode(out, 0xFFFD, to)) encode(out, '?', to);
    }
    return string(std::move(out));
}
// For callers who do not want the count; the replacements are the same.
inline string string_recode(const string& text, const string& in_encoding, const string& out_encoding) {
    int errors = 0;
    return string_recode(text, in_encoding, out_encoding, errors);
}

// Raw memory blocks for memory_reader and memory_writer: addresses as integers, 0 for none.
inline uint64 memory_allocate(uint64 size) {
    // A request for 0 bytes takes one, because malloc(0) may return null and 0 is the sign of
    // failure here. A size beyond what the platform can address is refused before it would be cut
    // off.
    return size > SIZE_MAX ? 0 : static_cast<uint64>(reinterpret_cast<uintptr_t>(std::malloc(size ? size : 1)));
}
inline uint64 memory_allocate_units(uint64 unit_size, uint64 unit_count) {
    // Divides instead of multiplying, so the test itself cannot overflow; the check of unit_size
    // avoids a division by zero.
    if (unit_size && unit_count > SIZE_MAX / unit_size) return 0;
    // calloc clears the block, which memory_allocate does not do.
    return static_cast<uint64>(
        reinterpret_cast<uintptr_t>(std::calloc(unit_count ? unit_count : 1, unit_size ? unit_size : 1)));
}
// Address 0 allocates a new block, as realloc does with null. On success the old address may no
// longer be used; a result of 0 means that the old block is still valid and still has to be freed.
inline uint64 memory_reallocate(uint64 ptr, uint64 size) {
    if (size > SIZE_MAX) return 0;
    return static_cast<uint64>(reinterpret_cast<uintptr_t>(
        std::realloc(reinterpret_cast<void*>(static_cast<uintptr_t>(ptr)), size ? size : 1)));
}
// Takes an address from the functions above, once; 0 is allowed and does nothing. Streams over the
// block have to be finished with it first.
inline void memory_free(uint64 ptr) { std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(ptr))); }
inline string string_create_from_pointer(uint64 ptr, uint64 length) {
    // Address 0 stands for no block, which is fine only if nothing is to be read from it.
    if (!ptr) {
        if (length) zoq_raise("Null pointer access");
        return string();
    }
    return string(reinterpret_cast<const char*>(static_cast<uintptr_t>(ptr)), static_cast<size_t>(length));
}

// The streams that filter another: a reader takes the bytes of `stream` through its coder, a
// writer passes what it is written through its coder to `stream`. Closing a writer writes what
// its coder still holds (the padding of an encoding, the compressed data); close_all() closes
// the stream under the filter too.
class zoq_filter_stream : public datastream {
protected:
    // Begins closed; the derived classes attach a device through connect().
    zoq_filter_stream() : datastream(zoq_engine_tag{}) {}
    template <class Device>
    Device* filter() const {
        // Gives null for a closed stream as well as for a device of another type, so both end in
        // the exception below.
        auto* found = dynamic_cast<Device*>(current_device());
        if (!found) zoq_raise("the stream is not open");
        return found;
    }
    bool connect(const zoq_handle<datastream>& stream, bool reader, std::unique_ptr<zoq_stream_detail::coder> coder,
                 const string& encoding, int byteorder) const {
        // Finishes the previous filter first, so its last bytes still reach their stream. The
        // coder is built before this method is entered, so parameters that it refuses raise while
        // the old filter is still open.
        close();
        // Without a stream there is nothing to filter: the result is false and this stream stays
        // closed.
        if (!stream) return false;
        if (reader) {
            attach(std::make_unique<zoq_stream_detail::filter_reader>(stream, std::move(coder)), encoding, byteorder,
                   0);
        } else {
            // Built in a variable first, as the target has to be added before the device is handed
            // over as a plain device.
            auto writer = std::make_unique<zoq_stream_detail::filter_writer>(std::move(coder));
            writer->targets.push_back(stream);
            attach(std::move(writer), encoding, byteorder, 0);
        }
        return true;
    }
};

// Writes the constructors and open() of a filter class. READER picks the direction, PARAMETERS and
// NAMES are lists in parentheses with the filter's own arguments, and CODER is the expression that
// makes the coder. It is expanded inside open(), so it can use the parameter names.
#define ZOQ_FILTER_BODY(T, READER, PARAMETERS, NAMES, CODER)                                                           \
public:                                                                                                                \
    explicit T(zoq_engine_tag) {}                                                                                      \
    T() = default;                                                                                                     \
    T(zoq_handle<datastream> stream ZOQ_FILTER_UNPACK PARAMETERS, const string& encoding = "", int byteorder = 1) {    \
        open(stream ZOQ_FILTER_UNPACK NAMES, encoding, byteorder);                                                     \
    }                                                                                                                  \
    bool open(zoq_handle<datastream> stream ZOQ_FILTER_UNPACK PARAMETERS, const string& encoding = "",                 \
              int byteorder = 1) const {                                                                               \
        return connect(stream, READER, CODER, encoding, byteorder);                                                    \
    }
// Strips the parentheses from a list and puts a comma in front if the list is not empty: (int
// options) gives ", int options" and () gives nothing. It may be defined after the macro that uses
// it, since macros are expanded only where a class uses them.
#define ZOQ_FILTER_UNPACK(...) __VA_OPT__(, ) __VA_ARGS__

using zoq_stream_detail::radix_decoder;
using zoq_stream_detail::radix_encoder;
// "4d 5A" reads as the two bytes 4D and 5A: blanks are skipped and both cases are accepted.
// Another character raises during the read, not in open().
class hex_decoder : public zoq_filter_stream {
    ZOQ_FILTER_BODY(hex_decoder, true, (), (), std::make_unique<radix_decoder>(zoq_stream_detail::hex_digits, 4, "hex"))
};
// Each byte gives exactly two lower case digits, so no bits are ever pending and closing adds
// nothing.
class hex_encoder : public zoq_filter_stream {
    ZOQ_FILTER_BODY(hex_encoder, false, (), (),
                    std::make_unique<radix_encoder>(zoq_stream_detail::hex_digits, 4, 2, false))
};
// Accepts text with or without "=" and letters of either case.
class base32_decoder : public zoq_filter_stream {
    ZOQ_FILTER_BODY(base32_decoder, true, (), (),
                    std::make_unique<radix_decoder>(zoq_stream_detail::base32_digits, 5, "base32"))
};
// Five bytes make eight symbols. A single byte makes two symbols and, with padding, six "=", which
// come out when the stream is closed.
class base32_encoder : public zoq_filter_stream {
    ZOQ_FILTER_BODY(base32_encoder, false, (bool padding = true), (padding),
                    std::make_unique<radix_encoder>(zoq_stream_detail::base32_digits, 5, 8, padding))
};
// Options: 1 the URL alphabet, 2 no padding (as string_base64_options).
class base64_decoder : public zoq_filter_stream {
    // Option 1 has to match the encoder's, while option 2 makes no difference here, as "=" is
    // skipped in any case.
    ZOQ_FILTER_BODY(base64_decoder, true, (int options = 0), (options),
                    std::make_unique<radix_decoder>(zoq_stream_detail::base64_digits(options), 6, "base64"))
};
// Up to two bytes that do not fill a group of three stay partly in the coder, so the text is
// complete only after close().
class base64_encoder : public zoq_filter_stream {
    ZOQ_FILTER_BODY(base64_encoder, false, (int options = 0), (options),
                    std::make_unique<radix_encoder>(zoq_stream_detail::base64_digits(options), 6, 4, !(options & 2)))
};
// Reading from it gives the compressed form of the source. The first read draws the whole source
// into memory, because the compression works on all bytes at once.
class deflating_reader : public zoq_filter_stream {
    ZOQ_FILTER_BODY(deflating_reader, true, (compression_method compression = COMPRESSION_METHOD_ZLIB, int level = 9),
                    (compression, level), zoq_stream_detail::compressor(compression, level))
};
// The target gets nothing until close(), which compresses and writes everything. A flush() before
// that does not bring it out.
class deflating_writer : public zoq_filter_stream {
    ZOQ_FILTER_BODY(deflating_writer, false, (compression_method compression = COMPRESSION_METHOD_ZLIB, int level = 9),
                    (compression, level), zoq_stream_detail::compressor(compression, level))
};
// The compressed source is read completely before the first byte comes out, so damaged data raises
// on the first read.
class inflating_reader : public zoq_filter_stream {
    ZOQ_FILTER_BODY(inflating_reader, true, (compression_method compression = COMPRESSION_METHOD_ZLIB), (compression),
                    zoq_stream_detail::decompressor(compression))
};
// Takes compressed bytes and writes the plain ones at close(). Damaged data raises there, and goes
// unreported if the stream is dropped without it.
class inflating_writer : public zoq_filter_stream {
    ZOQ_FILTER_BODY(inflating_writer, false, (compression_method compression = COMPRESSION_METHOD_ZLIB), (compression),
                    zoq_stream_detail::decompressor(compression))
};
// Converts all three kinds of line end to the one given, so mixed input comes out uniform.
class line_converting_reader : public zoq_filter_stream {
    ZOQ_FILTER_BODY(line_converting_reader, true, (const string& line_ending = spec::NEWLINE_DEFAULT), (line_ending),
                    std::make_unique<zoq_stream_detail::line_coder>(line_ending.str()))
};
// A "\r" at the end of one write and a "\n" at the start of the next still count as one line end.
class line_converting_writer : public zoq_filter_stream {
    ZOQ_FILTER_BODY(line_converting_writer, false, (const string& line_ending = spec::NEWLINE_DEFAULT), (line_ending),
                    std::make_unique<zoq_stream_detail::line_coder>(line_ending.str()))
};
// Encrypted assets carry a random nonce and an authentication tag: a wrong key or damaged data
// fails when the decryptor reaches the end.
class asset_encryptor : public zoq_filter_stream {
    // The nonce and tag cover the data as a whole, so the asset is written in one go at close().
    ZOQ_FILTER_BODY(asset_encryptor, false, (const string& key), (key), zoq_stream_detail::crypter(key, true))
};
// The whole asset is decrypted before any byte is handed out. If the runtime reports a failure,
// the read raises and none of the data becomes visible.
class asset_decryptor : public zoq_filter_stream {
    ZOQ_FILTER_BODY(asset_decryptor, true, (const string& key), (key), zoq_stream_detail::crypter(key, false))
};
#undef ZOQ_FILTER_BODY

// Counters of the characters and lines that pass, the current line starting at 1.
#define ZOQ_COUNTING_BODY(T, READER, DEVICE)                                                                           \
public:                                                                                                                \
    explicit T(zoq_engine_tag) {}                                                                                      \
    T() = default;                                                                                                     \
    T(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) {                                 \
        open(stream, encoding, byteorder);                                                                             \
    }                                                                                                                  \
    bool open(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) const {                   \
        return connect(stream, READER, std::make_unique<zoq_stream_detail::counting_coder>(), encoding, byteorder);    \
    }                                                                                                                  \
    int64 get_chars() const { return counts().chars; }                                                                 \
    int64 get_lines() const { return counts().lines; }                                                                 \
    int64 get_current_line() const { return counts().current_line; }                                                   \
    void reset() const { counts().reset(); }                                                                           \
    void set_current_line(int64 value) const { counts().current_line = value; }                                        \
    void add_chars(int64 value) const { counts().chars += value; }                                                     \
    void add_lines(int64 value) const { counts().lines += value; }                                                     \
    void add_pos(int64 value) const { counts().position += value; }                                                    \
                                                                                                                       \
private:                                                                                                               \
    zoq_stream_detail::counting_coder& counts() const {                                                                \
        return static_cast<zoq_stream_detail::counting_coder&>(filter<zoq_stream_detail::DEVICE>()->transform());      \
    }
// The counters follow what has been read from this stream, not what was fetched from the source.
// Reading them raises once the stream is closed, because they live in the coder and go with the
// device. The static cast in counts() holds since open() installs no other coder.
class counting_reader : public zoq_filter_stream {
    ZOQ_COUNTING_BODY(counting_reader, true, filter_reader)
};
// Counts the bytes as they are written. The counters have to be read before close(), which
// destroys them.
class counting_writer : public zoq_filter_stream {
    ZOQ_COUNTING_BODY(counting_writer, false, filter_writer)
};
#undef ZOQ_COUNTING_BODY
#undef ZOQ_FILTER_UNPACK

// A reader that passes the bytes of its stream and writes each of them to the added streams too.
class duplicating_reader : public zoq_filter_stream {
public:
    explicit duplicating_reader(zoq_engine_tag) {}
    duplicating_reader() = default;
    duplicating_reader(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) {
        open(stream, encoding, byteorder);
    }
    bool open(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) const {
        // The list of copies starts empty on each open(), so streams added before have to be added
        // again.
        return connect(stream, true, std::make_unique<zoq_stream_detail::copy_coder>(), encoding, byteorder);
    }
    zoq_handle<duplicating_reader> add(zoq_handle<datastream> stream) const {
        if (!stream) zoq_raise("Null pointer access");
        // A new copy gets the bytes from the next fetch on. What this reader has already buffered
        // is not sent to it, so the streams should be added before the first read.
        filter<zoq_stream_detail::filter_reader>()->copies.push_back(stream);
        return handle_to(this);
    }
    // Changes this reader and returns it, as opAddAssign does; no new stream is made.
    zoq_handle<duplicating_reader> opAdd(zoq_handle<datastream> stream) const { return add(stream); }
    zoq_handle<duplicating_reader> opAddAssign(zoq_handle<datastream> stream) const { return add(stream); }
};

// A writer that writes what it is written to every stream added to it.
class duplicating_writer : public zoq_filter_stream {
public:
    explicit duplicating_writer(zoq_engine_tag) {}
    // Open at once but without a target: streams are then attached with add() or the operators.
    duplicating_writer(const string& encoding = "", int byteorder = 1) { open(encoding, byteorder); }
    duplicating_writer(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) {
        open(stream, encoding, byteorder);
    }
    // A null stream gives false and a closed writer, unlike the form without a stream, which opens
    // with no target.
    bool open(zoq_handle<datastream> stream, const string& encoding = "", int byteorder = 1) const {
        return connect(stream, false, std::make_unique<zoq_stream_detail::copy_coder>(), encoding, byteorder);
    }
    bool open(const string& encoding = "", int byteorder = 1) const {
        close();
        // Attaches directly, as connect() insists on a stream.
        attach(std::make_unique<zoq_stream_detail::filter_writer>(std::make_unique<zoq_stream_detail::copy_coder>()),
               encoding, byteorder, 0);
        return true;
    }
    zoq_handle<duplicating_writer> add(zoq_handle<datastream> stream) const {
        if (!stream) zoq_raise("Null pointer access");
        // A target gets what is written after it was added. close_all() closes the added ones
        // together with the first.
        filter<zoq_stream_detail::filter_writer>()->targets.push_back(stream);
        return handle_to(this);
    }
    zoq_handle<duplicating_writer> opAdd(zoq_handle<datastream> stream) const { return add(stream); }
    zoq_handle<duplicating_writer> opAddAssign(zoq_handle<datastream> stream) const { return add(stream); }
};

// For devices that need no arguments. The streams are open from construction on, except with the
// engine's tag.
#define ZOQ_OPENED_BODY(T, DEVICE)                                                                                     \
public:                                                                                                                \
    explicit T(zoq_engine_tag) : datastream(zoq_engine_tag{}) {}                                                       \
    T(const string& encoding = "", int byteorder = 1) : datastream(zoq_engine_tag{}) { open(encoding, byteorder); }    \
    bool open(const string& encoding = "", int byteorder = 1) const {                                                  \
        close();                                                                                                       \
        attach(std::make_unique<zoq_stream_detail::DEVICE>(), encoding, byteorder, 0);                                 \
        return true;                                                                                                   \
    }
// Has no end, so loops need a count of their own. Writing to it sets the bad flag.
class random_reader : public datastream {
    ZOQ_OPENED_BODY(random_reader, random_device)
};
// Useful to find the size of some output: get_wpos() tells how much was written. Reading gives
// nothing.
class discarding_writer : public datastream {
    ZOQ_OPENED_BODY(discarding_writer, discarding_device)
};
#undef ZOQ_OPENED_BODY

// Streams over `size` bytes of the program's memory at `address` (memory_allocate gives such
// blocks); a writer cannot write past the end of its block.
#define ZOQ_MEMORY_BODY(T, WRITABLE)                                                                                   \
public:                                                                                                                \
    explicit T(zoq_engine_tag) : datastream(zoq_engine_tag{}) {}                                                       \
    T() : datastream(zoq_engine_tag{}) {}                                                                              \
    T(uint64 address, uint64 size, const string& encoding = "", int byteorder = 1) : datastream(zoq_engine_tag{}) {    \
        open(address, size, encoding, byteorder);                                                                      \
    }                                                                                                                  \
    bool open(uint64 address, uint64 size, const string& encoding = "", int byteorder = 1) const {                     \
        close();                                                                                                       \
        if (!address && size) return false;                                                                            \
        attach(std::make_unique<zoq_stream_detail::memory_view_device>(                                                \
                   reinterpret_cast<char*>(static_cast<uintptr_t>(address)), size, WRITABLE),                          \
               encoding, byteorder, 0);                                                                                \
        return true;                                                                                                   \
    }
// Address 0 is refused unless the size is 0 as well, which opens an empty stream. An earlier block
// is let go before that check, so a refused open() leaves the stream closed.
class memory_reader : public datastream {
    ZOQ_MEMORY_BODY(memory_reader, false)
};
// Writes directly into the program's block, so the data is there without a flush. A write that
// does not fit stores what it can and sets the bad flag.
class memory_writer : public datastream {
    ZOQ_MEMORY_BODY(memory_writer, true)
};
#undef ZOQ_MEMORY_BODY

// clang-format off
extern "C" {
    // Opaque here; it is used only through the functions below.
    struct zoq_runtime_process;
    zoq_runtime_process* zoq_runtime_process_start(const char* const* argv, size_t count, const char* folder, int streams);
    // A result of 0 or below is taken as the end of the stream by pipe_device::fill.
    long zoq_runtime_process_read(zoq_runtime_process* process, int stream, char* out, size_t size);
    long zoq_runtime_process_write(zoq_runtime_process* process, const char* data, size_t size);
    void zoq_runtime_process_close_stream(zoq_runtime_process* process, int stream);
    // With `block` other than 0 it waits for the end of the child; with 0 it only asks.
    int zoq_runtime_process_finished(zoq_runtime_process* process, int block);
    int zoq_runtime_process_status(zoq_runtime_process* process);
    int zoq_runtime_process_kill(zoq_runtime_process* process, int force);
    long long zoq_runtime_process_id(zoq_runtime_process* process);
    void zoq_runtime_process_free(zoq_runtime_process* process);
    const char* zoq_runtime_last_error(void);
}
// clang-format on

namespace zoq_stream_detail {

// The single owner of a runtime process. The process object and its three pipes share it, so a
// stream kept by the program goes on working after the process object is gone.
struct child_process {
    zoq_runtime_process* handle;
    explicit child_process(zoq_runtime_process* started) : handle(started) {}
    // A copy would free the same handle twice.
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
    // For the input pipe this is what tells the child that no more data comes. The body runs
    // before the members are destroyed, so the handle is still valid here.
    ~pipe_device() override { zoq_runtime_process_close_stream(child_->handle, stream_); }
    size_t read_at(uint64_t position, char* out, size_t size) override {
        // Waits only until the requested bytes have arrived or the child has closed its end.
        fill(position > UINT64_MAX - size ? UINT64_MAX : position + size);
        if (position >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    size_t write_at(uint64_t, const char* data, size_t size) override {
        // The outputs of the child can only be read, so a write there takes nothing and marks the
        // stream bad.
        if (stream_ != 0) return 0;
        const long written = zoq_runtime_process_write(child_->handle, data, size);
        written_ += static_cast<uint64_t>(written);
        return static_cast<size_t>(written);
    }
    uint64_t size() override {
        // The input cannot be read back; its size is what was written so far, and asking for it
        // does not wait.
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
        // The test for stream 0 keeps a read of the child's input from asking the runtime for data
        // that does not exist. More than `wanted` may arrive, and the surplus stays for later
        // reads.
        while (stream_ != 0 && !ended_ && bytes_.size() < wanted) {
            const long got = zoq_runtime_process_read(child_->handle, stream_, chunk, sizeof chunk);
            // An end and an error are treated alike: what came before stays readable, and the pipe
            // is not asked again.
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
    // `any` tells an empty word from no word: "" in quotes is a real, empty argument, while
    // several blanks in a row make none.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash is special only before a quote, so Windows paths such as C:\data keep
        // theirs.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            word += '"', any = true, ++i;
        } else if (c == '"') {
            // Quotes may stand inside a word: a"b c"d is the one word ab cd.
            quoted = !quoted, any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(std::move(word));
            // A string that was moved from has no defined contents, so it is cleared before the
            // next word.
            word.clear(), any = false;
        } else {
            word += c, any = true;
        }
    }
    // The last word has no blank behind it. A quote that is still open simply runs to the end of
    // the text.
    if (any) words.push_back(std::move(word));
    return words;
}

// `streams`: bit 1 << n for each standard stream n piped, 8 for the error output joining the output.
inline std::shared_ptr<child_process> start(const std::vector<std::string>& words, const std::string& folder,
                                            int streams) {
    // Holds pointers into `words`, so the strings must not be copied in the loop or changed before
    // the process has started.
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        // A C string would end at the null character and the child would get a shortened argument.
        if (word.find('\0') != std::string::npos) zoq_raise("a program argument holds a null character");
        argv.push_back(word.c_str());
    }
    zoq_runtime_process* handle = zoq_runtime_process_start(argv.data(), argv.size(), folder.c_str(), streams);
    // No owner exists yet at this point, so nothing has to be released before the exception.
    if (!handle) zoq_raise(zoq_runtime_last_error());
    return std::make_shared<child_process>(handle);
}

} // namespace zoq_stream_detail

// A stream over a pipe or a console: its read and write cursors move apart.
class zoq_pipe_stream : public datastream {
public:
    explicit zoq_pipe_stream(std::unique_ptr<zoq_stream_detail::device> bytes) : datastream(zoq_engine_tag{}) {
        // What is written to a pipe or console and what is read from it are unrelated. With one
        // shared cursor, a write would move the read position into data that has not come yet.
        sync_rw_cursors = false;
        attach(std::move(bytes), "", 1, 0);
    }
    zoq_pipe_stream(std::shared_ptr<zoq_stream_detail::child_process> child, int stream)
        : zoq_pipe_stream(std::make_unique<zoq_stream_detail::pipe_device>(std::move(child), stream)) {}
};

// A child process and its standard streams, as datastreams: writing to `stdin` feeds it
// (closing that stream ends its input), `stdout` and `stderr` read what it writes.
class process : public zoq_managed_object {
public:
    process() = default;
    explicit process(std::shared_ptr<zoq_stream_detail::child_process> child) : child_(std::move(child)) {
        // All three streams exist even if the child shares some with this program, so the getters
        // give a handle for any started process.
        for (int i = 0; i < 3; ++i) streams_[i] = zoq_make_handle<zoq_pipe_stream>(child_, i);
    }
    // False for a process made by the default constructor, which has no child; the other methods
    // check for that themselves.
    bool get_valid() const { return child_ != nullptr; }
    int64 get_pid() const { return child_ ? zoq_runtime_process_id(child_->handle) : -1; }
    bool get_running() const { return child_ && !zoq_runtime_process_finished(child_->handle, 0); }
    bool kill(bool force = true) const { return child_ && zoq_runtime_process_kill(child_->handle, force); }
    // The exit code, once the child has ended; -1 for a process that never started.
    int wait() const {
        if (!child_) return -1;
        // Has to come first, since the exit code exists only after the end. Output that nobody
        // reads can keep a child from ending, so piped streams should be read before this.
        zoq_runtime_process_finished(child_->handle, 1);
        return zoq_runtime_process_status(child_->handle);
    }
    // The rest of its output: waits until the child closes it.
    string read() const { return child_ ? streams_[1]->read() : string(); }
    // Null for a process without a child.
    zoq_handle<datastream> get_stdin() const { return streams_[0]; }
    zoq_handle<datastream> get_stdout() const { return streams_[1]; }
    zoq_handle<datastream> get_stderr() const { return streams_[2]; }

private:
    std::shared_ptr<zoq_stream_detail::child_process> child_;
    zoq_handle<datastream> streams_[3];
};

// Runs args[0] with the rest as its arguments, each passed as it stands (no shell), in `workdir`
// unless it is empty; a program that cannot start raises a script exception. The PROCESS_PIPE_
// flags choose the streams piped (none of them, or PROCESS_CAPTURE: all three), the others it
// shares with this program; PROCESS_STDERR_TO_STDOUT sends its error output where its output
// goes; PROCESS_WAIT returns once it has ended (its piped output read), and with
// PROCESS_FAIL_EXCEPTION an exit code other than 0 then raises.
inline zoq_handle<process> run(zoq_handle<zoq_array<string>> args, int flags = 0, const string& workdir = "") {
    if (!args) zoq_raise("Null pointer access");
    std::vector<std::string> words;
    const zoq_array<string>& list = *args;
    for (uint i = 0; i < list.length(); ++i) words.push_back(list[i].str());
    // The lowest three bits are the pipes, bit n for standard stream n.
    const int piped = flags & 7;
    // Flags 2 pipes the output alone; flags 0, or 128 together with any of the pipe bits, gives 7,
    // all three. Bit 8 is handed on as it is: 2 | 8 gives 10.
    const int streams = (piped && !(flags & 128) ? piped : 7) | (flags & 8);
    auto child = zoq_make_handle<process>(zoq_stream_detail::start(words, workdir.str(), streams));
    if (flags & 32) {
        // Asking for the size reads each output to its end before the wait. A child whose pipe is
        // full would stop writing and never end. The text stays in the devices, so the caller can
        // still read it from the returned process.
        child->get_stdout()->get_available();
        child->get_stderr()->get_available();
        const int code = child->wait();
        // Only looked at together with the wait flag, as there is no exit code otherwise.
        if ((flags & 64) && code != 0)
            zoq_raise("\"" + words[0] + "\" ended with the exit code " + std::to_string(code));
    }
    return child;
}
// "run(null)" means the list form.
inline zoq_handle<process> run(std::nullptr_t, int flags = 0, const string& workdir = "") {
    // nullptr matches this overload exactly, so no conversion has to be chosen among the others.
    // The null handle then raises in the list form.
    return run(zoq_handle<zoq_array<string>>(), flags, workdir);
}
// Runs a program with the words of `arguments` (split as a command line, but by no shell),
// sharing this program's streams; with `wait_for_completion`, true only when it ends with 0.
inline bool run(const string& filename, const string& arguments = "", bool wait_for_completion = false,
                bool background = false) {
    (void)background;
    std::vector<std::string> words = zoq_stream_detail::split_words(arguments.str());
    // The program name is added as one word and not split, so it may hold blanks.
    words.insert(words.begin(), filename.str());
    const process child(zoq_stream_detail::start(words, "", 0));
    // Without waiting, true means that the program was started; one that cannot start has already
    // raised.
    return !wait_for_completion || child.wait() == 0;
}

// clang-format off
extern "C" {
    int zoq_runtime_wildcard_match(const char* text, size_t text_size, const char* pattern, size_t pattern_size, int caseless);
    int zoq_runtime_list_folder(const char* folder, zoq_bind_text_result* out);
    int zoq_runtime_preferred_locales(zoq_bind_text_result* out);
}
// clang-format on

namespace zoq_folder_detail {

// Bits that can be combined: a link to a folder can carry both kind_directory and kind_link, so
// tests use "&" and not "==".
enum { kind_file = 1, kind_directory = 2, kind_link = 4, kind_hidden = 8 }; // the runtime's entry flags

struct entry {
    std::string name;
    int kind;
};

inline bool separator(char c) {
#ifdef _WIN32
    // Windows accepts both forms, and a backslash is an ordinary character of a name elsewhere.
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

inline std::string checked(const string& path) {
    // Checked once here, as the folder goes to the runtime as a C string and would be cut at the
    // null character.
    if (path.str().find('\0') != std::string::npos) zoq_raise("a path or name holds a null character");
    return path.str();
}

// The folder's entries sorted by name; none for a folder that cannot be read.
inline std::vector<entry> list(const std::string& folder) {
    zoq_bind_text_result out{};
    if (zoq_runtime_list_folder(folder.c_str(), &out) != 0) zoq_raise(zoq_runtime_last_error());
    std::vector<entry> entries;
    // Each record is one byte for the kind, the name and a null. The kind is stored with '@'
    // added, so "Aabc" is a file, 'A' - '@' being 1, named abc; the record takes 3 + 2 = 5 bytes.
    for (size_t at = 0; at < out.size;) {
        const std::string name(out.data + at + 1);
        entries.push_back({name, out.data[at] - '@'});
        at += name.size() + 2;
    }
    // The names have been copied by now, so the block can go.
    zoq_runtime_free(out.data);
    // Compares bytes, so the order does not depend on the locale and capitals come before small
    // letters.
    std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.name < b.name; });
    return entries;
}

inline bool matches(const std::string& name, const std::string& pattern, bool caseless) {
    return zoq_runtime_wildcard_match(name.data(), name.size(), pattern.data(), pattern.size(), caseless) != 0;
}

// The names of the entries of one kind in the pattern's folder that match its last part (names
// alike in either case on Windows, as its file systems treat them).
inline zoq_handle<zoq_array<string>> find(const string& pattern, int kind) {
    const std::string text = checked(pattern);
    size_t cut = text.size();
    while (cut > 0 && !separator(text[cut - 1])) --cut;
#ifdef _WIN32
    if (cut == 0 && text.size() > 1 && text[1] == ':') cut = 2; // "C:*.txt"
    const bool caseless = true;
#else
    const bool caseless = false;
#endif
    // A pattern that ends in its folder, like "data/", means all of its entries.
    const std::string name = cut == text.size() ? "*" : text.substr(cut);
    auto found = zoq_make_handle<zoq_array<string>>();
    // The folder is passed with its separator, and it is empty for a pattern that has none.
    // Wildcards in the folder part are not expanded here; that is what glob() does.
    for (const entry& e : list(text.substr(0, cut)))
        if ((e.kind & kind) && matches(e.name, name, caseless)) found->insert_last(string(e.name));
    return found;
}

} // namespace zoq_folder_detail

// The user's preferred locales ("de-DE"), most preferred first: Windows' user interface
// languages, elsewhere LANGUAGE or else the locale variables.
inline zoq_handle<zoq_array<string>> get_preferred_locales() {
    zoq_bind_text_result out{};
    if (zoq_runtime_preferred_locales(&out) != 0) zoq_raise(zoq_runtime_last_error());
    auto names = zoq_make_handle<zoq_array<string>>();
    // The names lie one after the other, each ended by a null, hence the step of the length plus
    // one.
    for (size_t at = 0; at < out.size; at += std::strlen(out.data + at) + 1) names->insert_last(string(out.data + at));
    zoq_runtime_free(out.data);
    return names;
}

// The names (without their folder) of the files or folders that match the pattern's last part.
inline zoq_handle<zoq_array<string>> find_files(const string& pattern) {
    return zoq_folder_detail::find(pattern, zoq_folder_detail::kind_file);
}
inline zoq_handle<zoq_array<string>> find_directories(const string& pattern) {
    // Entries are told apart by a bit, so a link counts as a folder if the runtime gives it that
    // bit too.
    return zoq_folder_detail::find(pattern, zoq_folder_detail::kind_directory);
}

// The paths that match a pattern whose every part may hold wildcards ("data/*/level?.map"), as
// written in the pattern, sorted part by part; a pattern that ends in a separator matches
// folders. Options (glob_options): 1 leaves out hidden entries that the part does not name with
// its leading ".", 2 goes into folders through symbolic links, 4 matches letters in either case.
inline zoq_handle<zoq_array<string>> glob(const string& pattern, int options = 0) {
    using namespace zoq_folder_detail;
    const std::string text = checked(pattern);
    const bool ignore_hidden = options & 1, follow_links = options & 2, caseless = options & 4;
    std::vector<std::string> paths = {""};
    size_t at = 0;
    while (at < text.size() && separator(text[at])) ++at;
    // Leading separators are no part to match but the start of each result, kept as they were
    // written.
    if (at > 0) paths[0] = text.substr(0, at); // a root
    while (at < text.size() && !paths.empty()) {
        size_t end = at;
        while (end < text.size() && !separator(text[end])) ++end;
        size_t next = end;
        while (next < text.size() && separator(text[next])) ++next;
        // `after` holds the separators behind the part, so the results repeat them as the pattern
        // has them. `part` is not empty, because the separators before it have been skipped; the
        // test of part[0] below relies on that.
        const std::string part = text.substr(at, end - at), after = text.substr(end, next - end);
        // The last part can still have a separator behind it, so `last` alone does not say whether
        // a folder is wanted.
        const bool last = next == text.size(), wildcard = part.find_first_of("*?[") != std::string::npos;
        std::vector<std::string> reached;
        for (const std::string& path : paths) {
            if (!wildcard) {
#ifdef _WIN32
                // A drive is not an entry of any folder, so it is taken as it stands instead of
                // being searched for.
                if (path.empty() && part.size() == 2 && part[1] == ':') { // a drive
                    reached.push_back(part + after);
                    continue;
                }
#endif
                // Taken over without looking into the folder.
                if (part == "." || part == "..") {
                    reached.push_back(path + part + after);
                    continue;
                }
            }
            // Parts without wildcards are also compared with the real entries. A path that does
            // not exist therefore drops out, and with option 4 the result has the spelling of the
            // file system.
            for (const entry& e : list(path)) {
                if (!matches(e.name, part, caseless)) continue;
                // Hidden entries still match a part that starts with ".", such as ".git*".
                if (ignore_hidden && (e.kind & kind_hidden) && part[0] != '.') continue;
                // True if more parts follow or the pattern ends in a separator; only folders
                // qualify then. A link reached through a wildcard is dropped unless option 2 is
                // set or this is the last part, which keeps a wildcard search out of linked trees.
                // A part written out by name may pass through a link.
                const bool into = !last || !after.empty();
                // Wildcards go into a folder through a link only with the option.
                if (into && (!(e.kind & kind_directory) || ((e.kind & kind_link) && wildcard && !follow_links && !last))) continue;
                reached.push_back(path + e.name + after);
            }
        }
        // The entries of each folder come sorted and the paths keep their order, which makes the
        // result sorted part by part.
        paths = std::move(reached);
        at = next;
    }
    auto found = zoq_make_handle<zoq_array<string>>();
    // Only an empty pattern leaves the empty starting path, and it is no match.
    for (const std::string& path : paths)
        if (!path.empty()) found->insert_last(string(path));
    return found;
}

namespace zoq_stream_detail {

// The program's standard input, read a line at a time as the reader comes to it, or its
// standard output or error output.
class console_device final : public device {
public:
    // The file belongs to the C library, so unlike file_device this class does not close it.
    explicit console_device(FILE* file) : file_(file) {}
    size_t read_at(uint64_t position, char* out, size_t size) override {
        while (!ended_ && bytes_.size() < position + size) read_line();
        // Reached with too few bytes only after the input has ended.
        if (position >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(size, bytes_.size() - position);
        std::memcpy(out, bytes_.data() + position, count);
        return count;
    }
    size_t write_at(uint64_t, const char* data, size_t size) override {
        // Standard input takes nothing, so the stream is marked bad.
        if (file_ == stdin) return 0;
        const size_t written = std::fwrite(data, 1, size, file_);
        written_ += written;
        return written;
    }
    uint64_t size() override { return file_ == stdin ? bytes_.size() : written_; }
    uint64_t size_from(uint64_t position) override {
        // Fetches one line, and only when the reader has used up all that is buffered. Asking for
        // the size would otherwise wait until the person ends the input; this way the reader sees
        // one line at a time.
        if (file_ == stdin && !ended_ && bytes_.size() <= position) read_line();
        return size();
    }
    void flush() override { std::fflush(file_); }

private:
    FILE* file_;
    std::string bytes_;
    uint64_t written_ = 0;
    bool ended_ = false;

    void read_line() {
        // Marks an output as ended, so that the loop in read_at stops instead of asking forever.
        if (file_ != stdin) return void(ended_ = true);
        // A question written to the output without a line end has to appear before the program
        // waits for the answer.
        std::fflush(stdout);
        // `c` is an int, because EOF must differ from each of the 256 byte values.
        for (int c; (c = std::getc(file_)) != EOF;) {
            bytes_ += static_cast<char>(c);
            if (c == '\n') return;
        }
        // A last line without "\n" stays in the buffer and is still delivered.
        ended_ = true;
    }
};

inline zoq_handle<datastream> console_stream(FILE* file) {
    zoq_handle<zoq_pipe_stream> stream = zoq_make_handle<zoq_pipe_stream>(std::make_unique<console_device>(file));
    stream->binary = false;
    // Input has nothing to flush; output is passed on after each write, so it appears at once and
    // in order.
    stream->autoflush = file != stdin;
    return stream;
}

} // namespace zoq_stream_detail

// The standard streams as text streams; cout and cerr write through at once.
inline zoq_handle<datastream> get_cin() {
    // Made on the first call and shared by all later ones. A second device over standard input
    // would miss the lines that the first has already buffered.
    static const zoq_handle<datastream> stream = zoq_stream_detail::console_stream(stdin);
    return stream;
}
inline zoq_handle<datastream> get_cout() {
    // One shared stream, so that settings such as `binary` hold for the whole program.
    static const zoq_handle<datastream> stream = zoq_stream_detail::console_stream(stdout);
    return stream;
}
inline zoq_handle<datastream> get_cerr() {
    static const zoq_handle<datastream> stream = zoq_stream_detail::console_stream(stderr);
    return stream;
}

// The program's own folder under the user's local application data: company, then application
// (a company left empty is left out), made when missing; it ends in the separator.
inline string DIRECTORY_PREFERENCES(const string& company_name, const string& application_name) {
    // Names with a separator, "." and ".." are refused, so the folder cannot end up outside the
    // base folder. Both kinds of slash are refused on each platform.
    for (const string* name : {&company_name, &application_name})
        if (name->str().find_first_of("/\\") != std::string::npos || name->str() == "." || name->str() == "..")
            zoq_raise("the company and application names are single folder names");
    // An empty company is skipped below, but without an application name the base folder itself
    // would be returned.
    if (application_name.str().empty()) zoq_raise("the application name is empty");
    zoq_bind_text_result base{};
    if (zoq_get_directory_local_appdata(0, nullptr, &base) != 0) zoq_raise(zoq_runtime_last_error());
    // Copied before the runtime's block is released in the next line.
    std::string folder(base.data, base.size);
    zoq_runtime_free(base.data);
    // The base folder has to end in its separator and so must not be empty. Its last character is
    // reused, which keeps the result in one style: "/data/" with "studio" and "game" becomes
    // "/data/studio/game/".
    const char separator = folder.back();
    for (const string* name : {&company_name, &application_name})
        if (!name->str().empty()) folder += name->str() + separator;
    // With an error code the call reports failure here instead of throwing a filesystem exception,
    // so scripts get an exception of their own kind. A folder that exists already is no error.
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(folder.data()), folder.size())), error);
    if (error) zoq_raise("cannot make the preferences folder " + folder + ": " + error.message());
    return string(folder);
}
// The same folder under a second name, with the same checks, and it is made when missing.
inline string get_preferences_path(const string& company_name, const string& application_name) {
    return DIRECTORY_PREFERENCES(company_name, application_name);
}
