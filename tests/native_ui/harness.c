/*
 * Runs one named scenario per process against a UI library loaded at run time. main fills the
 * shared table nui through load_library and calls the scenario, whose checks add to the failures
 * count that decides the exit status. xdotool and other shell commands run as child processes;
 * run_pumping turns the library's event loop on this thread until the child ends, so windows can
 * react meanwhile. The helpers that pump call through nui, so load_library must have succeeded
 * before them.
 */
#define _GNU_SOURCE
#include "harness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>

struct nui_api nui;
int failures = 0;

int load_library(const char* path) {
  /* RTLD_NOW resolves the library's symbols at load time, so an unresolved one fails here and not
     halfway through a scenario. The handle is never closed because nui keeps pointers into the
     library. */
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 0;
  }
  int ok = 1;
/* A missing name clears ok but does not stop the expansion, so one run lists all missing exports.
   The void** store puts dlsym's object pointer into a function pointer without a direct cast
   between the two kinds. */
#define NUI_LOAD(name)                                             \
  *(void**)&nui.name = dlsym(library, "zoq_nui_" #name);           \
  if (!nui.name) {                                                 \
    fprintf(stderr, "missing export zoq_nui_%s\n", #name);         \
    ok = 0;                                                        \
  }
  NUI_FUNCTIONS(NUI_LOAD)
#undef NUI_LOAD
  return ok;
}

/* A failed check counts and prints but does not end the scenario, so one early failure can bring
   others after it. */
void check_at(int ok, const char* file, int line, const char* what) {
  if (ok) return;
  ++failures;
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
}

void check_int_at(long long got, long long want, const char* file, int line, const char* what) {
  if (got == want) return;
  ++failures;
  fprintf(stderr, "%s:%d: %s is %lld, expected %lld\n", file, line, what, got, want);
}

void check_str_at(const char* got, const char* want, const char* file, int line, const char* what) {
  /* A null got is a failure and prints as (null); want must not be null. */
  if (got && strcmp(got, want) == 0) return;
  ++failures;
  fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", file, line, what, got ? got : "(null)", want);
}

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void pause_briefly(void) {
  const struct timespec t = {0, 5 * 1000 * 1000};
  nanosleep(&t, NULL);
}

static pid_t start_shell(const char* command, int output_fd) {
  const pid_t child = fork();
  if (child == 0) {
    if (output_fd >= 0) dup2(output_fd, 1);
    execl("/bin/sh", "sh", "-c", command, (char*)NULL);
    /* _exit skips the exit handlers and stdio buffers copied from the parent, which a plain exit
       would run and flush a second time. */
    _exit(127);
  }
  return child;
}

/* Appends what the pipe holds now to `output` (cut to `size`). */
static void read_available(int fd, char* output, size_t size, size_t* used) {
  char chunk[512];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    /* One byte stays reserved for the terminator: with size 256 and 250 used, room is 5. Bytes
       beyond that are still read and dropped, so a talkative child does not block on a full pipe. */
    const size_t room = size > *used + 1 ? size - *used - 1 : 0;
    const size_t take = (size_t)got < room ? (size_t)got : room;
    if (output) memcpy(output + *used, chunk, take);
    *used += take;
  }
}

int run_pumping(const char* command, char* output, size_t size) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t child = start_shell(command, pipe_fds[1]);
  close(pipe_fds[1]);
  /* A blocking read would stop the pumping for as long as the child stays silent. */
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  size_t used = 0;
  int status = -1;
  while (waitpid(child, &status, WNOHANG) != child) {
    nui.pump();
    read_available(pipe_fds[0], output, size, &used);
    pause_briefly();
  }
  /* Collects what the child wrote between the last read in the loop and its exit. */
  read_available(pipe_fds[0], output, size, &used);
  close(pipe_fds[0]);
  if (output && size) output[used] = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(const char* command) { return start_shell(command, -1); }

/* The child must not have been reaped yet: until this waitpid its pid stays reserved, so the
   signal cannot reach an unrelated process even if the shell has already ended. */
void finish(pid_t child) {
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
}

int wait_event(int window, int* control, int* value) {
  const double deadline = now_seconds() + 10;
  while (now_seconds() < deadline) {
    /* Pumping comes first so that input which has just arrived can be queued before the queue is
       asked. */
    nui.pump();
    const int kind = nui.next_event(window, control, value);
    if (kind) return kind;
    pause_briefly();
  }
  return 0;
}

