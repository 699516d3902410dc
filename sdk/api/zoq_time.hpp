// ZOQ SDK: Timer, timestamp, timespan, datetime and calendar types.
#pragma once

#include <chrono>
#include <cstdint>

// clang-format off
extern "C" {
    // These entry points share one calling shape: the number of arguments, an array of pointers to
    // them, and a pointer the result is written through. The result pointer must have the width
    // the function expects, as the callers below do with uint64, int and bool.
    int zoq_nanoticks(size_t count, void* const* args, void* result);
    int zoq_get_timezone_offset(size_t count, void* const* args, void* result);
    int zoq_fs_file_touch(size_t count, void* const* args, void* result);
}
// clang-format on

// A stopwatch over the monotonic clock that can pause and be set or adjusted. Its time units
// are `accuracy` microseconds each (1000: milliseconds). Speed-hack protection asks for the
// secure clock, which in this runtime is the monotonic clock itself.
class timer : public zoq_managed_object {
public:
    // This scales what goes in and comes out, not what is stored. The timer keeps nanoseconds, so
    // changing accuracy while it runs changes the readings at once but loses no time.
    uint64 accuracy = 1000;

    // The switches take only bool, so that number arguments never pick them.
    timer() = default;
    template <std::same_as<bool> B>
    timer(B speedhack_protection) : secure_(speedhack_protection) {}
    timer(int64 initial_elapsed) { set_elapsed(initial_elapsed); }
    template <std::same_as<bool> B>
    timer(int64 initial_elapsed, B speedhack_protection) : secure_(speedhack_protection) {
        set_elapsed(initial_elapsed);
    }
    // accuracy has to hold its value before set_elapsed runs, because the conversion to
    // nanoseconds goes through unit(). The initializer list guarantees that order.
    timer(int64 initial_elapsed, uint64 units) : accuracy(units) { set_elapsed(initial_elapsed); }
    template <std::same_as<bool> B>
    timer(int64 initial_elapsed, uint64 units, B speedhack_protection)
        : accuracy(units), secure_(speedhack_protection) {
        set_elapsed(initial_elapsed);
    }

    // The division truncates: with the default accuracy a unit is 1,000,000 ns, so 1,999,999 ns
    // reads as 1.
    int64 get_elapsed() const { return nanoseconds() / unit(); }
    // The state is mutable, so a const timer can be set too. Both halves change together: base_
    // takes the given time and started_ moves to now, so that time already run is not counted on
    // top. The pause state is left alone.
    void set_elapsed(int64 time_units) const {
        base_ = scaled(time_units);
        started_ = now();
    }
    bool has_elapsed(int64 time_units) const { return get_elapsed() >= time_units; }
    // True once per period: the period is taken off the elapsed time, so that the cadence holds.
    bool tick(int64 time_units) const {
        // Each call takes off at most one period. With 2500 ms elapsed, tick(1000) returns true
        // and leaves 1500, an immediate second call leaves 500, and the third returns false. A
        // late caller thus catches up over several calls.
        if (get_elapsed() < time_units) return false;
        adjust(-time_units);
        return true;
    }
    void force(int64 elapsed) const { set_elapsed(elapsed); }
    // Touching base_ alone works whether the timer runs or is paused, since nanoseconds() starts
    // from base_ in both cases.
    void adjust(int64 mod_elapsed) const { base_ = saturated_add(base_, scaled(mod_elapsed)); }
    // Unlike set_elapsed(0), this also ends a pause.
    void restart() const {
        base_ = 0;
        started_ = now();
        paused_ = false;
    }
    bool get_secure() const { return secure_; }
    void set_secure(bool secure) const { secure_ = secure; }
    bool get_paused() const { return paused_; }
    bool get_running() const { return !paused_; }
    bool is_running() const { return get_running(); }
    void toggle_pause() const { set_paused(!paused_); }
    bool pause() const { return set_paused(true); }
    bool resume() const { return set_paused(false); }
    // False when the timer already was in that state.
    bool set_paused(bool paused) const {
        // The early return is more than a shortcut: resuming a timer that already runs would move
        // started_ to now and drop the time run since then.
        if (paused == paused_) return false;
        // Pausing folds the running time into base_, and must do so while paused_ is still false,
        // because nanoseconds() leaves that time out once it is true. Resuming opens a new stretch
        // on top of base_. Started at 100 ns and paused at 600, base_ is 500; resumed at 900, the
        // timer reads 600 at 1000.
        if (paused)
            base_ = nanoseconds();
        else
            started_ = now();
        paused_ = paused;
        return true;
    }

private:
    // Nanoseconds gathered before the current running stretch; while paused, the whole elapsed
    // time. It can be negative after adjust().
    mutable int64 base_ = 0;
    // Monotonic tick at which the current stretch began. It is not read while paused, and resuming
    // sets it anew.
    mutable uint64 started_ = now();
    mutable bool paused_ = false, secure_ = false;

    static uint64 now() {
        uint64 result = 0;
        zoq_nanoticks(0, nullptr, &result);
        return result;
    }
    int64 unit() const {
        // An accuracy of 0 counts as 1, so that get_elapsed() does not divide by zero.
        const uint64 micro = accuracy ? accuracy : 1;
        // The limit is tested before multiplying, since the product could wrap. The result is
        // positive and fits int64, which the signed arithmetic of the callers relies on.
        return micro > static_cast<uint64>(INT64_MAX / 1000) ? INT64_MAX : static_cast<int64>(micro * 1000);
    }
    int64 nanoseconds() const { return paused_ ? base_ : saturated_add(base_, static_cast<int64>(now() - started_)); }
    int64 scaled(int64 time_units) const {
        int64 result;
        // unit() is positive, so the sign of time_units tells which end the product ran past.
        if (__builtin_mul_overflow(time_units, unit(), &result)) return time_units < 0 ? INT64_MIN : INT64_MAX;
        return result;
    }
    static int64 saturated_add(int64 a, int64 b) {
        int64 result;
        // A sum can overflow only when both operands have the same sign, so the sign of b alone
        // picks the limit.
        if (__builtin_add_overflow(a, b, &result)) return b < 0 ? INT64_MIN : INT64_MAX;
        return result;
    }
};

// Dates are proleptic Gregorian, years 0 to 9999; times are microseconds since 1970-01-01
// 00:00 UTC. Time-zone differences (tzd) are seconds east of UTC; 0xffff in a format call means
// "UTC" with no difference.
struct zoq_time_detail {

    static constexpr int64 us_per_second = 1000000, us_per_day = 86400 * us_per_second;
    // 100-nanosecond intervals from the Gregorian reform (1582-10-15) to 1970-01-01, and the Julian
    // day number of 1970-01-01 00:00.
    static constexpr int64 utc_epoch_offset = 0x01B21DD213814000ll;
    static constexpr double unix_julian_day = 2440587.5;
    // 65535 is not a multiple of 60, so no difference that zone_text() reads, which is in whole
    // minutes, can be mistaken for this marker.
    static constexpr int no_tzd = 0xffff;

    static constexpr const char* const month_names[12] = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
    static constexpr const char* const weekday_names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

    // By the century rule 2000 is a leap year and 1900 is not; year 0 is one as well.
    static bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
    static int days_of_month(int year, int month) {
        static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // A length of 0 for an unknown month is what makes valid() refuse it: no day is both at
        // least 1 and at most 0.
        if (month < 1 || month > 12) return 0;
        return days[month - 1] + (month == 2 && is_leap(year));
    }

