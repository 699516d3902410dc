/* Creating, nesting and destroying controls, and their texts and state. */
#include <string.h>

#include "harness.h"

/* Windows and controls take their ids from one counter, so the first control gets the window's id
   plus one and each later one the next number. The checks on previous rely on nothing else being
   created in between. */
static void test_every_type_and_bad_types(void) {
  const int window = nui.window_create_ex("every type", 500, 1000, 1);
  int previous = window;
  for (int type = NATIVE_UI_BUTTON; type <= NATIVE_UI_GROUP; ++type) {
    const int id = nui.control_create(window, 0, type, "caption", 0);
    CHECK_INT(id, previous + 1);
    CHECK_INT(nui.control_type(id), type);
    CHECK_STR(nui.get_caption(id), "caption");
    previous = id;
  }
  pump_a_while();
  /* an unknown type uses up an id and reports the error */
  const int bad_types[] = {0, 22, -1};
  for (size_t i = 0; i < sizeof bad_types / sizeof bad_types[0]; ++i) {
    CHECK_INT(nui.control_create(window, 0, bad_types[i], "x", 0), 0);
    CHECK_STR(nui.error(), "unknown control type");
  }
  /* The three failures above used up previous + 1 to previous + 3, which leaves previous + 4 for
     this label. A NULL caption reads back as an empty string. */
  CHECK_INT(nui.control_create(window, 0, NATIVE_UI_LABEL, NULL, 0), previous + 4);
  CHECK_STR(nui.get_caption(previous + 4), "");
  /* a parent that is no container uses none */
  const int button = previous + 4;
  CHECK_INT(nui.control_create(window, button, NATIVE_UI_BUTTON, "x", 0), 0);
  CHECK_INT(nui.control_create(window, 999, NATIVE_UI_BUTTON, "x", 0), 0);
  /* Unlike an unknown type, a bad parent uses up no id: after two failures the next control is
     still previous + 5. */
  CHECK_INT(nui.control_create(window, 0, NATIVE_UI_LABEL, "next", 0), previous + 5);
  nui.window_destroy(window);
  settle();
}

static void test_containers(void) {
  const int window = nui.window_create_ex("containers", 400, 400, 1);
  const int tabs = nui.control_create(window, 0, NATIVE_UI_TAB_PANEL, "tabs", 0);
  /* A tab panel without pages has no selected page, shown as -1. */
  CHECK(nui.get_value(tabs) == -1);
  /* A control created directly in a tab panel becomes a page, which is a panel whatever type was
     asked for. The returned id is the page's, and real controls go into it, as on_page does below. */
  const int page_one = nui.control_create(window, tabs, NATIVE_UI_BUTTON, "First", 0);
  const int page_two = nui.control_create(window, tabs, NATIVE_UI_INPUT, "Second", 0);
  CHECK_INT(nui.control_type(page_one), NATIVE_UI_PANEL);
  CHECK_INT(nui.control_type(page_two), NATIVE_UI_PANEL);
  /* The first page is selected without a call, and adding the second one does not change that. */
  CHECK(nui.get_value(tabs) == 0);
  nui.set_value(tabs, 1);
  CHECK(nui.get_value(tabs) == 1);
  /* With two pages only 0 and 1 are valid; other values leave the selection as it was. */
  nui.set_value(tabs, -1);
  nui.set_value(tabs, 5);
  CHECK(nui.get_value(tabs) == 1);
  const int on_page = nui.control_create(window, page_two, NATIVE_UI_CHECKBOX, "on page", 0);
  CHECK_INT(nui.control_type(on_page), NATIVE_UI_CHECKBOX);

  const int panel = nui.control_create(window, 0, NATIVE_UI_PANEL, "panel", 0);
  const int in_panel = nui.control_create(window, panel, NATIVE_UI_BUTTON, "in panel", 0);
  const int group = nui.control_create(window, 0, NATIVE_UI_GROUP, "group", 0);
  const int in_group = nui.control_create(window, group, NATIVE_UI_INPUT, "in group", 0);
  const int nested = nui.control_create(window, panel, NATIVE_UI_PANEL, "nested", 0);
  const int deep = nui.control_create(window, nested, NATIVE_UI_LABEL, "deep", 0);
  CHECK(in_panel && in_group && deep);

  /* focus inside a container reports the container */
  focus_window(window_xid("containers"));
  nui.focus(in_panel);
  pump_a_while();
  CHECK_INT(nui.get_focus(window), panel);
  nui.focus(in_group);
  pump_a_while();
  CHECK_INT(nui.get_focus(window), group);
  /* An id that belongs to no window gives 0. */
  CHECK_INT(nui.get_focus(window + 100), 0);

  /* a destroyed container takes the records of its controls along */
  nui.control_destroy(panel);
  /* Covers two levels: deep sits in nested, which sits in panel, and just panel was destroyed. */
  const int gone[] = {panel, in_panel, nested, deep};
  for (size_t i = 0; i < sizeof gone / sizeof gone[0]; ++i) {
    CHECK_INT(nui.control_type(gone[i]), 0);
    CHECK_STR(nui.get_text(gone[i]), "");
    /* Writing to an id that is gone has to be harmless, as a script may still hold it. */
    nui.set_text(gone[i], "x");
  }
  nui.control_destroy(group);
  CHECK_INT(nui.control_type(in_group), 0);
  nui.set_value(in_group, 1);
  /* Destroying one page takes its controls along but leaves the other page; destroying the tab
     panel below removes that one too. */
  nui.control_destroy(page_two);
  CHECK_INT(nui.control_type(on_page), 0);
  CHECK_INT(nui.control_type(page_one), NATIVE_UI_PANEL);
  nui.control_destroy(tabs);
  CHECK_INT(nui.control_type(page_one), 0);
  pump_a_while();
  CHECK(nui.control_create(window, 0, NATIVE_UI_BUTTON, "still works", 0) != 0);
  nui.window_destroy(window);
  settle();
}

