// ZOQ SDK: The timer queue: named timers with callbacks, driven by the program's loop.
#pragma once

// Each timer runs its callback once its timeout has passed since it started. A callback that
// returns a number other than 0 runs again after that many milliseconds; otherwise a repeating
// timer runs again after its own timeout and any other timer ends. What a callback throws is
// appended to `failures` as "id: message" lines, and its timer ends.
class timer_queue : public zoq_managed_object {
public:
    string failures;

    timer_queue() = default;
    void set(const string& timer_id, zoq_handle<timer_callback> callback, const string& callback_data,
             uint64 milliseconds, bool repeating = false) const {
        if (!callback) zoq_raise("Null pointer access");
        timers_[timer_id.str()] = entry{std::move(callback), callback_data, milliseconds, now(), repeating, ++made_};
    }
    void set(const string& timer_id, zoq_handle<timer_callback> callback, uint64 milliseconds,
             bool repeating = false) const {
        set(timer_id, std::move(callback), string(), milliseconds, repeating);
    }
    uint64 elapsed(const string& timer_id) const {
        const entry* found = find(timer_id);
        return found ? now() - found->start : 0;
    }
    uint64 timeout(const string& timer_id) const {
        const entry* found = find(timer_id);
        return found ? found->timeout : 0;
    }
    bool exists(const string& timer_id) const { return find(timer_id) != nullptr; }
    bool restart(const string& timer_id) const {
        entry* found = find(timer_id);
        if (found) found->start = now();
        return found != nullptr;
    }
    bool is_repeating(const string& timer_id) const {
        const entry* found = find(timer_id);
        return found && found->repeating;
    }
    bool set_timeout(const string& timer_id, uint64 milliseconds, bool repeating = false) const {
        entry* found = find(timer_id);
        if (found) found->timeout = milliseconds, found->repeating = repeating;
        return found != nullptr;
    }
    bool delete_key(const string& timer_id) const { return timers_.erase(timer_id.str()) > 0; }
    // Runs every timer that is due, without the limits of loop().
    void flush() const { run_due(0, UINT64_MAX); }
    // Removes every timer and the failures.
    void reset() const {
        timers_.clear();
        const_cast<timer_queue*>(this)->failures = string();
    }
    zoq_handle<zoq_array<string>> list_timers() const {
        auto names = zoq_make_handle<zoq_array<string>>();
        for (const auto& [name, timer] : timers_) names->insert_last(string(name));
        return names;
    }
    uint size() const { return static_cast<uint>(timers_.size()); }
    // Runs the due timers, the most overdue first, at most `max_timers` of them (0: all). A
    // repeating timer more than `max_catchup_milliseconds` late starts again from now rather
    // than running once for each period it missed. True when any timer ran.
    bool loop(int max_timers = 0, int max_catchup_milliseconds = 100) const {
        return run_due(max_timers > 0 ? static_cast<size_t>(max_timers) : 0,
                       static_cast<uint64>(std::max(max_catchup_milliseconds, 0)));
    }
    // Milliseconds until the next timer is due, at most `max`.
    uint64 ticks_to_next_event(uint64 max = 100) const {
        const uint64 current = now();
        uint64 next = max;
        for (const auto& [name, timer] : timers_) {
            const uint64 due = timer.start + timer.timeout;
            next = std::min(next, due > current ? due - current : 0);
        }
        return next;
    }

private:
    struct entry {
        zoq_handle<timer_callback> callback;
        string data;
        uint64 timeout, start;
        bool repeating;
        uint64 serial;
    };
    mutable std::map<std::string, entry> timers_;
    mutable uint64 made_ = 0;

    static uint64 now() {
        using namespace std::chrono;
        return static_cast<uint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    entry* find(const string& timer_id) const {
        const auto found = timers_.find(timer_id.str());
        return found == timers_.end() ? nullptr : &found->second;
    }
    bool run_due(size_t limit, uint64 catchup) const {
        const uint64 current = now();
        std::vector<std::tuple<uint64, std::string, uint64>> due; // due time, name, serial
        for (const auto& [name, timer] : timers_)
            if (current - timer.start >= timer.timeout)
                due.emplace_back(timer.start + timer.timeout, name, timer.serial);
        std::sort(due.begin(), due.end());
        if (limit && due.size() > limit) due.resize(limit);
        for (const auto& [when, name, serial] : due) {
            // An earlier callback may have replaced or deleted this timer.
            auto found = timers_.find(name);
            if (found == timers_.end() || found->second.serial != serial) continue;
            const entry timer = found->second;
            uint64 next = 0;
            try {
                next = timer.callback(string(name), timer.data);
            } catch (const std::exception& error) {
                const_cast<timer_queue*>(this)->failures = string(failures.str() + name + ": " + error.what() + "\n");
                timer_ended(name, serial);
                continue;
            }
            found = timers_.find(name);
            if (found == timers_.end() || found->second.serial != serial) continue;
            entry& running = found->second;
            if (next) {
                running.timeout = next, running.start = now();
            } else if (running.repeating) {
                running.start =
                    current - running.start - running.timeout > catchup ? now() : running.start + running.timeout;
            } else {
                timers_.erase(found);
            }
        }
        return !due.empty();
    }
    void timer_ended(const std::string& name, uint64 serial) const {
        const auto found = timers_.find(name);
        if (found != timers_.end() && found->second.serial == serial) timers_.erase(found);
    }
};
