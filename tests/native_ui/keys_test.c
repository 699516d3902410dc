/* Input through xdotool: forwarded window keys, list boundary keys and
 * double-clicks, default and cancel buttons, and canvas keys. */
#include <stdio.h>

#include "harness.h"

/* The next event of `window` that is not a focus change; 0 after a timeout. */
static int next_non_focus(int window, int* control, int* value) {
  int kind;
  /* Focusing a window or control can queue focus events ahead of the one a test wants. Each
     skipped event starts a new wait of up to ten seconds. */
  while ((kind = wait_event(window, control, value)) == NATIVE_UI_EVENT_FOCUS) {
  }
  return kind;
}

/* Types each key followed by a semicolon, whose code 51 serves as a marker. A forwarded key must
   give its own code and then 51: Prior gives 75, 51. A key with game_code 0, such as Print, must
   give 51 at once, which proves that it queued nothing without waiting for a timeout. */
static void test_forwarded_keys(void) {
  /* shift+a expects the same code as a, and the marker must follow directly, so the shift press
     may not queue a key event of its own. */
  static const struct {
    const char* key;
    int game_code; /* 0: not forwarded */
  } cases[] = {{"a", 4},        {"shift+a", 4},  {"z", 29},      {"1", 30},      {"0", 39},
               {"F5", 62},      {"F12", 69},     {"Prior", 75},  {"Next", 78},   {"Print", 0},
               {"minus", 45},   {"slash", 56},   {"Up", 82},     {"KP_Enter", 88}, {"Delete", 76},
               {"BackSpace", 42}, {"space", 44}, {"Scroll_Lock", 0}};
  const int window = nui.window_create_ex("forwarding", 300, 200, 1);
  const unsigned long xid = window_xid("forwarding");
  nui.window_forward_keys(window, 1);
  /* Drops the events of creating and showing the window, which would otherwise be read as the
     first key's result. */
  settle();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char keys[64];
    /* the second key marks the end of what the first one queued */
    snprintf(keys, sizeof keys, "%s semicolon", cases[i].key);
    press_keys(xid, keys);
    /* Starting control at -1 makes the later check for 0 prove that the call wrote it. */
    int control = -1, value = 0;
    if (cases[i].game_code) {
      CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
      /* The check's message names the variable and the numbers but not the key, so the key is
         printed first. */
      if (value != cases[i].game_code) fprintf(stderr, "key %s\n", cases[i].key);
      CHECK_INT(value, cases[i].game_code);
      CHECK_INT(control, 0);
    }
    CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
    if (value != 51) fprintf(stderr, "key %s queued %d\n", cases[i].key, value);
    CHECK_INT(value, 51);
  }
  nui.window_forward_keys(window, 0);
  press_keys(xid, "a");
  /* With forwarding off the semicolon would not arrive either, so a fixed time of pumping takes
     the marker's place. */
  pump_a_while();
  CHECK_INT(nui.next_event(window, NULL, NULL), 0);
  nui.window_destroy(window);
  settle();
}

/* A single-selection list reports a key event when an arrow would leave its items: value 1 for Up
   at index 0, value 2 for Down at the last index, here 2 of three items. Return reports a press of
   the list, and a multiselect list reports no boundary at all. */
static void test_list_keys(void) {
  const int window = nui.window_create_ex("list keys", 300, 300, 1);
  const int list = nui.control_create(window, 0, NATIVE_UI_LIST, "", 0);
  const int multi = nui.control_create(window, 0, NATIVE_UI_LIST, "", NATIVE_UI_MULTISELECT);
  for (int i = 0; i < 3; ++i) {
    nui.list_insert(list, -1, "item");
    nui.list_insert(multi, -1, "item");
  }
  const unsigned long xid = window_xid("list keys");
  focus_window(xid);
  nui.focus(list);
  nui.list_set_index(list, 0);
  settle();
  int control = 0, value = 0;
  press_keys(xid, "Up");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(control, list);
  CHECK_INT(value, 1);
  CHECK_INT(nui.list_get_index(list), 0);

  nui.list_set_index(list, 2);
  /* Moving the index from code may queue events; they are dropped so that the next one read
     belongs to the Down key. */
  settle();
  press_keys(xid, "Down");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(control, list);
  CHECK_INT(value, 2);
  settle(); /* the key still moves the list's own cursor */

  press_keys(xid, "Return");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, list);
  pump_a_while();
  CHECK_INT(nui.next_event(window, NULL, NULL), 0); /* consumed */

  /* The same Up at index 0 that gave value 1 on the single list. Other events may still arrive
     here, but each must carry value 0. */
  nui.focus(multi);
  nui.list_set_index(multi, 0);
  settle();
  press_keys(xid, "Up");
  pump_a_while();
  while (nui.next_event(window, &control, &value)) CHECK_INT(value, 0); /* no boundary keys */
  nui.window_destroy(window);
  settle();
}

/* Runs the same Return and Escape presses on a frame and on a dialog window, because the two
   handle these keys in different ways. Focus starts on a check box, which has no use of its own
   for Return, so the key must reach the default button. */
