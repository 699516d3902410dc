/* Modal dialogs answered with xdotool keys from a background script. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "harness.h"

/* Starts a script that waits for the dialog titled `title`, records its
 * transient link, gives it the focus, replaces its text with `typed` (when
 * given) and presses `keys`; with `close` it then asks the dialog to close.
 * A key pressed while the dialog is still coming up can be lost, so it
 * repeats until the dialog is gone. */
static pid_t answer_typing(const char* title, const char* typed, const char* keys, int close) {
  /* Collects the shell commands of one attempt in a fixed order: text, keys, close. Selecting
     everything first makes the typed text replace the old one, so a repeated attempt does not type
     it twice. */
  char steps[512] = "";
  if (typed) snprintf(steps, sizeof steps, "xdotool key ctrl+a; xdotool type --delay 50 '%s'; ", typed);
  if (keys[0]) snprintf(steps + strlen(steps), sizeof steps - strlen(steps), "xdotool key --delay 100 %s; ", keys);
  if (close) snprintf(steps + strlen(steps), sizeof steps - strlen(steps), "\"%s\" close $w; ", harness_path());
  char search[512];
  window_search_command(search, sizeof search, title);
  char command[1536];
  /* The shell stops with 1 if the search fails and with 0 once the window is no longer viewable,
     after ten attempts at most. The process id in the file name is the test's own, which lets
     test_dialogs_are_transient() find the file. */
  snprintf(command, sizeof command,
           "%s || exit 1; xprop -id $w WM_TRANSIENT_FOR > /tmp/zoq_nui_transient_%d; "
           "for attempt in 1 2 3 4 5 6 7 8 9 10; do "
           "xwininfo -id $w 2>/dev/null | grep -q IsViewable || exit 0; "
           "timeout 10 xdotool windowfocus --sync $w; %s sleep 1; done",
           search, (int)getpid(), steps);
  return spawn(command);
}

static pid_t answer(const char* title, const char* keys, int close) { return answer_typing(title, NULL, keys, close); }

/* The answers are 1 for OK, 2 for cancel, 3 for yes and 4 for no. Button sets 4 and -1 are outside
   the known ones and answer Escape as set 0 does. With set 2 Escape has no effect, so in "Escape
   alt+y" the second key gives the answer 3. */
