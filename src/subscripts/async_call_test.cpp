// async<T> through the library's C interface: completion, failure, values
// and waiting, with workers on threads of their own.
#include "script_test_host.h"

namespace {

// The numbers expected below come from here. add(1) takes the default 42 and gives 43, and slow
// adds one for each odd i below 2000000, which makes 1000000. caught reads value inside a try, so
// a call without a result yields its exception text instead of ending the script.
const std::string functions = R"(
int add(int a, int b = 40 + 2) { return a + b; }
int64 wide() { return 1; }
int fails() { throw('bad'); return 0; }
string shout(const string &in s) { return s + '!'; }
dictionary@ made(int v) { dictionary d = {{'v', v}}; return d; }
int slow() { int s = 0; for (int i = 0; i < 2000000; i++) s += i & 1; return s; }
string caught(async<int>@ a) {
    try { int v = a.value; return 'no exception ' + v; } catch { return get_exception_info(); }
}
)";

// Sections of the expected text are split by '|'. A failed call also counts as complete, and
// reading its value throws the worker's text again, so 'bad' appears twice. An async without a
// function never completes: try_wait(0) is false and value throws.
TEST(Async, CompletesFailsAndWaits) {
    EXPECT_EQ(run(functions + R"(
        string run() {
            async<int>@ a = async<int>(add, 1);
            a.wait();
            string r = a.complete + ' ' + a.failed + ' ' + a.value + ' ' + async<int>(add, 2, 3).value + '|';
            async<string>@ s = async<string>(shout, 'hi');
            r += s.try_wait(10000) + ' ' + s.value + ' ' + int(async<dictionary@>(made, 7).value['v']) + '|';
            async<int>@ f = async<int>(fails);
            f.wait();
            r += f.complete + ' ' + f.failed + ' ' + f.exception + ' ' + caught(f) + '|';
            async<int>@ idle = async<int>();
            r += idle.complete + ' ' + idle.try_wait(0) + ' ' + caught(idle) + '|';
            async<int>@ running = async<int>(slow);
            r += running.try_wait(0) == running.complete;
            running.wait();
            return r + ' ' + running.value;
        })"),
              "true false 43 5|true hi! 7|true true bad bad|false false Object not initialized|true 1000000");
}

// Each refusal is thrown in the calling script, not stored in the async object, so attempt catches
// it before 'started'. Case 2 fails because parameter a has no default.
TEST(Async, RefusesCallsThatCannotBeStarted) {
    EXPECT_EQ(run(functions + R"(
        string attempt(int which) {
            try {
                if (which == 0) async<int>(wide);
                if (which == 1) async<int>(42);
                if (which == 2) async<int>(add);
                return 'started';
            } catch { return get_exception_info(); }
        }
        string run() { return attempt(0) + '|' + attempt(1) + '|' + attempt(2); })"),
              "return type of int64 wide() is incompatible with async result type int|"
              "First argument to async must be a callable function|Not enough arguments");
}

} // namespace