    // Days from 1970-01-01 to a civil date, and back.
    static int64 days_from_civil(int64 y, int m, int d) {
        // Years are counted from March here, with January and February belonging to the year
        // before. The leap day then comes last in its year and shifts no other month.
        y -= m <= 2;
        // An era is 400 years, or 146097 days. Subtracting 399 first turns the truncating division
        // into a floor for negative years, which January of year 0 needs, as its shifted year is
        // -1.
        const int64 era = (y >= 0 ? y : y - 399) / 400;
        const int64 yoe = y - era * 400;
        // Day of the March-based year, from 0. The term (153 * m + 2) / 5 gives the days before
        // month m with March as 0: 31 for April, 61 for May.
        const int64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date the
        // shifted year is 1969, so era is 4, yoe 369 and doy 306: 584388 + 134685 + 92 - 3 + 306 -
        // 719468 = 0.
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    }

    // The defaults form a valid date, so a parse that names only some parts leaves the others
    // usable. Milliseconds and microseconds are separate parts of 0 to 999 each. The member order
    // matters, because callers fill this with brace lists.
    struct fields {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0, microsecond = 0;
    };

    // Rounds down instead of toward zero, so times before 1970 fall on the right day:
    // floor_div(-1, us_per_day) is -1, not 0.
    static int64 floor_div(int64 a, int64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

    static fields fields_of(int64 us) {
        // With the floor, rest lies between 0 and one day less a microsecond even for negative
        // times. For us = -1, days is -1 and the clock reads 23:59:59.999999 on 1969-12-31.
        const int64 days = floor_div(us, us_per_day), rest = us - days * us_per_day;
        // The inverse of days_from_civil, again in 400-year eras of March-based years; doe is the
        // day within the era, 0 to 146096.
        const int64 z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
        // The corrections cancel the leap days so that dividing by 365 gives the year: one day
        // taken off per four years, one put back per century, one taken off for the era's last
        // day. For doe = 146096 that is 145999 / 365 = 399, where plain division would give 400.
        const int64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365,
                    doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // The month counted from March as 0. Day 306 gives 1532 / 153 = 10, which is January, and
        // its day is 306 - 306 + 1 = 1.
        const int64 mp = (5 * doy + 2) / 153;
        fields f;
        f.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        f.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        // January and February go back to the calendar year they were moved out of, so the month
        // must be known first.
        f.year = static_cast<int>(yoe + era * 400 + (f.month <= 2));
        f.hour = static_cast<int>(rest / (3600 * us_per_second));
        f.minute = static_cast<int>(rest / (60 * us_per_second) % 60);
        f.second = static_cast<int>(rest / us_per_second % 60);
        f.millisecond = static_cast<int>(rest / 1000 % 1000);
        f.microsecond = static_cast<int>(rest % 1000);
        return f;
    }

    // The month has no test of its own: days_of_month() returns 0 for a bad one and the day test
    // then fails. Second 60 and hour 24 are refused.
    static bool valid(const fields& f) {
        return f.year >= 0 && f.year <= 9999 && f.day >= 1 && f.day <= days_of_month(f.year, f.month) && f.hour >= 0 &&
               f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59 &&
               f.millisecond >= 0 && f.millisecond <= 999 && f.microsecond >= 0 && f.microsecond <= 999;
    }

    // The inverse of fields_of(). It checks nothing, so callers pass fields that valid() accepted
    // or that came from fields_of(). The seconds of the day stay below 86400 and fit int before
    // the 64-bit multiplication.
    static int64 time_of(const fields& f) {
        return days_from_civil(f.year, f.month, f.day) * us_per_day +
               ((f.hour * 60 + f.minute) * 60 + f.second) * us_per_second + f.millisecond * 1000 + f.microsecond;
    }

    // The first and last microsecond of the years 0 to 9999.
    static bool in_range(int64 us) {
        // The upper bound is exclusive: midnight of 10000-01-01 is out, the microsecond before it
        // is in.
        return us >= days_from_civil(0, 1, 1) * us_per_day && us < days_from_civil(10000, 1, 1) * us_per_day;
    }

    // Day 0 was a Thursday, and 11 % 7 = 4 is its index. The 11 also keeps the sum positive, as
    // the inner remainder can be as low as -6: day -1 gives 10 % 7 = 3, a Wednesday.
    static int weekday_of(int64 us) { return static_cast<int>((floor_div(us, us_per_day) % 7 + 11) % 7); }

    // This is the system's wall clock, which can be set back or forward, unlike the monotonic
    // clock of timer.
    static int64 now_us() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // Asked anew on each call, so objects made before and after a change of the system's
    // difference can hold different values.
    static int local_tzd() {
        int tzd = 0;
        zoq_get_timezone_offset(0, nullptr, &tzd);
        return tzd;
    }

    static void pad(std::string& out, int64 value, int width, char fill = '0') {
        std::string digits = std::to_string(value);
        // width is a minimum: 7 in width 2 becomes "07", while 123 is written whole.
        if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), fill);
        out += digits;
    }

    // "Z" or "+hh:mm" (ISO 8601), "GMT" or "+hhmm" (RFC 822).
    static void zone(std::string& out, int tzd, bool iso) {
        if (tzd == no_tzd) {
            out += iso ? "Z" : "GMT";
            return;
        }
        out += tzd < 0 ? '-' : '+';
        // Hours and minutes are taken from the magnitude, so that the sign appears once: -12600
        // becomes "-03:30". Seconds beyond whole minutes are dropped.
        const int magnitude = tzd < 0 ? -tzd : tzd;
        pad(out, magnitude / 3600, 2);
        if (iso) out += ':';
        pad(out, magnitude / 60 % 60, 2);
    }

    // %w %W weekday (Mon, Monday), %b %B month (Jan, January), %d %e %f day (07, 7, " 7"), %m %n %o
    // month, %y %Y year (24, 2024), %H hour, %h hour of 12, %a %A am/pm, %M minute, %S second,
    // %i millisecond, %c tenth of a second, %F microseconds of the second (6 digits), %z %Z zone,
    // %% a percent sign; any other character stands for itself.
    static std::string format(int64 us, const std::string& text, int tzd) {
        // us must already be in the clock to be shown. tzd is merely written by %z and %Z and
        // moves nothing here; callers such as timestamp::format shift first.
        const fields f = fields_of(us);
        // Midnight and noon both read 12 on the 12-hour clock.
        const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // A percent sign at the very end has no code after it and is written as it is.
            if (text[i] != '%' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            switch (text[++i]) {
            case 'w':
                out.append(weekday_names[weekday_of(us)], 3);
                break;
            case 'W':
                out += weekday_names[weekday_of(us)];
                break;
            case 'b':
                out.append(month_names[f.month - 1], 3);
                break;
            case 'B':
                out += month_names[f.month - 1];
                break;
            case 'd':
                pad(out, f.day, 2);
                break;
            case 'e':
                pad(out, f.day, 1);
                break;
            case 'f':
                pad(out, f.day, 2, ' ');
                break;
            case 'm':
                pad(out, f.month, 2);
                break;
            case 'n':
                pad(out, f.month, 1);
                break;
            case 'o':
                pad(out, f.month, 2, ' ');
                break;
            case 'y':
                pad(out, f.year % 100, 2);
                break;
            case 'Y':
                pad(out, f.year, 4);
                break;
            case 'H':
                pad(out, f.hour, 2);
                break;
            case 'h':
                pad(out, hour12, 2);
                break;
            case 'a':
                out += f.hour < 12 ? "am" : "pm";
                break;
            case 'A':
                out += f.hour < 12 ? "AM" : "PM";
                break;
            case 'M':
                pad(out, f.minute, 2);
                break;
            case 'S':
                pad(out, f.second, 2);
                break;
            case 'i':
                pad(out, f.millisecond, 3);
                break;
            case 'c':
                pad(out, f.millisecond / 100, 1);
                break;
            case 'F':
                // Both parts make one number before padding: 12 ms and 5 us give 12005, written
                // "012005".
                pad(out, f.millisecond * 1000 + f.microsecond, 6);
                break;
            case 'z':
                zone(out, tzd, true);
                break;
            case 'Z':
                zone(out, tzd, false);
                break;
            default:
                out += text[i];
            }
        }
        return out;
    }

    static bool known_format(const std::string& text) {
        static const std::string_view codes = "wWbBdefmnoyYHhaAMSicFzZ%";
        // The increment inside the condition steps over the code character, so the second sign of
        // "%%" does not start another code. A lone percent sign at the end counts as unknown here,
        // although format() would copy it.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '%' && (++i == text.size() || codes.find(text[i]) == std::string_view::npos)) return false;
        return true;
    }

    // Reads text written with a format of `format`; false when it does not fit. Numbers take up to
    // their field's width of digits, names their full or three-letter forms in any case.
    class parser {
    public:
        // Filled in as the text is read. After a failed parse some parts may already have changed,
        // so it is meant to be read after success.
        fields f;
        int tzd = 0;

        // The parser keeps a view, not a copy, so the input text must outlive it.
        parser(std::string_view input) : in_(input) {}
        // Walks the format and the input side by side, each code taking its part of the input. The
        // position is not reset at the start, so each parse needs a fresh parser.
        bool parse(std::string_view text) {
            // The am/pm mark may stand before or after the hour, so it is remembered and applied
            // after the loop.
            bool pm = false, am_pm = false;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '%' || i + 1 == text.size()) {
                    if (!literal(text[i])) return false;
                    continue;
                }
                bool ok = true;
                switch (text[++i]) {
                case 'w':
                case 'W':
                    // The weekday has to be a known name, but it is not compared with the date.
                    ok = name(weekday_names, 7) >= 0;
                    break;
                case 'b':
                case 'B':
                    // An unknown name gives -1, hence month 0, which fails the comparison.
                    ok = (f.month = name(month_names, 12) + 1) > 0;
                    break;
                case 'd':
                case 'e':
                case 'f':
                    ok = number(f.day, 2);
                    break;
                case 'm':
                case 'n':
                case 'o':
                    ok = number(f.month, 2);
                    break;
                case 'y':
                    ok = number(f.year, 2);
                    // Two-digit years 00 to 68 become 2000 to 2068, and 69 to 99 become 1969 to
                    // 1999.
                    f.year += f.year < 69 ? 2000 : 1900;
                    break;
                case 'Y':
                    ok = number(f.year, 4);
                    break;
                case 'H':
                // Both hour codes read the same digits. Whether the hour is on the 12-hour clock
                // depends on an am/pm code in the format, not on the code used here.
                case 'h':
                    ok = number(f.hour, 2);
                    break;
                case 'a':
                case 'A':
                    ok = meridiem(pm);
                    am_pm = true;
                    break;
                case 'M':
                    ok = number(f.minute, 2);
                    break;
                case 'S':
                    ok = number(f.second, 2);
                    break;
                case 'i':
                    ok = number(f.millisecond, 3);
                    break;
                case 'c':
                    ok = number(f.millisecond, 1);
                    // The digit counts tenths of a second: 7 becomes 700 ms.
                    f.millisecond *= 100;
                    break;
                case 'F':
                    ok = fraction();
                    break;
                case 'z':
                case 'Z':
                    ok = zone_text();
                    break;
                default:
                    // This also handles "%%", which expects a percent sign, and takes unknown
                    // codes as plain characters, as format() does.
                    ok = literal(text[i]);
                }
                if (!ok) return false;
            }
            if (am_pm) {
                // With an am/pm mark the hour must be 1 to 12. The remainder turns 12 into 0
                // before the half day is added: 12 am is 0, 12 pm is 12, 3 pm is 15.
                if (f.hour < 1 || f.hour > 12) return false;
                f.hour = f.hour % 12 + (pm ? 12 : 0);
            }
            skip_spaces();
            // The whole input must be used up, trailing spaces aside. guess() depends on this, as
            // a shorter format would otherwise accept the start of a longer text.
            return at_ == in_.size() && valid(f);
        }

    private:
        std::string_view in_;
        size_t at_ = 0;

        void skip_spaces() {
            while (at_ < in_.size() && in_[at_] == ' ') ++at_;
        }
        bool literal(char c) {
            // A space in the format matches any run of spaces in the input, including none.
            if (c == ' ') {
                skip_spaces();
                return true;
            }
            if (at_ < in_.size() && in_[at_] == c) return ++at_, true;
            return false;
        }
        bool digit() const { return at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9'; }
        // Leading spaces are skipped, which lets blank-padded days such as " 7" be read. The width
        // stops the reading inside unbroken digits: "%Y%m%d" splits "20240315" into 2024, 03 and
        // 15. Without a digit the value stays as it was.
        bool number(int& value, int width) {
            skip_spaces();
            if (!digit()) return false;
            value = 0;
            for (int n = 0; n < width && digit(); ++n) value = value * 10 + (in_[at_++] - '0');
            return true;
        }
        bool fraction() {
            if (!digit()) return false;
            // The first digit is worth 100000 us and each next one a tenth of that, so "5" is
            // 500000 us, not 5. After six digits the scale is 0, and further digits are read past
            // without effect.
            int64 us = 0, scale = 100000;
            for (; digit(); ++at_, scale /= 10)
                if (scale > 0) us += (in_[at_] - '0') * scale;
            f.millisecond = static_cast<int>(us / 1000), f.microsecond = static_cast<int>(us % 1000);
            return true;
        }
        // The position moves only on a full match, so callers can try one word after another from
        // the same place.
        bool word(std::string_view expected) {
            if (in_.size() - at_ < expected.size()) return false;
            // std::tolower needs a value in the range of unsigned char; a plain char may be
            // negative for bytes outside ASCII.
            for (size_t i = 0; i < expected.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(in_[at_ + i])) !=
                    std::tolower(static_cast<unsigned char>(expected[i])))
                    return false;
            at_ += expected.size();
            return true;
        }
        // The full name is tried before its three letters. The other way round, "Monday" would
        // match "Mon" and leave "day" to spoil the next step.
        int name(const char* const* names, int count) {
            for (int i = 0; i < count; ++i)
                if (word(names[i]) || word(std::string_view(names[i], 3))) return i;
            return -1;
        }
        bool meridiem(bool& pm) {
            skip_spaces();
            if (word("am")) return pm = false, true;
            if (word("pm")) return pm = true, true;
            return false;
        }
        bool zone_text() {
            skip_spaces();
            // These names all mean a difference of 0; other letter abbreviations fail at the sign
            // test below.
            if (word("Z") || word("UTC") || word("GMT")) return tzd = 0, true;
            if (at_ == in_.size() || (in_[at_] != '+' && in_[at_] != '-')) return false;
            const int sign = in_[at_++] == '-' ? -1 : 1;
            int hours = 0, minutes = 0;
            if (!number(hours, 2)) return false;
            // The colon and the minutes are both optional, so "+05:30", "+0530" and "+05" are all
            // read. The two-digit limit on the hours is what divides "0530".
            if (at_ < in_.size() && in_[at_] == ':') ++at_;
            if (digit() && !number(minutes, 2)) return false;
            if (hours > 23 || minutes > 59) return false;
            // The sign covers the minutes too: "-03:30" gives -(10800 + 1800) = -12600.
            tzd = sign * (hours * 3600 + minutes * 60);
            return true;
        }
    };

    // The forms that a date without a given format is tried in, most specific first.
    static constexpr const char* const guessed_formats[] = {
        "%Y-%m-%dT%H:%M:%S.%F%z",   "%Y-%m-%dT%H:%M:%S%z",  "%Y-%m-%dT%H:%M:%S.%F",     "%Y-%m-%dT%H:%M:%S",
        "%Y-%m-%d %H:%M:%S.%F",     "%Y-%m-%d %H:%M:%S",    "%Y-%m-%d %H:%M",           "%Y-%m-%d",
        "%w, %e %b %Y %H:%M:%S %Z", "%e %b %Y %H:%M:%S %Z", "%W, %e-%b-%y %H:%M:%S %Z", "%w %b %e %H:%M:%S %Y",
    };

    static bool guess(std::string_view text, parser& result) {
        // Each form gets a fresh parser, since a failed attempt has already moved the position and
        // perhaps changed fields. "2024-03-15 10:20" fails the forms with a T or with seconds and
        // fits "%Y-%m-%d %H:%M". When nothing fits, result is untouched.
        for (const char* form : guessed_formats) {
            parser attempt(text);
            if (attempt.parse(form)) {
                result = attempt;
                return true;
            }
        }
        return false;
    }
};