static void test_default_and_cancel_buttons(void) {
  const int frame = nui.window_create_ex("buttons frame", 300, 300, 1);
  const int check = nui.control_create(frame, 0, NATIVE_UI_CHECKBOX, "check", 0);
  const int input = nui.control_create(frame, 0, NATIVE_UI_INPUT, "", 0);
  const int ok = nui.control_create(frame, 0, NATIVE_UI_BUTTON, "OK", NATIVE_UI_DEFAULT);
  const int cancel = nui.control_create(frame, 0, NATIVE_UI_BUTTON, "Cancel", NATIVE_UI_CANCEL);
  const unsigned long xid = window_xid("buttons frame");
  focus_window(xid);
  nui.focus(check);
  settle();
  int control = 0;
  press_keys(xid, "Return");
  CHECK_INT(next_non_focus(frame, &control, NULL), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, ok);
  press_keys(xid, "Escape");
  CHECK_INT(next_non_focus(frame, &control, NULL), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, cancel);
  /* A focused input takes Return for itself: the event names the input and not the default button. */
  nui.focus(input);
  settle();
  press_keys(xid, "Return");
  CHECK_INT(next_non_focus(frame, &control, NULL), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, input);
  /* Without a cancel button Escape becomes a close request for the window, reported with control
     0. The test still destroys the frame itself. */
  nui.control_destroy(cancel);
  settle();
  press_keys(xid, "Escape");
  CHECK_INT(next_non_focus(frame, &control, NULL), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(control, 0);
  /* Events left over from the frame do no harm, since later reads ask for the dialog's events and
     settle empties the queue first. */
  nui.window_destroy(frame);

  /* dialog windows leave Enter and Escape to wxWidgets, which press the
   * default button and the one with the cancel id */
  const int dialog = nui.window_create("buttons dialog", 300, 200);
  const int dialog_check = nui.control_create(dialog, 0, NATIVE_UI_CHECKBOX, "check", 0);
  const int dialog_ok = nui.control_create(dialog, 0, NATIVE_UI_BUTTON, "OK", NATIVE_UI_DEFAULT);
  const int dialog_cancel = nui.control_create(dialog, 0, NATIVE_UI_BUTTON, "Cancel", NATIVE_UI_CANCEL);
  const unsigned long dialog_xid = window_xid("buttons dialog");
  focus_window(dialog_xid);
  nui.focus(dialog_check);
  settle();
  press_keys(dialog_xid, "Return");
  CHECK_INT(next_non_focus(dialog, &control, NULL), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, dialog_ok);
  press_keys(dialog_xid, "Escape");
  CHECK_INT(next_non_focus(dialog, &control, NULL), NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, dialog_cancel);
  nui.window_destroy(dialog);
  settle();
}

/* A focused keyboard area reports its keys under its own id and in another numbering than
   forwarded window keys: Prior is 366 here but 75 there. */
static void test_canvas_keys(void) {
  const int window = nui.window_create_ex("canvas keys", 400, 300, 1);
  const int canvas = nui.control_create(window, 0, NATIVE_UI_KEYBOARD_AREA, "", 0);
  const int after = nui.control_create(window, 0, NATIVE_UI_BUTTON, "after", 0);
  const unsigned long xid = window_xid("canvas keys");
  focus_window(xid);
  nui.focus(canvas);
  settle();
  CHECK_INT(nui.get_focus(window), canvas);
  int control = 0, value = 0;
  press_keys(xid, "Prior");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(control, canvas);
  CHECK_INT(value, 366);
  /* One press of q gives two events, the key as upper case Q and then the character as typed. The
     first event read must be the key, so the Prior press before it may not have queued a
     character. */
  press_keys(xid, "q");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(value, 'Q');
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_CHARACTER);
  CHECK_INT(value, 'q');
  /* Both arrows are typed before reading, so the queue must keep their order, 315 and then 314,
     with no character event between them. */
  press_keys(xid, "Up Left");
  pump_a_while();
  CHECK_INT(nui.get_focus(window), canvas); /* arrows stay with the canvas */
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(value, 315);
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(value, 314);
  /* Tab is reported to the canvas and still moves the focus on to the button. The focus is checked
     after more pumping, as it may change later than the key event. */
  press_keys(xid, "Tab");
  CHECK_INT(next_non_focus(window, &control, &value), NATIVE_UI_EVENT_KEY);
  CHECK_INT(value, 9);
  pump_a_while();
  CHECK_INT(nui.get_focus(window), after);
  nui.window_destroy(window);
  settle();
}

static void test_list_double_click(void) {
  const int window = nui.window_create_ex("list clicks", 300, 300, 1);
  const int list = nui.control_create(window, 0, NATIVE_UI_LIST, "", 0);
  nui.list_insert(list, -1, "first");
  nui.list_insert(list, -1, "second");
  const unsigned long xid = window_xid("list clicks");
  focus_window(xid);
  settle();
  char command[160];
  /* The point is relative to the window and must fall on the first row, which the index check at
     the end confirms. The 80 ms between clicks keeps them close enough to count as a double-click. */
  snprintf(command, sizeof command, "xdotool mousemove --window %lu 30 14 click --repeat 2 --delay 80 1", xid);
  run_pumping(command, NULL, 0);
  int control = 0;
  CHECK_INT(next_non_focus(window, &control, NULL), NATIVE_UI_EVENT_CHANGED);
  CHECK_INT(control, list);
  int kind;
  /* The two clicks may report more than one selection change, so the rest are skipped until the
     press arrives. A timeout gives 0 and fails the check below. */
  while ((kind = next_non_focus(window, &control, NULL)) == NATIVE_UI_EVENT_CHANGED) {
  }
  CHECK_INT(kind, NATIVE_UI_EVENT_PRESSED);
  CHECK_INT(control, list);
  CHECK_INT(nui.list_get_index(list), 0);
  nui.window_destroy(window);
  settle();
}

/* Each test destroys its windows and settles before the next one starts, so no events carry over.
   main ignores the return value and goes by the failures count. */
int scenario_keys(void) {
  test_forwarded_keys();
  test_list_keys();
  test_list_double_click();
  test_default_and_cancel_buttons();
  test_canvas_keys();
  return 0;
}
