// ZOQ SDK: Timespan, datetime and calendar types.
#pragma once

#include <cstdint>

// A stopwatch over the monotonic clock that can pause and be set or adjusted. Its time units
// are `accuracy` microseconds each (1000: milliseconds). Speed-hack protection asks for the
// secure clock, which in this runtime is the monotonic clock itself.
class timer : public zoq_managed_object {
public:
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
    timer(int64 initial_elapsed, uint64 units) : accuracy(units) { set_elapsed(initial_elapsed); }
    template <std::same_as<bool> B>
    timer(int64 initial_elapsed, uint64 units, B speedhack_protection)
        : accuracy(units), secure_(speedhack_protection) {
        set_elapsed(initial_elapsed);
    }

    int64 get_elapsed() const { return nanoseconds() / unit(); }
    void set_elapsed(int64 time_units) const {
        base_ = scaled(time_units);
        started_ = now();
    }
    bool has_elapsed(int64 time_units) const { return get_elapsed() >= time_units; }
    // True once per period: the period is taken off the elapsed time, so that the cadence holds.
    bool tick(int64 time_units) const {
        if (get_elapsed() < time_units) return false;
        adjust(-time_units);
        return true;
    }
    void force(int64 elapsed) const { set_elapsed(elapsed); }
    void adjust(int64 mod_elapsed) const { base_ = saturated_add(base_, scaled(mod_elapsed)); }
    void restart() const {
        base_ = 0;
        started_ = now();
        paused_ = false;
    }
    bool get_secure() const { return secure_; }
    void set_secure(bool secure) const { secure_ = secure; }
    bool get_paused() const { return paused_; }
    bool get_running() const { return !paused_; }
    void toggle_pause() const { set_paused(!paused_); }
    bool pause() const { return set_paused(true); }
    bool resume() const { return set_paused(false); }
    // False when the timer already was in that state.
    bool set_paused(bool paused) const {
        if (paused == paused_) return false;
        if (paused)
            base_ = nanoseconds();
        else
            started_ = now();
        paused_ = paused;
        return true;
    }

private:
    mutable int64 base_ = 0;
    mutable uint64 started_ = now();
    mutable bool paused_ = false, secure_ = false;

    static uint64 now() { return ::nanoticks(); }
    int64 unit() const {
        const uint64 micro = accuracy ? accuracy : 1;
        return micro > static_cast<uint64>(INT64_MAX / 1000) ? INT64_MAX : static_cast<int64>(micro * 1000);
    }
    int64 nanoseconds() const { return paused_ ? base_ : saturated_add(base_, static_cast<int64>(now() - started_)); }
    int64 scaled(int64 time_units) const {
        int64 result;
        if (__builtin_mul_overflow(time_units, unit(), &result)) return time_units < 0 ? INT64_MIN : INT64_MAX;
        return result;
    }
    static int64 saturated_add(int64 a, int64 b) {
        int64 result;
        if (__builtin_add_overflow(a, b, &result)) return b < 0 ? INT64_MIN : INT64_MAX;
        return result;
    }
};