class datetime;
class calendar;

// A duration in microseconds.
class timespan {
public:
    timespan() = default;
    timespan(int64 microseconds) : span_(microseconds) {}
    // The seconds are widened before multiplying, because a little over 2147 seconds in
    // microseconds already exceeds a 32-bit int.
    timespan(int seconds, int microseconds) : span_(int64(seconds) * zoq_time_detail::us_per_second + microseconds) {}
    // Parts need not be within their usual ranges; they are simply added up, so 0 days and 26
    // hours equals 1 day and 2 hours. Widening days first keeps the whole chain in 64 bits.
    timespan(int days, int hours, int minutes, int seconds, int microseconds)
        : span_(((int64(days) * 24 + hours) * 60 + minutes) * 60 * zoq_time_detail::us_per_second +
                int64(seconds) * zoq_time_detail::us_per_second + microseconds) {}
    timespan& opAssign(int64 microseconds) { return span_ = microseconds, *this; }
    timespan& operator=(int64 microseconds) { return opAssign(microseconds); }
    bool opEquals(const timespan& other) const { return span_ == other.span_; }
    bool opEquals(int64 microseconds) const { return span_ == microseconds; }
    int opCmp(const timespan& other) const { return opCmp(other.span_); }
    // Yields -1, 0 or 1 from two comparisons. Subtracting instead could overflow and would not fit
    // the int result.
    int opCmp(int64 microseconds) const { return (span_ > microseconds) - (span_ < microseconds); }
    bool operator==(const timespan& other) const { return opEquals(other); }
    auto operator<=>(const timespan& other) const { return span_ <=> other.span_; }
    timespan opAdd(int64 microseconds) const { return timespan(span_ + microseconds); }
    timespan opAdd(const timespan& other) const { return timespan(span_ + other.span_); }
    timespan opSub(int64 microseconds) const { return timespan(span_ - microseconds); }
    timespan opSub(const timespan& other) const { return timespan(span_ - other.span_); }
    timespan operator+(const timespan& other) const { return opAdd(other); }
    timespan operator-(const timespan& other) const { return opSub(other); }
    timespan& opAddAssign(int64 microseconds) { return span_ += microseconds, *this; }
    timespan& opAddAssign(const timespan& other) { return span_ += other.span_, *this; }
    timespan& opSubAssign(int64 microseconds) { return span_ -= microseconds, *this; }
    timespan& opSubAssign(const timespan& other) { return span_ -= other.span_, *this; }
    timespan& operator+=(const timespan& other) { return opAddAssign(other); }
    timespan& operator-=(const timespan& other) { return opSubAssign(other); }

