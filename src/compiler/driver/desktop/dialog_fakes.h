/*
 * Sends the dialog code down one of its two routes for as long as a fake object lives. Both
 * classes pin the answer of zenity_available when built and unpin it when destroyed. The pin, the
 * environment and the installed fallback belong to the whole process, so the lifetimes of two
 * fakes must not overlap: the first destructor would undo the setup of the other. Answers are set
 * before a dialog call and records are read after it.
 */
#pragma once

// Test doubles of the dialogs' two outlets: the fake zenity script of the
// test tree on PATH, and a recording desktop fallback layer.

#include "driver/desktop/desktop_fallback.h"
#include "driver/desktop/zenity.h"

#include "fakes/zenity_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {

// Puts tests/fakes/zenity first on PATH with an empty log and answer queue.
class FakeZenity {
public:
    FakeZenity() {
        // Null outside a running test, so the object has to be built in a test or its fixture.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // One directory per test, named "Suite.Name", keeps tests that run in parallel processes
        // from sharing a queue or a log.
        directory_ = std::filesystem::path(ZOQ_BINARY_DIR) / "test-tmp" / "zenity" /
                     (std::string(test->test_suite_name()) + "." + test->name());
        // Clears what an earlier run of the same test left, which would otherwise be answered or
        // counted again.
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // The search for zenity takes the first match in PATH order, so the fake directory goes in
        // front of an installed one. The old entries stay reachable behind it.
        setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path_).c_str(), 1);
        setenv("FAKE_ZENITY_DIR", directory_.c_str(), 1);
        // Needed besides PATH, because zenity_available keeps the result of its first search for
        // the life of the process.
        pin_zenity_available(true);
    }
    ~FakeZenity() {
        setenv("PATH", saved_path_.c_str(), 1);
        pin_zenity_available(std::nullopt);
    }

    // Lines "<status> <output>", answered in order.
    void answer(const std::vector<std::string>& lines) const {
        // Opened for appending, so a second call queues its lines behind the first ones.
        std::ofstream queue(directory_ / "queue", std::ios::app);
        for (const std::string& line : lines) queue << line << "\n";
    }

    std::vector<ZenityCall> calls() const { return read_zenity_log(directory_ / "log"); }

    // For zenity started in the background: waits until count calls are logged.
    std::vector<ZenityCall> wait_for_calls(size_t count) const {
        // Gives up after 2000 pauses of 10 ms, about 20 seconds, and returns what is there, so
        // that the test fails on its own check instead of hanging.
        for (int attempt = 0; attempt < 2000 && calls().size() < count; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return calls();
    }

private:
    std::filesystem::path directory_;
    std::string saved_path_;
};

// Hides zenity from the dialogs and records what they ask of the fallback.
class FakeDesktop : public DesktopFallback {
public:
    FakeDesktop() {
        pin_zenity_available(false);
        set_desktop_fallback(this);
    }
    ~FakeDesktop() override {
        set_desktop_fallback(nullptr);
        pin_zenity_available(std::nullopt);
    }

    // Holds copies, because the caller's filter records and folder pointer need not outlive the
    // dialog.
    struct FileDialogCall {
        std::vector<std::pair<std::string, std::string>> filters; // up to the count
        int filter_count = 0;
        bool terminated = false; // a null record follows the counted ones
        bool has_default_location = false;
        std::string default_location;
        // Starts as true so that a false seen by a test must have come from the call.
        bool allow_many = true;
    };

    // Answers of the fallback.
    bool message_box_shown = true;
    std::vector<int> button_answers; // in order; then button_answer
    int button_answer = 0;
    bool video_starts = true;
    bool window_created = true;
    int pending_events = 0;
    std::string error_text = "no portal";
    // The open-file dialog answers on another thread: these paths, or an
    // error when dialog_fails is set.
    std::vector<std::string> chosen_files;
    bool dialog_fails = false;

    // What was asked.
    std::vector<MessageBoxRequest> message_boxes;
    std::vector<std::string> window_events;
    std::vector<FileDialogCall> file_dialogs;
    int pumps = 0;
    std::thread::id callback_thread;

    // Records the request and sets an id even when message_box_shown is false. With button_answers
    // {2, 3} and button_answer 1, successive calls give 2, 3, 1, 1.
    bool show_message_box(const MessageBoxRequest& request, int& button_id) override {
        message_boxes.push_back(request);
        button_id = button_answer;
        if (!button_answers.empty()) {
            button_id = button_answers.front();
            button_answers.erase(button_answers.begin());
        }
        return message_box_shown;
    }
    bool init_video() override {
        window_events.push_back("init");
        return video_starts;
    }
    void quit_video() override { window_events.push_back("quit"); }
    DesktopWindow* create_window(const std::string& title, int width, int height, uint32_t flags) override {
        window_events.push_back("create " + title + " " + std::to_string(width) + "x" + std::to_string(height) +
                                " flags " + std::to_string(flags));
        // The handle is only the address of a member, used as a unique token. It must never be
        // dereferenced as a window.
        return window_created ? reinterpret_cast<DesktopWindow*>(&window_) : nullptr;
    }
    void set_window_title(DesktopWindow* window, const std::string& title) override {
        // "stray " marks a handle other than this fake's own, so a wrong or null window breaks the
        // comparison of the events.
        window_events.push_back(std::string(window == window_handle() ? "" : "stray ") + "title " + title);
    }
    void raise_window(DesktopWindow* window) override {
        window_events.push_back(std::string(window == window_handle() ? "" : "stray ") + "raise");
    }
    void destroy_window(DesktopWindow* window) override {
        window_events.push_back(std::string(window == window_handle() ? "" : "stray ") + "destroy");
    }
    void pump_events() override { ++pumps; }
    // The first test keeps the count from going below zero: with one event pending the answers are
    // true, then false, and the count rests at 0.
    bool poll_event() override { return pending_events > 0 && pending_events-- > 0; }
    void show_open_file_dialog(DialogFileCallback callback, void* user_data, DesktopWindow*,
                               const DialogFileFilter* filters, int filter_count, const char* default_location,
                               bool allow_many) override {
        FileDialogCall call;
        call.filter_count = filter_count;
        for (int at = 0; at < filter_count; ++at) call.filters.emplace_back(filters[at].name, filters[at].pattern);
        // Reads one record past the count, so the caller's array must hold filter_count + 1
        // records.
        call.terminated = filters[filter_count].name == nullptr && filters[filter_count].pattern == nullptr;
        call.has_default_location = default_location != nullptr;
        call.default_location = default_location ? default_location : "";
        call.allow_many = allow_many;
        file_dialogs.push_back(call);
        // Deliver later from a thread of its own, as a desktop portal would.
        std::thread([this, callback, user_data] {
            // Gives the caller time to reach its wait before the answer arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Stored before the callback, since the callback releases the caller, which may then
            // read it. The fake must live until then; the thread uses no member after the
            // callback.
            callback_thread = std::this_thread::get_id();
            if (dialog_fails) {
                callback(user_data, nullptr, -1);
                return;
            }
            std::vector<const char*> list;
            for (const std::string& file : chosen_files) list.push_back(file.c_str());
            // The null ends the list. With no chosen files it is the first entry, which means
            // cancelled.
            list.push_back(nullptr);
            callback(user_data, list.data(), 0);
        }).detach();
    }
    bool open_url(const std::string& url) override {
        window_events.push_back("open " + url);
        return true;
    }
    std::string last_error() override { return error_text; }

    DesktopWindow* window_handle() { return reinterpret_cast<DesktopWindow*>(&window_); }

private:
    int window_ = 0;
};

} // namespace ZOQ::Compiler
