/* Start-up, the event queue, returned strings and top-level windows. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "harness.h"

/* The reason for a failed start appears only once available() has been asked: error() is empty
   before that and filled afterwards. From then on the calls return a neutral value: 0 for ids,
   events and answers, -1 for a list index and empty text for strings. */
int scenario_no_display(void) {
  CHECK_STR(nui.error(), "");
  CHECK_INT(nui.available(), 0);
  CHECK_STR(nui.error(), "the wxWidgets library could not start (no display?)");
  CHECK_INT(nui.available(), 0);
  nui.pump();
  CHECK_INT(nui.window_create_ex("w", 10, 10, 1), 0);
  CHECK_INT(nui.window_create(NULL, 10, 10), 0);
  CHECK_INT(nui.control_create(1, 0, NATIVE_UI_BUTTON, "b", 0), 0);
  CHECK_INT(nui.message_box("t", "x", 0, 0), 0);
  CHECK_INT(nui.choice("t", "x", "a\nb", 1, 1, 0), 0);
  /* The pointer starts at a marker text, so the check after the call shows that an input box that
     could not open leaves the caller's variable as it was. */
  const char* text = "untouched";
  CHECK_INT(nui.input_box("t", "p", "d", 0, &text), 0);
  CHECK_STR(text, "untouched");
  CHECK_INT(nui.next_event(0, NULL, NULL), 0);
  CHECK_STR(nui.window_get_title(1), "");
  CHECK_STR(nui.get_text(1), "");
  CHECK_INT(nui.list_get_index(1), -1);
  nui.window_attach(1);
  nui.canvas_rectangle(1, 0, 0, 5, 5, 0, 1);
  return 0;
}

/* Returns 1 only if the output holds a geometry line and both numbers were read: "Geometry:
   640x480" gives two conversions. Without such a line the caller's width and height keep their
   values. */
static unsigned long geometry_of(unsigned long xid, int* width, int* height) {
  char command[128];
  char output[256];
  snprintf(command, sizeof command, "xdotool getwindowgeometry %lu", xid);
  run_pumping(command, output, sizeof output);
  const char* geometry = strstr(output, "Geometry: ");
  return geometry && sscanf(geometry, "Geometry: %dx%d", width, height) == 2;
}

/* The copy is made on this thread because the returned text lives in a buffer of the calling
   thread. At most 63 bytes are copied and strncpy may add no terminator, so the caller has to pass
   64 zeroed bytes. */
static void* engine_on_other_thread(void* result) {
  const char* text = nui.engine();
  strncpy(result, text, 63);
  return NULL;
}