    // The parts of the duration (days, then the hours of the day...) and its totals; a negative
    // duration has negative parts.
    int get_days() const { return static_cast<int>(span_ / zoq_time_detail::us_per_day); }
    // Totals divide by the unit, while parts also take the remainder of the next larger unit. For
    // 93,784,005,006 us (1 day, 2 h, 3 min, 4 s, 5 ms, 6 us) the total is 26 hours and the part is
    // 26 % 24 = 2.
    int get_hours() const { return static_cast<int>(span_ / (3600 * zoq_time_detail::us_per_second) % 24); }
    int get_total_hours() const { return static_cast<int>(span_ / (3600 * zoq_time_detail::us_per_second)); }
    int get_minutes() const { return static_cast<int>(span_ / (60 * zoq_time_detail::us_per_second) % 60); }
    int get_total_minutes() const { return static_cast<int>(span_ / (60 * zoq_time_detail::us_per_second)); }
    int get_seconds() const { return static_cast<int>(span_ / zoq_time_detail::us_per_second % 60); }
    int get_total_seconds() const { return static_cast<int>(span_ / zoq_time_detail::us_per_second); }
    int get_milliseconds() const { return static_cast<int>(span_ / 1000 % 1000); }
    int get_total_milliseconds() const { return static_cast<int>(span_ / 1000); }
    int get_microseconds() const { return static_cast<int>(span_ % 1000); }
    // All microseconds of the second, milliseconds included: 5006 in the example above, where
    // get_microseconds() gives just the last three digits, 6.
    int get_useconds() const { return static_cast<int>(span_ % zoq_time_detail::us_per_second); }
    int get_total_microseconds() const { return static_cast<int>(span_); }
    int64 zoq_microseconds() const { return span_; }

    // %d days, %H %M %S hours, minutes and seconds of their day, hour and minute (2 digits), %h
    // %m %s total hours, minutes and seconds, %i milliseconds (3 digits), %c tenths of a second,
    // %F microseconds of the second (6 digits), %% a percent sign. A negative duration starts
    // with "-".
    string format(const string& fmt = "%dd %H:%M:%S.%i") const {
        // The parts are taken from the magnitude and the sign is written once in front. Otherwise
        // each negative part would bring its own minus: -90 seconds in "%M:%S" gives "-01:30".
        const timespan magnitude(span_ < 0 ? -span_ : span_);
        const std::string& text = fmt.str();
        std::string out = span_ < 0 ? "-" : "";
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            switch (text[++i]) {
            case 'd':
                zoq_time_detail::pad(out, magnitude.get_days(), 1);
                break;
            case 'H':
                zoq_time_detail::pad(out, magnitude.get_hours(), 2);
                break;
            case 'h':
                zoq_time_detail::pad(out, magnitude.get_total_hours(), 1);
                break;
            case 'M':
                zoq_time_detail::pad(out, magnitude.get_minutes(), 2);
                break;
            case 'm':
                zoq_time_detail::pad(out, magnitude.get_total_minutes(), 1);
                break;
            case 'S':
                zoq_time_detail::pad(out, magnitude.get_seconds(), 2);
                break;
            case 's':
                zoq_time_detail::pad(out, magnitude.get_total_seconds(), 1);
                break;
            case 'i':
                zoq_time_detail::pad(out, magnitude.get_milliseconds(), 3);
                break;
            case 'c':
                zoq_time_detail::pad(out, magnitude.get_milliseconds() / 100, 1);
                break;
            case 'F':
                zoq_time_detail::pad(out, magnitude.get_useconds(), 6);
                break;
            // "%%" ends here as well, writing its second percent sign.
            default:
                out += text[i];
            }
        }
        return string(std::move(out));
    }

private:
    int64 span_ = 0;
};

// A point in time: microseconds since 1970-01-01 00:00 UTC.
class timestamp {
public:
    // A default-constructed timestamp holds the current time, not 0.
    int64 raw_time = zoq_time_detail::now_us();