static void test_message_boxes(void) {
  static const struct {
    int buttons;
    int icon;
    const char* keys;
    int close;
    int answer;
  } cases[] = {
      {0, 0, "Return", 0, 1},         {0, 1, "Escape", 0, 1},      {0, 0, "", 1, 1},
      {1, 2, "alt+o", 0, 1},          {1, 0, "Escape", 0, 2},      {1, 0, "", 1, 2},
      {2, 0, "Escape alt+y", 0, 3},   {2, 3, "alt+n", 0, 4},       {3, 0, "alt+y", 0, 3},
      {3, 0, "Escape", 0, 2},         {3, 0, "alt+c", 0, 2},       {4, 0, "Escape", 0, 1},
      {-1, 0, "Escape", 0, 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char title[32];
    snprintf(title, sizeof title, "message %zu", i);
    /* The script has to be running before the dialog opens, because the call below returns only
       when the dialog has been answered. */
    const pid_t child = answer(title, cases[i].keys, cases[i].close);
    /* The percent signs have to stay plain text; used as a format they would read arguments that
       do not exist. */
    const int got = nui.message_box(title, "%s %d text, not a format", cases[i].buttons, cases[i].icon);
    finish(child);
    if (got != cases[i].answer) fprintf(stderr, "message box case %zu\n", i);
    CHECK_INT(got, cases[i].answer);
  }
}

/* Labels are split at newlines and the buttons numbered from 1. Escape and closing give
   close_result if that is a button's number. In the first case that is 3; with the default button
   2, Return gives 2, and shift+Tab moves back to button 1 before Return. */
static void test_choices(void) {
  static const struct {
    const char* labels;
    int default_button;
    int close_result;
    const char* keys;
    int close;
    int answer;
  } cases[] = {
      {"Yes\nNo\nLater", 2, 3, "Escape", 0, 3},
      {"Yes\nNo\nLater", 2, 3, "Return", 0, 2},
      {"Yes\nNo\nLater", 2, 3, "shift+Tab Return", 0, 1},
      {"Yes\nNo\nLater", 2, 3, "", 1, 3},
      {"Yes\nNo", 1, 0, "Escape", 1, 0},   /* Escape does nothing, closing gives 0 */
      {"Yes\nNo", 1, 0, "Escape Return", 0, 1},
      {"Yes\nNo", 1, 7, "Escape", 0, 0},   /* 7 is no button number */
      {"OK\n", 2, 0, "Return", 0, 2},      /* a trailing newline adds an empty button */
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char title[32];
    snprintf(title, sizeof title, "choice %zu", i);
    const pid_t child = answer(title, cases[i].keys, cases[i].close);
    const int got = nui.choice(title, "Pick one", cases[i].labels, cases[i].default_button, cases[i].close_result,
                               (int)i % 4);
    finish(child);
    if (got != cases[i].answer) fprintf(stderr, "choice case %zu\n", i);
    CHECK_INT(got, cases[i].answer);
  }
  /* Without labels there is nothing to choose, so the call returns 0 at once and needs no script
     to answer it. */
  CHECK_INT(nui.choice("none", "x", "", 1, 1, 0), 0);
  CHECK_INT(nui.choice("none", "x", NULL, 1, 1, 0), 0);
}

static void test_input_boxes(void) {
  const char* text = "untouched";
  pid_t child = answer_typing("input ok", "Grüße", "Return", 0);
  CHECK_INT(nui.input_box("input ok", "Name?", "default", 0, &text), 1);
  finish(child);
  CHECK_STR(text, "Grüße");
  /* Any call that returns a string will do here. It shows that the text from input_box() lives in
     a shared buffer and has to be used or copied before the next such call. */
  const char* engine = nui.engine();
  CHECK(text == engine); /* the next string result reuses the buffer */

  text = "untouched";
  child = answer("input default", "Return", 0);
  CHECK_INT(nui.input_box("input default", "Name?", "default", 1, &text), 1);
  finish(child);
  CHECK_STR(text, "default");

  text = "untouched";
  child = answer_typing("input cancel", "abc", "Escape", 0);
  /* Cancelling gives 0 and leaves the caller's pointer as it was, here still at "untouched". */
  CHECK_INT(nui.input_box("input cancel", "Name?", "default", 0, &text), 0);
  finish(child);
  CHECK_STR(text, "untouched");

  child = answer("input null", "Return", 0);
  /* Message, default text and result pointer may all be NULL; the dialog still opens and Return
     still gives 1. */
  CHECK_INT(nui.input_box("input null", NULL, NULL, 0, NULL), 1);
  finish(child);
}

static void test_dialogs_are_transient(void) {
  const int game = nui.window_create_ex("game", 300, 200, 1);
  const unsigned long game_xid = window_xid("game");
  nui.set_dialog_parent((void*)game_xid);
  char expected[64];
  /* The wording xprop uses for a window property, with the id in hex, so it can be searched for in
     the recorded line. */
  snprintf(expected, sizeof expected, "window id # 0x%lx", game_xid);
  char path[64];
  snprintf(path, sizeof path, "/tmp/zoq_nui_transient_%d", (int)getpid());
  /* Opens each kind of dialog once under the same title. Return closes all three, and each script
     overwrites the file of the one before. */
  for (int kind = 0; kind < 3; ++kind) {
    const pid_t child = answer("linked", "Return", 0);
    const char* text = NULL;
    if (kind == 0) nui.message_box("linked", "text", 0, 0);
    if (kind == 1) nui.choice("linked", "text", "One", 1, 0, 0);
    if (kind == 2) nui.input_box("linked", "text", "", 0, &text);
    /* Waits for the script first, so the file is complete when it is read. */
    finish(child);
    char property[256] = {0};
    FILE* file = fopen(path, "r");
    if (file) {
      /* A missing or empty file leaves property empty, which fails the check below instead of
         comparing stale bytes. */
      if (!fgets(property, sizeof property, file)) property[0] = 0;
      fclose(file);
    }
    if (!strstr(property, expected)) fprintf(stderr, "dialog %d: %s\n", kind, property);
    CHECK(strstr(property, expected) != NULL);
  }
  unlink(path);
  /* The parent is cleared before its window goes, so that no later dialog is linked to a destroyed
     window. */
  nui.set_dialog_parent(NULL);
  nui.window_destroy(game);
  settle();
}

int scenario_dialogs(void) {
  test_message_boxes();
  test_choices();
  test_input_boxes();
  test_dialogs_are_transient();
  return 0;
}