static void test_ids_strings_and_unknown_ids(void) {
  CHECK_STR(nui.error(), "");
  const int first = nui.window_create_ex("ids one", 0, -5, 1);
  const int control = nui.control_create(first, 0, NATIVE_UI_BUTTON, "b", 0);
  const int second = nui.window_create("ids two", 200, 100);
  /* Windows and controls draw from one id sequence that starts at 1, so the button made between
     the two windows takes 2. The numbers hold only if nothing was created earlier in the process,
     so this test has to come first in scenario_windows. */
  CHECK_INT(first, 1);
  CHECK_INT(control, 2);
  CHECK_INT(second, 3);
  CHECK_INT(nui.window_is_shown(first), 1);
  int width = 0, height = 0;
  CHECK(geometry_of(window_xid("ids one"), &width, &height));
  CHECK_INT(width, 640);
  CHECK_INT(height, 480);

  nui.window_set_title(second, "Grüße");
  const char* title = nui.window_get_title(second);
  CHECK_STR(title, "Grüße");
  /* This call overwrites the text that title points to, so the title had to be compared before it. */
  const char* engine = nui.engine();
  CHECK(strncmp(engine, "wxWidgets 3.2", 13) == 0);
  CHECK(title == engine); /* one buffer per thread */
  char other[64] = {0};
  pthread_t thread;
  nui.window_get_title(second);
  pthread_create(&thread, NULL, engine_on_other_thread, other);
  pthread_join(thread, NULL);
  CHECK_STR(nui.window_get_title(second), "Grüße");
  CHECK(strncmp(other, "wxWidgets", 9) == 0);

  nui.window_show(second, 0);
  CHECK_INT(nui.window_is_shown(second), 0);
  nui.window_show(second, 1);
  CHECK_INT(nui.window_is_shown(second), 1);

  /* unregistered ids */
  CHECK_STR(nui.window_get_title(999), "");
  CHECK_INT(nui.window_is_shown(999), 0);
  CHECK_INT(nui.control_type(999), 0);
  CHECK_STR(nui.get_caption(999), "");
  CHECK_STR(nui.get_text(999), "");
  CHECK_STR(nui.list_get(999, 0), "");
  CHECK_INT(nui.list_insert(999, 0, "x"), -1);
  CHECK_INT(nui.list_get_index(999), -1);
  CHECK_INT(nui.list_count(999), 0);
  CHECK(nui.get_value(999) == 0);
  CHECK_INT(nui.get_focus(999), 0);
  CHECK_INT(nui.control_create(999, 0, NATIVE_UI_BUTTON, "b", 0), 0);
  nui.window_destroy(first);
  nui.window_destroy(second);
  settle();
}