    timestamp() = default;
    timestamp(int64 raw) : raw_time(raw) {}
    void update() { raw_time = zoq_time_detail::now_us(); }
    bool opEquals(const timestamp& other) const { return raw_time == other.raw_time; }
    int opCmp(const timestamp& other) const { return (raw_time > other.raw_time) - (raw_time < other.raw_time); }
    bool operator==(const timestamp& other) const { return opEquals(other); }
    auto operator<=>(const timestamp& other) const { return raw_time <=> other.raw_time; }
    timestamp opAdd(int64 microseconds) const { return timestamp(raw_time + microseconds); }
    timestamp opAdd(const timespan& span) const { return opAdd(span.zoq_microseconds()); }
    timestamp opSub(int64 microseconds) const { return timestamp(raw_time - microseconds); }
    timestamp opSub(const timespan& span) const { return opSub(span.zoq_microseconds()); }
    // The difference of two timestamps is a plain number of microseconds, not a timespan; datetime
    // and calendar return a timespan instead.
    int64 opSub(const timestamp& other) const { return raw_time - other.raw_time; }
    timestamp operator+(int64 microseconds) const { return opAdd(microseconds); }
    timestamp operator+(const timespan& span) const { return opAdd(span); }
    timestamp operator-(int64 microseconds) const { return opSub(microseconds); }
    timestamp operator-(const timespan& span) const { return opSub(span); }
    int64 operator-(const timestamp& other) const { return opSub(other); }
    timestamp& opAddAssign(int64 microseconds) { return raw_time += microseconds, *this; }
    timestamp& opAddAssign(const timespan& span) { return opAddAssign(span.zoq_microseconds()); }
    timestamp& opSubAssign(int64 microseconds) { return raw_time -= microseconds, *this; }
    timestamp& opSubAssign(const timespan& span) { return opSubAssign(span.zoq_microseconds()); }
    timestamp& operator+=(int64 microseconds) { return opAddAssign(microseconds); }
    timestamp& operator+=(const timespan& span) { return opAddAssign(span); }
    timestamp& operator-=(int64 microseconds) { return opSubAssign(microseconds); }
    timestamp& operator-=(const timespan& span) { return opSubAssign(span); }
    // 100-nanosecond intervals since 1582-10-15 00:00 UTC.
    int64 get_UTC_time() const { return raw_time * 10 + zoq_time_detail::utc_epoch_offset; }
    // Measured on the wall clock, so it is negative for a time in the future or after the clock
    // was set back. timer suits measuring durations better.
    int64 get_elapsed() const { return zoq_time_detail::now_us() - raw_time; }
    bool has_elapsed(int64 interval) const { return get_elapsed() >= interval; }
    int64 opImplConv() const { return raw_time; }
    operator int64() const { return raw_time; }
    // A number compared with a timestamp compares with its raw time (exact matches, which neither
    // the constructor from int64 nor the conversion to it can make ambiguous).
    template <class N>
    requires std::is_arithmetic_v<N>
    friend bool operator==(const timestamp& time, N number) {
        return time.raw_time == number;
    }
    template <class N>
    requires std::is_arithmetic_v<N>
    friend auto operator<=>(const timestamp& time, N number) {
        return time.raw_time <=> number;
    }
    // The time as it reads in the zone `tzd` (UTC when none is given).
    string format(const string& fmt, int tzd = zoq_time_detail::no_tzd) const {
        // The marker must become 0 before the shift, or the time would move by 65535 seconds.
        // Unlike datetime::format, this one does move the time: raw time 0 with tzd 3600 reads
        // 01:00.
        const int shift = tzd == zoq_time_detail::no_tzd ? 0 : tzd;
        return zoq_time_detail::format(raw_time + shift * zoq_time_detail::us_per_second, fmt.str(), tzd);
    }
};

// Makes the file when it is missing and gives it the modification time.
inline bool file_touch(const string& path, const timestamp& new_time = timestamp()) {
    // The argument refers to the path's own characters, so path must stay alive until the call
    // returns, as the reference parameter does.
    zoq_bind_text text{path.str().data(), path.str().size()};
    // The order is fixed: path first, then time. The const_cast is there because the argument
    // array holds plain void pointers.
    void* args[] = {&text, const_cast<timestamp*>(&new_time)};
    bool touched = false;
    // A nonzero return is raised as an exception; otherwise the result is whatever the call stored
    // in touched.
    if (zoq_fs_file_touch(2, args, &touched) != 0) zoq_raise(zoq_runtime_last_error());
    return touched;
}

// The inverse of timestamp::get_UTC_time. Values from there come back exactly, being whole
// multiples of ten past the offset; for others the part below a microsecond is dropped.
inline timestamp timestamp_from_UTC_time(int64 UTC) {
    return timestamp((UTC - zoq_time_detail::utc_epoch_offset) / 10);
}

// What datetime and calendar share: a date and time of day (as microseconds since 1970-01-01 of
// the fields' own clock) and the time-zone difference of those fields, 0 for datetime. A date
// made from fields that name no date is not valid and holds 1970-01-01.
template <class T>
class zoq_date_value : public zoq_managed_object {
public:
    // tzd_ is 0 at this point, so the fields are those of UTC now. calendar uses another
    // constructor and moves to its own zone afterwards.
    zoq_date_value() : local_(zoq_time_detail::now_us()) {}
    zoq_date_value(double julian_day) { assign_julian(julian_day); }
    zoq_date_value(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
                   int microsecond = 0) {
        assign_fields({year, month, day, hour, minute, second, millisecond, microsecond});
    }