static void test_texts_and_captions(void) {
  const int window = nui.window_create_ex("texts", 400, 500, 1);
  const int input = nui.control_create(window, 0, NATIVE_UI_INPUT, "Name", 0);
  const int checkbox = nui.control_create(window, 0, NATIVE_UI_CHECKBOX, "Tick", 0);
  const int date = nui.control_create(window, 0, NATIVE_UI_DATE, "Day", 0);
  const int time = nui.control_create(window, 0, NATIVE_UI_TIME, "Hour", 0);
  const int choice = nui.control_create(window, 0, NATIVE_UI_CHOICE, "Pick", 0);
  const int button = nui.control_create(window, 0, NATIVE_UI_BUTTON, "Press", 0);
  const int memo = nui.control_create(window, 0, NATIVE_UI_INPUT, "", NATIVE_UI_MULTILINE);
  settle();

  nui.set_text(input, "Grüße");
  pump_a_while();
  CHECK_INT(nui.next_event(window, NULL, NULL), 0); /* set text raises no change */
  CHECK_STR(nui.get_text(input), "Grüße");
  nui.append_text(input, " und mehr");
  CHECK_STR(nui.get_text(input), "Grüße und mehr");
  /* Positions count characters, not UTF-8 bytes, and the end is exclusive. In "Grüße und mehr" the
     word "und" covers characters 6 to 8, while in bytes it would start at 8, since ü and ß take
     two each. */
  nui.select_text(input, 6, 9);
  CHECK_STR(nui.get_selected_text(input), "und");
  nui.set_cursor(input, 2);
  CHECK_INT(nui.get_cursor(input), 2);
  /* A control without a text cursor answers with an empty string and 0 instead of an error. */
  CHECK_STR(nui.get_selected_text(button), "");
  CHECK_INT(nui.get_cursor(button), 0);
  nui.append_text(memo, "one\n");
  nui.append_text(memo, "two");
  CHECK_STR(nui.get_text(memo), "one\ntwo");

  /* typing into a field does raise a change */
  settle();
  press_keys(window_xid("texts"), "Tab");
  nui.focus(input);
  pump_a_while();
  /* Empties the queue, so that a change found afterwards can only come from the key pressed next. */
  while (nui.next_event(window, NULL, NULL)) {
  }
  press_keys(window_xid("texts"), "x");
  int control = 0, kind;
  /* Focus events may still arrive ahead of the change and are skipped. The loop leaves kind and
     control set from the first event of another kind. */
  while ((kind = wait_event(window, &control, NULL)) == NATIVE_UI_EVENT_FOCUS) {
  }
  CHECK_INT(kind, NATIVE_UI_EVENT_CHANGED);
  CHECK_INT(control, input);

  /* The text of a checkbox is its caption, which set_text leaves alone. On the button below
     set_text does change the text, and get_caption goes on giving the caption from its creation. */
  nui.set_text(checkbox, "ignored");
  CHECK_STR(nui.get_text(checkbox), "Tick");
  nui.set_caption(checkbox, "Ticked");
  CHECK_STR(nui.get_text(checkbox), "Ticked");
  CHECK_STR(nui.get_caption(checkbox), "Ticked");
  nui.set_text(button, "Go");
  CHECK_STR(nui.get_text(button), "Go");
  CHECK_STR(nui.get_caption(button), "Press");

  nui.set_text(date, "2024-02-29");
  CHECK_STR(nui.get_text(date), "2024-02-29");
  /* Text that is no date is ignored and the earlier value stays. */
  nui.set_text(date, "not a date");
  CHECK_STR(nui.get_text(date), "2024-02-29");
  nui.set_text(time, "07:05"); /* seconds come from the current time */
  /* Compares six characters, "07:05:", and so leaves out the seconds, which cannot be predicted. */
  CHECK(strncmp(nui.get_text(time), "07:05:", 6) == 0);
  nui.set_text(time, "23:59:58");
  CHECK_STR(nui.get_text(time), "23:59:58");

  CHECK_STR(nui.get_text(choice), "");
  /* Index -1 appends, which puts red at 0 and green at 1. */
  nui.list_insert(choice, -1, "red");
  nui.list_insert(choice, -1, "green");
  CHECK_INT(nui.list_count(choice), 2);
  nui.list_set_index(choice, 1);
  CHECK_INT(nui.list_get_index(choice), 1);
  CHECK_STR(nui.get_text(choice), "green");

  /* state */
  nui.set_enabled(input, 0);
  CHECK_INT(nui.is_enabled(input), 0);
  nui.set_enabled(input, 1);
  CHECK_INT(nui.is_enabled(input), 1);
  nui.set_visible(button, 0);
  CHECK_INT(nui.is_visible(button), 0);
  nui.set_visible(button, 1);
  CHECK_INT(nui.is_visible(button), 1);
  nui.set_read_only(input, 1);
  focus_window(window_xid("texts"));
  nui.focus(input);
  pump_a_while();
  char before[64];
  /* Copied because a returned string may be overwritten by the next call that returns one. */
  strcpy(before, nui.get_text(input));
  /* The field has the focus when the key arrives, so unchanged text is due to the read-only state
     and not to a key that went elsewhere. */
  press_keys(window_xid("texts"), "y");
  pump_a_while();
  CHECK_STR(nui.get_text(input), before);
  /* These three have no getter to compare with; the test just makes sure that the calls go through
     on a live control. */
  nui.set_font(button, 20, 1);
  nui.set_colors(button, 0xFF0000, 0x000000);
  nui.set_tooltip(button, "tip");
  nui.window_destroy(window);
  settle();
}

/* An event queued before its control was destroyed is still delivered and still carries that
   control's id, although control_type() already gives 0 for it. Code that handles events has to
   expect ids that no longer exist. */
static void test_destroyed_control_keeps_its_events(void) {
  const int window = nui.window_create_ex("destroying", 300, 200, 1);
  const int first = nui.control_create(window, 0, NATIVE_UI_BUTTON, "first", 0);
  const int second = nui.control_create(window, 0, NATIVE_UI_BUTTON, "second", 0);
  focus_window(window_xid("destroying"));
  settle();
  nui.focus(second);
  pump_a_while();
  nui.control_destroy(second);
  CHECK_INT(nui.control_type(second), 0);
  int control = 0;
  CHECK_INT(nui.next_event(window, &control, NULL), NATIVE_UI_EVENT_FOCUS);
  CHECK_INT(control, second);
  CHECK_INT(nui.control_type(first), NATIVE_UI_BUTTON);
  nui.window_destroy(window);
  settle();
}

int scenario_controls(void) {
  test_every_type_and_bad_types();
  test_containers();
  test_texts_and_captions();
  test_destroyed_control_keeps_its_events();
  return 0;
}