void pump_a_while(void) {
  /* 40 rounds of 5 ms make at least 200 ms. */
  for (int round = 0; round < 40; ++round) {
    nui.pump();
    pause_briefly();
  }
}

void settle(void) {
  pump_a_while();
  while (nui.next_event(0, NULL, NULL)) {
  }
}

/* Makes up to 50 tries with 0.2 s between them, about 10 s plus search time. The last test sets
   the exit status, so callers can chain with &&. The title goes unescaped into a quoted regular
   expression and must hold no quotes or pattern characters. */
void window_search_command(char* command, size_t size, const char* title) {
  /* A search fails when a window goes away while xdotool walks the tree, so
   * it is tried again until the window shows up. */
  snprintf(command, size,
           "for try in $(seq 50); do w=$(xdotool search --onlyvisible --name '^%s$' 2>/dev/null | head -n 1); "
           "[ -n \"$w\" ] && break; sleep 0.2; done; [ -n \"$w\" ]",
           title);
}

unsigned long window_xid(const char* title) {
  char search[512];
  window_search_command(search, sizeof search, title);
  char command[600];
  snprintf(command, sizeof command, "%s && echo $w", search);
  char output[256];
  run_pumping(command, output, sizeof output);
  /* When the search fails, echo does not run, the output is empty and the result is 0. */
  return strtoul(output, NULL, 10);
}

void focus_window(unsigned long xid) {
  char command[128];
  snprintf(command, sizeof command, "timeout 10 xdotool windowfocus --sync %lu", xid);
  run_pumping(command, NULL, 0);
}

void press_keys(unsigned long xid, const char* keys) {
  char command[512];
  /* One xdotool call does both steps, so typing starts after the focus wait. key gets no window of
     its own and types into whichever window has the focus. */
  snprintf(command, sizeof command, "timeout 10 xdotool windowfocus --sync %lu key --delay 30 %s", xid, keys);
  run_pumping(command, NULL, 0);
}

int send_close_request(unsigned long xid) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 0;
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  /* With an empty event mask the X server delivers the event to the client that created the
     window. Closing the display then flushes the request. */
  XSendEvent(display, xid, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 1;
}

const char* harness_path(void) {
  static char path[4096];
  if (!path[0]) {
    /* readlink adds no terminator, hence the spare byte. On failure the path stays empty and the
       next call tries again. */
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = 0;
  }
  return path;
}

int scenario_no_display(void);
int scenario_windows(void);
int scenario_controls(void);
int scenario_values(void);
int scenario_lists(void);
int scenario_keys(void);
int scenario_canvas(void);
int scenario_dialogs(void);

static const struct {
  const char* name;
  int (*run)(void);
} scenarios[] = {
    {"no_display", scenario_no_display}, {"windows", scenario_windows}, {"controls", scenario_controls},
    {"values", scenario_values},         {"lists", scenario_lists},     {"keys", scenario_keys},
    {"canvas", scenario_canvas},         {"dialogs", scenario_dialogs},
};

/* Exits with 0 on success, 1 for a failed check, load, display or close request, and 2 for bad
   usage. The close helper is handled before the library is loaded, since it talks to X directly. */
int main(int argc, char** argv) {
  /* helper step for scripts: harness close <xid> */
  if (argc == 3 && strcmp(argv[1], "close") == 0) return send_close_request(strtoul(argv[2], NULL, 0)) ? 0 : 1;
  if (argc != 3) {
    fprintf(stderr, "usage: %s <library> <scenario> | close <xid>\n", argv[0]);
    return 2;
  }
  alarm(120); /* never hang: a stuck dialog ends the run */
  if (!load_library(argv[1])) return 1;
  for (size_t i = 0; i < sizeof scenarios / sizeof scenarios[0]; ++i) {
    if (strcmp(argv[2], scenarios[i].name) != 0) continue;
    /* Scenarios other than no_display need a display, so they stop here before creating a window. */
    if (scenarios[i].run != scenario_no_display && !nui.available()) {
      fprintf(stderr, "no display: %s\n", nui.error());
      return 1;
    }
    scenarios[i].run();
    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
  }
  fprintf(stderr, "unknown scenario %s\n", argv[2]);
  return 2;
}