    T& opAssign(const T& other) { return self() = other; }
    T& opAssign(const timestamp& value) {
        // The point in time is moved into the clock of the fields. tzd_ itself stays, so assigning
        // a timestamp to a calendar keeps its zone.
        set_local(value.raw_time + tzd_ * zoq_time_detail::us_per_second);
        return self();
    }
    T& opAssign(double julian_day) {
        assign_julian(julian_day);
        return self();
    }
    T& operator=(const timestamp& value) { return opAssign(value); }
    T& operator=(double julian_day) { return opAssign(julian_day); }
    T& set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
           int microsecond = 0) const {
        // Fields that name no date do not leave the old date in place: the object becomes invalid
        // and holds 1970-01-01. The zone difference is kept.
        mutable_self().assign_fields({year, month, day, hour, minute, second, millisecond, microsecond});
        return mutable_self();
    }
    // The week of the year (0 to 53): week 1 starts on the first `first_day_of_week` (0 Sunday
    // to 6 Saturday) of the year; days before it are in week 0.
    int week(int first_day_of_week = 1) const {
        const zoq_time_detail::fields f = fields();
        const int64 january_first = zoq_time_detail::days_from_civil(f.year, 1, 1);
        const int first_weekday = static_cast<int>((january_first % 7 + 11) % 7);
        // Day of the year, 1 to 7, on which week 1 starts; the inner remainders bring any argument
        // into 0 to 6. 2024 began on a Monday, so for Sunday weeks this is 1 + (0 - 1 + 7) % 7 =
        // 7. Days 1 to 6 are then in week 0, day 7 in week 1 and day 14 in week 2.
        const int first_day = 1 + ((first_day_of_week % 7 + 7) % 7 - first_weekday + 7) % 7;
        const int yearday = get_yearday();
        return yearday < first_day ? 0 : (yearday - first_day) / 7 + 1;
    }
    // Computed from the fields' own clock without taking off the zone difference, which matches
    // assign_julian(), where the number is stored as local fields.
    double get_julian_day() const {
        return zoq_time_detail::unix_julian_day + static_cast<double>(local_) / zoq_time_detail::us_per_day;
    }
    timestamp get_timestamp() const { return timestamp(local_ - tzd_ * zoq_time_detail::us_per_second); }
    int64 get_UTC_time() const { return get_timestamp().get_UTC_time(); }
    bool get_AM() const { return get_hour() < 12; }
    bool get_PM() const { return !get_AM(); }
    // Equality and order go by the point in time, so calendars in different zones are equal when
    // they mean the same moment, though their fields differ.
    bool opEquals(const T& other) const { return utc() == other.utc(); }
    int opCmp(const T& other) const { return (utc() > other.utc()) - (utc() < other.utc()); }
    bool operator==(const T& other) const { return opEquals(other); }
    auto operator<=>(const T& other) const { return utc() <=> other.utc(); }
    // Makes a new object and leaves this one as it was; the assigning forms below change this one.
    // Both raise an exception when the result would leave the years 0 to 9999, where the add_
    // methods return false.
    zoq_handle<T> opAdd(const timespan& span) const { return shifted(span.zoq_microseconds()); }
    zoq_handle<T> opSub(const timespan& span) const { return shifted(-span.zoq_microseconds()); }
    timespan opSub(const T& other) const { return timespan(utc() - other.utc()); }
    zoq_handle<T> operator+(const timespan& span) const { return opAdd(span); }
    zoq_handle<T> operator-(const timespan& span) const { return opSub(span); }
    timespan operator-(const T& other) const { return opSub(other); }
    T& opAddAssign(const timespan& span) const { return mutable_self().moved(span.zoq_microseconds()); }
    T& opSubAssign(const timespan& span) const { return mutable_self().moved(-span.zoq_microseconds()); }
    T& operator+=(const timespan& span) const { return opAddAssign(span); }
    T& operator-=(const timespan& span) const { return opSubAssign(span); }
    // The current date and time again.
    void reset() const { mutable_self().set_local(zoq_time_detail::now_us() + tzd_ * zoq_time_detail::us_per_second); }
    string get_month_name() const { return zoq_time_detail::month_names[get_month() - 1]; }
    string get_weekday_name() const { return zoq_time_detail::weekday_names[get_weekday()]; }
    bool get_valid() const { return valid_; }
    bool get_leap_year() const { return zoq_time_detail::is_leap(get_year()); }
    int get_year() const { return fields().year; }
    // Counted from 1: January 1 is 1, and March 1 is 61 in a leap year.
    int get_yearday() const {
        const zoq_time_detail::fields f = fields();
        return static_cast<int>(zoq_time_detail::days_from_civil(f.year, f.month, f.day) -
                                zoq_time_detail::days_from_civil(f.year, 1, 1)) +
               1;
    }
    int get_month() const { return fields().month; }
    // 0 Sunday to 6 Saturday.
    int get_weekday() const { return zoq_time_detail::weekday_of(local_); }
    int get_day() const { return fields().day; }
    int get_hour() const { return fields().hour; }
    int get_hour12() const { return get_hour() % 12 == 0 ? 12 : get_hour() % 12; }
    int get_minute() const { return fields().minute; }
    int get_second() const { return fields().second; }
    int get_millisecond() const { return fields().millisecond; }
    int get_microsecond() const { return fields().microsecond; }
    // False, with the date unchanged, when the result would leave the years 0 to 9999.
    bool add_days(int32 amount) const { return add(amount * zoq_time_detail::us_per_day); }
    bool add_hours(int32 amount) const { return add(amount * 3600 * zoq_time_detail::us_per_second); }
    bool add_minutes(int32 amount) const { return add(amount * 60 * zoq_time_detail::us_per_second); }
    bool add_seconds(int32 amount) const { return add(amount * zoq_time_detail::us_per_second); }
    // Calendar months: the day is kept, or the month's last day where it has fewer.
    bool add_months(int32 amount) const {
        zoq_time_detail::fields f = fields();
        // Months are numbered from January of year 0, so that carrying into years is a plain
        // division. 2024-01-31 plus one month is 24289, which gives year 2024 and remainder 1,
        // February; the day then becomes 29.
        const int64 month = int64(f.year) * 12 + (f.month - 1) + amount;
        if (month < 0 || month >= 10000 * 12) return false;
        f.year = static_cast<int>(month / 12), f.month = static_cast<int>(month % 12) + 1;
        // The month's length depends on the new year and month, so the day is limited after both
        // are set.
        f.day = std::min(f.day, zoq_time_detail::days_of_month(f.year, f.month));
        mutable_self().set_local(zoq_time_detail::time_of(f));
        return true;
    }
    bool add_years(int32 amount) const {
        // Multiplied in 64 bits and then clamped to what add_months() takes. A clamped amount
        // still lies far beyond the 120000 months of the range, so it is refused there rather than
        // giving a wrong date.
        return add_months(static_cast<int32>(std::clamp<int64>(int64(amount) * 12, INT32_MIN, INT32_MAX)));
    }
    // This date less the other, in whole units (toward zero).
    int64 diff_days(zoq_handle<T> other) const { return difference(other) / zoq_time_detail::us_per_day; }
    int64 diff_hours(zoq_handle<T> other) const { return difference(other) / (3600 * zoq_time_detail::us_per_second); }
    int64 diff_minutes(zoq_handle<T> other) const { return difference(other) / (60 * zoq_time_detail::us_per_second); }
    int64 diff_seconds(zoq_handle<T> other) const { return difference(other) / zoq_time_detail::us_per_second; }
    // Whole calendar months: 2024-03-31 less 2024-02-29 is one month, less 2024-03-01 none.
    int64 diff_months(zoq_handle<T> other) const {
        const zoq_date_value& that = *other;
        // The count is made from the earlier to the later moment and given its sign at the end, so
        // swapping the two dates just flips the sign.
        const int64 later = utc() >= that.utc() ? utc() : that.utc(),
                    earlier = utc() >= that.utc() ? that.utc() : utc();
        const zoq_time_detail::fields a = zoq_time_detail::fields_of(later), b = zoq_time_detail::fields_of(earlier);
        // A first count by month numbers alone, blind to day and time; it can be one too high.
        int64 months = (int64(a.year) - b.year) * 12 + (a.month - b.month);
        zoq_time_detail::fields moved = b;
        const int64 target = int64(b.year) * 12 + b.month - 1 + months;
        moved.year = static_cast<int>(target / 12), moved.month = static_cast<int>(target % 12) + 1;
        // The earlier date is moved ahead by that count, with the day limited as in add_months(),
        // so that both agree on what a month is.
        moved.day = std::min(b.day, zoq_time_detail::days_of_month(moved.year, moved.month));
        // If the moved date overshoots, the last month is not complete. From 2024-01-20 to
        // 2024-03-15 the first count is 2, but 03-20 is past 03-15, so the result is 1.
        if (months > 0 && zoq_time_detail::time_of(moved) > later) --months;
        return utc() >= that.utc() ? months : -months;
    }
    // Built on whole months, so the fraction moves in twelfths: 18 months are 1.5 years.
    double diff_years(zoq_handle<T> other) const { return static_cast<double>(diff_months(other)) / 12.0; }

    int64 zoq_local() const { return local_; }
    int zoq_tzd() const { return tzd_; }