static void test_close_requests_and_queue_order(void) {
  const int a = nui.window_create_ex("queue a", 200, 100, 1);
  const int b = nui.window_create("queue b", 200, 100);
  const unsigned long xa = window_xid("queue a");
  const unsigned long xb = window_xid("queue b");
  settle();
  /* Both start at -1, so the zeros below must have been written by the call. Control 0 means that
     the event belongs to the window itself. */
  int control = -1, value = -1;
  send_close_request(xa);
  CHECK_INT(wait_event(0, &control, &value), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(control, 0);
  CHECK_INT(value, 0);
  settle();
  CHECK_INT(nui.next_event(0, NULL, NULL), 0); /* exactly one */
  CHECK_INT(nui.window_is_shown(a), 1);       /* and the window stays */

  /* two events of a, then one of b: b's is taken first when asked for */
  send_close_request(xa);
  send_close_request(xa);
  send_close_request(xb);
  pump_a_while();
  /* The queue holds a, a, b. Asking for b passes over the two older events and leaves them for the
     two calls with id 0, which take the next event of whichever window has one. */
  CHECK_INT(nui.next_event(b, &control, &value), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(nui.next_event(b, NULL, NULL), 0);
  control = -1;
  CHECK_INT(nui.next_event(0, NULL, NULL), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(nui.next_event(0, &control, NULL), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(control, 0);
  CHECK_INT(nui.next_event(0, &control, &value), 0);
  nui.window_destroy(a);
  nui.window_destroy(b);
  settle();
}

static void test_clear_and_destroy_drop_events(void) {
  const int window = nui.window_create_ex("clearing", 300, 200, 1);
  const int first = nui.control_create(window, 0, NATIVE_UI_BUTTON, "one", 0);
  const int second = nui.control_create(window, 0, NATIVE_UI_CHECKBOX, "two", 0);
  const int group = nui.control_create(window, 0, NATIVE_UI_GROUP, "group", 0);
  const int panel = nui.control_create(window, 0, NATIVE_UI_PANEL, "panel", 0);
  const int tabs = nui.control_create(window, 0, NATIVE_UI_TAB_PANEL, "tabs", 0);
  /* None of these is a direct child of the window, so clearing has to reach through the group, the
     panel and the tab page to unregister them. */
  const int inner[] = {
      nui.control_create(window, group, NATIVE_UI_INPUT, "in group", 0),
      nui.control_create(window, panel, NATIVE_UI_CANVAS, "in panel", 0),
      nui.control_create(window, tabs, NATIVE_UI_BUTTON, "page", 0),
      /* given another window's id, but placed inside this one */
      nui.control_create(window + 100, panel, NATIVE_UI_BUTTON, "elsewhere", 0),
  };
  const unsigned long xid = window_xid("clearing");
  settle();
  focus_window(xid);
  /* Moving the focus queues events for controls. One is awaited to prove that they arrive; any
     others must vanish with the controls when the window is cleared. */
  nui.focus(first);
  nui.focus(second);
  int control = 0;
  CHECK_INT(wait_event(window, &control, NULL), NATIVE_UI_EVENT_FOCUS);
  send_close_request(xid);
  pump_a_while();

  nui.window_clear(window);
  CHECK_INT(nui.control_type(first), 0);
  CHECK_INT(nui.control_type(second), 0);
  for (size_t i = 0; i < sizeof inner / sizeof inner[0]; ++i) {
    CHECK(inner[i] != 0);
    CHECK_INT(nui.control_type(inner[i]), 0);
  }
  /* The close request was queued last, yet it is the next event now: the controls' events are gone
     and the window's own one is kept. */
  CHECK_INT(nui.next_event(window, &control, NULL), NATIVE_UI_EVENT_CLOSE);
  CHECK_INT(control, 0);
  CHECK_INT(nui.next_event(window, NULL, NULL), 0);
  /* the window can be filled again */
  const int again = nui.control_create(window, 0, NATIVE_UI_BUTTON, "again", 0);
  CHECK_INT(nui.control_type(again), NATIVE_UI_BUTTON);
  const int again_panel = nui.control_create(window, 0, NATIVE_UI_PANEL, "panel", 0);
  const int stranger = nui.control_create(window + 100, again_panel, NATIVE_UI_LABEL, "stranger", 0);

  nui.focus(again);
  send_close_request(xid);
  pump_a_while();
  nui.window_destroy(window);
  /* Unlike clearing, destroying also drops the window's own close request. */
  CHECK_INT(nui.next_event(window, NULL, NULL), 0);
  CHECK_INT(nui.control_type(again), 0);
  CHECK_INT(nui.control_type(stranger), 0);
  CHECK_STR(nui.window_get_title(window), "");
  settle();
}

static void test_transient_link(void) {
  const int game = nui.window_create_ex("game window", 300, 200, 1);
  const int tool = nui.window_create("tool window", 200, 100);
  const unsigned long game_xid = window_xid("game window");
  const unsigned long tool_xid = window_xid("tool window");
  CHECK(game_xid != 0 && tool_xid != 0);
  nui.window_attach(tool); /* no game window set: nothing happens */
  /* The handle is an X window id carried in a pointer, not an address to be read. */
  nui.set_dialog_parent((void*)game_xid);
  nui.window_attach(tool);
  char command[128];
  char output[256];
  snprintf(command, sizeof command, "xprop -id %lu WM_TRANSIENT_FOR", tool_xid);
  run_pumping(command, output, sizeof output);
  char expected[64];
  /* xprop prints the parent in hexadecimal, so id 4194311 is looked for as 0x400007. */
  snprintf(expected, sizeof expected, "window id # 0x%lx", game_xid);
  if (!strstr(output, expected)) fprintf(stderr, "xprop: %s", output);
  CHECK(strstr(output, expected) != NULL);
  /* a handle that names no window is skipped */
  nui.set_dialog_parent((void*)0x7fffff);
  nui.window_attach(game);
  pump_a_while();
  CHECK_INT(nui.window_is_shown(game), 1);
  nui.set_dialog_parent(NULL);
  nui.window_destroy(game);
  nui.window_destroy(tool);
  settle();
}

int scenario_windows(void) {
  test_ids_strings_and_unknown_ids();
  test_close_requests_and_queue_order();
  test_clear_and_destroy_drop_events();
  test_transient_link();
  return 0;
}
