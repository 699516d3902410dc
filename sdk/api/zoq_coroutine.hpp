// ZOQ SDK: Co-routines and sleep.
#pragma once

// "sleep" names the script's sleep, not the C library's.
inline void zoq_sleep(uint milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
#define sleep zoq_sleep

// Co-routines run on threads of their own, one at a time: the thread that created the first one
// and every co-routine form a ring, and yield hands the turn to the next member.
namespace ZOQ_Coroutine {

struct ring {
    std::mutex lock;
    std::condition_variable turn_changed;
    std::vector<uint64> members;
    uint64 turn = 0;
    uint64 next_id = 1;
};

inline ring& the_ring() {
    static ring shared;
    return shared;
}

inline uint64& member_id() {
    static thread_local uint64 id = 0;
    return id;
}

// Under the ring's lock: the member after `id`, the ring's first after its last.
inline uint64 successor(const ring& r, uint64 id) {
    const auto at = std::find(r.members.begin(), r.members.end(), id);
    return at == r.members.end() || at + 1 == r.members.end() ? r.members.front() : *(at + 1);
}

inline void wait_for_turn(ring& r, std::unique_lock<std::mutex>& held, uint64 id) {
    r.turn_changed.wait(held, [&] { return r.turn == id; });
}

// The calling thread passes the turn on and waits until it comes back.
inline void pass_turn() {
    ring& r = the_ring();
    const uint64 id = member_id();
    std::unique_lock<std::mutex> held(r.lock);
    if (id == 0 || r.members.size() < 2) return;
    r.turn = successor(r, id);
    r.turn_changed.notify_all();
    wait_for_turn(r, held, id);
}

inline void leave() {
    ring& r = the_ring();
    std::lock_guard<std::mutex> held(r.lock);
    const uint64 id = member_id();
    r.turn = r.members.size() > 1 ? successor(r, id) : 0;
    r.members.erase(std::find(r.members.begin(), r.members.end(), id));
    r.turn_changed.notify_all();
}

// Runs the co-routines that are left until each has ended.
inline void finish() {
    ring& r = the_ring();
    for (;;) {
        {
            std::lock_guard<std::mutex> held(r.lock);
            if (member_id() == 0 || r.members.size() < 2) return;
        }
        pass_turn();
    }
}

} // namespace ZOQ_Coroutine

// Gives the next co-routine its turn; without co-routines it returns at once.
inline void yield() { ZOQ_Coroutine::pass_turn(); }

// Starts `routine` as a co-routine: it first runs when the caller yields.
inline void create_coroutine(const ::coroutine& routine, const zoq_handle<::dictionary>& args) {
    // A null handle raises here, in the caller, not later on the co-routine's thread.
    const auto* handle = routine.target<zoq_handle<::coroutine>>();
    if (!routine || (handle && !*handle)) zoq_raise("Null pointer access");
    ZOQ_Coroutine::ring& r = ZOQ_Coroutine::the_ring();
    uint64 id;
    {
        std::lock_guard<std::mutex> held(r.lock);
        if (ZOQ_Coroutine::member_id() == 0) {
            ZOQ_Coroutine::member_id() = r.next_id++;
            r.members.push_back(ZOQ_Coroutine::member_id());
            r.turn = ZOQ_Coroutine::member_id();
        }
        id = r.next_id++;
        r.members.push_back(id);
    }
    std::thread([&r, id, routine, args] {
        ZOQ_Coroutine::member_id() = id;
        {
            std::unique_lock<std::mutex> held(r.lock);
            ZOQ_Coroutine::wait_for_turn(r, held, id);
        }
        routine(args);
        ZOQ_Coroutine::leave();
    }).detach();
}