protected:
    // Microseconds on the fields' own clock, not UTC; subtract the zone difference, as utc() does,
    // to get the point in time. This state is mutable because the changing methods are const.
    mutable int64 local_ = 0;
    mutable int tzd_ = 0;
    mutable bool valid_ = true;

    int64 utc() const { return local_ - tzd_ * zoq_time_detail::us_per_second; }
    zoq_time_detail::fields fields() const { return zoq_time_detail::fields_of(local_); }
    // Marks the date as valid without checking the range, so callers pass values already known to
    // fit.
    void set_local(int64 us) const {
        local_ = us;
        valid_ = true;
    }
    void assign_fields(const zoq_time_detail::fields& f) const {
        valid_ = zoq_time_detail::valid(f);
        // 0 stands in for a refused date so that the field getters still have something defined to
        // read.
        local_ = valid_ ? zoq_time_detail::time_of(f) : 0;
    }
    void assign_julian(double julian_day) const {
        const double us = (julian_day - zoq_time_detail::unix_julian_day) * zoq_time_detail::us_per_day;
        // The rough bounds come first because converting a double outside the int64 range is
        // undefined; NaN fails them too. They lie just outside the years 0 to 9999, and in_range()
        // then decides exactly. For example, 2440588.0 is half a day past the epoch, 1970-01-01
        // 12:00.
        valid_ = us >= -6.3e16 && us <= 2.6e17 && zoq_time_detail::in_range(static_cast<int64>(us));
        local_ = valid_ ? static_cast<int64>(us) : 0;
    }
    bool add(int64 us) const {
        int64 moved;
        // Both tests run before anything is stored, so a refused move leaves date and validity
        // untouched.
        if (__builtin_add_overflow(local_, us, &moved) || !zoq_time_detail::in_range(moved)) return false;
        set_local(moved);
        return true;
    }
    T& moved(int64 us) const {
        if (!add(us)) zoq_raise("the date leaves the years 0 to 9999");
        return mutable_self();
    }
    zoq_handle<T> shifted(int64 us) const {
        // The copy is made before moving, so this object keeps its date even when the move raises.
        zoq_handle<T> result = zoq_make_handle<T>(self());
        result->moved(us);
        return result;
    }
    int64 difference(const zoq_handle<T>& other) const { return utc() - other->utc(); }
    // The cast to T is valid because T derives from zoq_date_value<T>; a class using this template
    // must pass itself as the argument.
    const T& self() const { return static_cast<const T&>(*this); }
    T& self() { return static_cast<T&>(*this); }
    // Lets const methods hand out a T& for chaining. The members they change through it are
    // mutable.
    T& mutable_self() const { return const_cast<T&>(self()); }
};

// A date and time without a time zone (UTC where it stands for a point in time).
class datetime : public zoq_date_value<datetime> {
public:
    using zoq_date_value::zoq_date_value;
    using zoq_date_value::operator=;
    using zoq_date_value::operator+;
    using zoq_date_value::operator-;
    datetime() = default;
    datetime(const timestamp& value) { opAssign(value); }
    datetime(const datetime&) = default;
    datetime& operator=(const datetime&) = default;
    // The fields move by the difference: from a local time to UTC and back.
    void make_UTC(int timezone_offset) const { set_local(local_ - timezone_offset * zoq_time_detail::us_per_second); }
    // Only the fields move; no zone is stored. With 3600, 12:00 becomes 13:00, and the object then
    // counts as a different point in time.
    void make_local(int timezone_offset) const { set_local(local_ + timezone_offset * zoq_time_detail::us_per_second); }
    // tzd is written by %z and %Z but does not shift the fields, unlike in timestamp::format.
    string format(const string& fmt, int tzd = zoq_time_detail::no_tzd) const {
        return zoq_time_detail::format(local_, fmt.str(), tzd);
    }
};

// A date and time in a time zone: the fields are local, `tzd` their difference to UTC (the
// system's at construction).
class calendar : public zoq_date_value<calendar> {
public:
    using zoq_date_value::operator=;
    using zoq_date_value::operator+;
    using zoq_date_value::operator-;
    // The base gets a placeholder date, which from_utc() replaces at once; the base's default
    // constructor would read the clock a second time.
    calendar() : zoq_date_value(0, 1, 1) { from_utc(zoq_time_detail::now_us(), zoq_time_detail::local_tzd()); }
    // The number is taken as local time: the zone difference is attached afterwards without moving
    // the fields.
    calendar(double julian_day) : zoq_date_value(julian_day) { tzd_ = zoq_time_detail::local_tzd(); }
    calendar(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             int microsecond = 0)
        : zoq_date_value(year, month, day, hour, minute, second, millisecond, microsecond) {
        tzd_ = zoq_time_detail::local_tzd();
    }
    // Here the fields do move: the datetime is read as UTC and the calendar shows the same moment
    // in the system's zone. At a difference of 7200, 10:00 becomes 12:00.
    calendar(const datetime& value) : zoq_date_value(0, 1, 1) {
        from_utc(value.zoq_local() - value.zoq_tzd() * zoq_time_detail::us_per_second, zoq_time_detail::local_tzd());
    }
    calendar(const calendar&) = default;
    calendar& operator=(const calendar&) = default;
    int get_tzd() const { return tzd_; }
    // Keeps the moment and gives up the zone: the new datetime's fields are in UTC.
    zoq_handle<datetime> get_UTC() const { return zoq_make_handle<datetime>(get_timestamp()); }
    string format(const string& fmt) const { return zoq_time_detail::format(local_, fmt.str(), tzd_); }

private:
    void from_utc(int64 utc, int tzd) {
        // Sets the difference together with the fields it applies to; changing one alone would
        // shift the point in time.
        tzd_ = tzd;
        set_local(utc + tzd * zoq_time_detail::us_per_second);
    }
};

inline bool datetime_is_leap_year(int year) { return zoq_time_detail::is_leap(year); }
inline int datetime_days_of_month(int year, int month) { return zoq_time_detail::days_of_month(year, month); }
inline bool datetime_is_valid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0, int microsecond = 0) {
    return zoq_time_detail::valid({year, month, day, hour, minute, second, millisecond, microsecond});
}
inline bool datetime_is_valid_format_string(const string& fmt) { return zoq_time_detail::known_format(fmt.str()); }
inline bool datetime_is_valid_format(const string& datetime) {
    // The parser is needed just as a place for guess() to write; its fields are dropped.
    zoq_time_detail::parser result(datetime.str());
    return zoq_time_detail::guess(datetime.str(), result);
}
// The date as written (not moved to UTC) and its time-zone difference in `tzd` (0 when the text
// names none); text that does not fit raises a script exception.
inline zoq_handle<datetime> parse_datetime(const string& fmt, const string& str, int& tzd) {
    zoq_time_detail::parser result(str.str());
    if (!result.parse(fmt.str()))
        zoq_raise("the date \"" + str.str() + "\" does not fit the format \"" + fmt.str() + "\"");
    // Written after the parse has succeeded, so a text that does not fit leaves the caller's tzd
    // alone. "2024-03-15T10:00:00+02:00" gives 10:00 and 7200; subtract tzd to reach UTC.
    tzd = result.tzd;
    const zoq_time_detail::fields& f = result.f;
    return zoq_make_handle<datetime>(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond);
}
inline zoq_handle<datetime> parse_datetime(const string& str, int& tzd) {
    zoq_time_detail::parser result(str.str());
    // Same result as the overload above, with the format found by trying the list of known forms.
    if (!zoq_time_detail::guess(str.str(), result)) zoq_raise("\"" + str.str() + "\" is not a date in a known format");
    tzd = result.tzd;
    const zoq_time_detail::fields& f = result.f;
    return zoq_make_handle<datetime>(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond);
}

// The standard date formats in this header's format codes, and regular expressions that match
// texts written in them.
namespace zoq_date_forms {
inline constexpr const char* re_day = "((Mon)|(Tue)|(Wed)|(Thu)|(Fri)|(Sat)|(Sun))";
inline constexpr const char* re_weekday = "((Monday)|(Tuesday)|(Wednesday)|(Thursday)|(Friday)|(Saturday)|(Sunday))";
inline constexpr const char* re_month = "((Jan)|(Feb)|(Mar)|(Apr)|(May)|(Jun)|(Jul)|(Aug)|(Sep)|(Oct)|(Nov)|(Dec))";
inline constexpr const char* re_time = "\\d\\d:\\d\\d(:\\d\\d)?";
inline constexpr const char* re_zone =
    "(([+-]?\\d\\d\\d\\d)|(UT)|(GMT)|(EST)|(EDT)|(CST)|(CDT)|(MST)|(MDT)|(PST)|(PDT)|\\w)";
// The shared patterns are variables rather than literals, so the compiler cannot paste them
// together and they are joined when the constants are initialized.
inline std::string join(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts) text += part;
    return text;
}
} // namespace zoq_date_forms

// With the SDK object these are defined there, set up before the program's own variables.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline const string DATE_TIME_FORMAT_ISO8601 [[gnu::used, gnu::init_priority(101)]]("%Y-%m-%dT%H:%M:%S%z");
// Priority 101 is the earliest open to programs, so these strings exist before globals of default
// priority that may use them while being constructed.
inline const string DATE_TIME_FORMAT_ISO8601_FRAC [[gnu::used, gnu::init_priority(101)]]("%Y-%m-%dT%H:%M:%S.%F%z");
inline const string DATE_TIME_REGEX_ISO8601 [[gnu::used, gnu::init_priority(101)]](
    "([+-]?\\d{4}-\\d{2}-\\d{2})(T\\d{2}:\\d{2}(:\\d{2}([.,]\\d+)?)?(Z|[+-]\\d{2}(:?\\d{2})?)?)?");
// The RFC formats differ in small ways that matter when reading: this one has a two-digit year,
// RFC 1123 a four-digit one, and RFC 850 full weekday names and hyphens.
inline const string DATE_TIME_FORMAT_RFC822 [[gnu::used, gnu::init_priority(101)]]("%w, %e %b %y %H:%M:%S %Z");
inline const string DATE_TIME_REGEX_RFC822 [[gnu::used, gnu::init_priority(101)]](
    zoq_date_forms::join({"(", zoq_date_forms::re_day, ", *)?\\d\\d? +", zoq_date_forms::re_month,
                          " +\\d\\d(\\d\\d)? +", zoq_date_forms::re_time, " +", zoq_date_forms::re_zone}));
inline const string DATE_TIME_FORMAT_RFC1123 [[gnu::used, gnu::init_priority(101)]]("%w, %e %b %Y %H:%M:%S %Z");
inline const string DATE_TIME_REGEX_RFC1123 [[gnu::used, gnu::init_priority(101)]](
    zoq_date_forms::join({"(", zoq_date_forms::re_day, ", *)?\\d\\d? +", zoq_date_forms::re_month, " +\\d\\d\\d\\d +",
                          zoq_date_forms::re_time, " +", zoq_date_forms::re_zone}));
inline const string DATE_TIME_FORMAT_RFC850 [[gnu::used, gnu::init_priority(101)]]("%W, %e-%b-%y %H:%M:%S %Z");
inline const string DATE_TIME_REGEX_RFC850 [[gnu::used, gnu::init_priority(101)]](
    zoq_date_forms::join({"(", zoq_date_forms::re_weekday, ", *)?\\d\\d?-", zoq_date_forms::re_month, "-\\d\\d +",
                          zoq_date_forms::re_time, " +", zoq_date_forms::re_zone}));
inline const string DATE_TIME_FORMAT_RFC1036 [[gnu::used, gnu::init_priority(101)]]("%W, %e %b %y %H:%M:%S %Z");
inline const string DATE_TIME_REGEX_RFC1036 [[gnu::used, gnu::init_priority(101)]](
    zoq_date_forms::join({"(", zoq_date_forms::re_weekday, ", *)?\\d\\d? +", zoq_date_forms::re_month, " +\\d\\d +",
                          zoq_date_forms::re_time, " +", zoq_date_forms::re_zone}));
inline const string DATE_TIME_FORMAT_HTTP [[gnu::used, gnu::init_priority(101)]]("%w, %d %b %Y %H:%M:%S %Z");
// Narrower than the patterns above: the zone must be GMT or a signed four-digit difference.
inline const string DATE_TIME_REGEX_HTTP [[gnu::used, gnu::init_priority(101)]](
    zoq_date_forms::join({"(", zoq_date_forms::re_day, ", *)?\\d\\d? +", zoq_date_forms::re_month, " +\\d\\d\\d\\d +",
                          zoq_date_forms::re_time, " +(GMT|[+-]\\d\\d\\d\\d)"}));
// The day is padded with a blank, as in "Mar  7", and the text carries no zone, so parsing it
// gives a difference of 0.
inline const string DATE_TIME_FORMAT_ASCTIME [[gnu::used, gnu::init_priority(101)]]("%w %b %f %H:%M:%S %Y");
inline const string DATE_TIME_REGEX_ASCTIME [[gnu::used, gnu::init_priority(101)]](zoq_date_forms::join(
    {zoq_date_forms::re_day, " +", zoq_date_forms::re_month, " +\\d\\d? +\\d\\d:\\d\\d:\\d\\d +\\d\\d\\d\\d"}));
inline const string DATE_TIME_FORMAT_SORTABLE [[gnu::used, gnu::init_priority(101)]]("%Y-%m-%d %H:%M:%S");
inline const string DATE_TIME_REGEX_SORTABLE [[gnu::used, gnu::init_priority(101)]](
    "\\d\\d\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");

// When the build wrote this program: the executable's modification time (0 when unreadable).
// Read at run time, so that an unchanged program builds to the same code.
inline const timestamp SCRIPT_BUILD_TIME [[gnu::used, gnu::init_priority(101)]] = [] {
    std::error_code error;
    // The overload with an error code reports failure without throwing, which during static
    // initialization would end the program.
    const auto written = std::filesystem::last_write_time(zoq_platform::executable_path(), error);
    if (error) return timestamp(0);
    // The epoch of the file clock is up to the implementation, so the time is converted to the
    // system clock before being counted from 1970.
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return timestamp(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}();
#else
// These must match the definitions in the branch above in name and type; a constant added there
// needs its declaration here.
extern const string DATE_TIME_FORMAT_ISO8601, DATE_TIME_FORMAT_ISO8601_FRAC, DATE_TIME_REGEX_ISO8601,
    DATE_TIME_FORMAT_RFC822, DATE_TIME_REGEX_RFC822, DATE_TIME_FORMAT_RFC1123, DATE_TIME_REGEX_RFC1123,
    DATE_TIME_FORMAT_RFC850, DATE_TIME_REGEX_RFC850, DATE_TIME_FORMAT_RFC1036, DATE_TIME_REGEX_RFC1036,
    DATE_TIME_FORMAT_HTTP, DATE_TIME_REGEX_HTTP, DATE_TIME_FORMAT_ASCTIME, DATE_TIME_REGEX_ASCTIME,
    DATE_TIME_FORMAT_SORTABLE, DATE_TIME_REGEX_SORTABLE;
extern const timestamp SCRIPT_BUILD_TIME;
#endif

// The local date and time now.
inline int get_DATE_YEAR() { return calendar().get_year(); }
// Each of these functions builds its own calendar and so reads the clock again. Calls on either
// side of midnight can disagree; take the parts from one calendar when they must belong together.
inline int get_DATE_MONTH() { return calendar().get_month(); }
inline int get_DATE_DAY() { return calendar().get_day(); }
inline int get_DATE_WEEKDAY() { return calendar().get_weekday(); }
inline string get_DATE_MONTH_NAME() { return calendar().get_month_name(); }
inline string get_DATE_WEEKDAY_NAME() { return calendar().get_weekday_name(); }
inline int get_TIME_HOUR() { return calendar().get_hour(); }
inline int get_TIME_MINUTE() { return calendar().get_minute(); }
inline int get_TIME_SECOND() { return calendar().get_second(); }
// The same values under plain names; these too are read at each call, not fixed at start.
inline int DATE_YEAR() { return get_DATE_YEAR(); }
inline int DATE_MONTH() { return get_DATE_MONTH(); }
inline int DATE_DAY() { return get_DATE_DAY(); }
inline int DATE_WEEKDAY() { return get_DATE_WEEKDAY(); }
inline string DATE_MONTH_NAME() { return get_DATE_MONTH_NAME(); }
inline string DATE_WEEKDAY_NAME() { return get_DATE_WEEKDAY_NAME(); }
inline int TIME_HOUR() { return get_TIME_HOUR(); }
inline int TIME_MINUTE() { return get_TIME_MINUTE(); }
inline int TIME_SECOND() { return get_TIME_SECOND(); }
