/* List boxes and choices: items, selection and check marks. */
#include "harness.h"

/* Index -1 appends, so the items keep the order of the array. */
static void fill(int list, const char* const* items, int count) {
  for (int i = 0; i < count; ++i) nui.list_insert(list, -1, items[i]);
}

/* Lists and choices must pass the same item checks, so both types go through one loop. */
static void test_items(void) {
  const int window = nui.window_create_ex("items", 300, 400, 1);
  const int types[] = {NATIVE_UI_LIST, NATIVE_UI_CHOICE};
  for (size_t t = 0; t < 2; ++t) {
    const int list = nui.control_create(window, 0, types[t], "items", 0);
    /* The start leaves gaps for three inserts: f at the end gives b d e f, a at 0 gives a b d e f,
       and c at 2 completes a to f. Each insert returns the index where the item landed, so 99 on
       three items returns 3. */
    const char* const items[] = {"b", "d", "e"};
    fill(list, items, 3);
    CHECK_INT(nui.list_insert(list, 99, "f"), 3); /* past the end appends */
    CHECK_INT(nui.list_insert(list, 0, "a"), 0);
    CHECK_INT(nui.list_insert(list, 2, "c"), 2);
    CHECK_INT(nui.list_count(list), 6);
    const char* const expected[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) CHECK_STR(nui.list_get(list, i), expected[i]);
    /* Reading outside the items gives an empty string and not null, which CHECK_STR would count as
       a failure. */
    CHECK_STR(nui.list_get(list, 6), "");
    CHECK_STR(nui.list_get(list, -1), "");

    nui.list_set(list, 5, "F");
    /* With six items the last index is 5, so 6 is already out of range. The count of 5 below shows
       that this call added nothing and that removing index 9 did nothing. */
    nui.list_set(list, 6, "ignored");
    CHECK_STR(nui.list_get(list, 5), "F");
    nui.list_remove(list, 0);
    nui.list_remove(list, 9);
    CHECK_INT(nui.list_count(list), 5);
    CHECK_STR(nui.list_get(list, 0), "b");

    CHECK_INT(nui.list_get_index(list), -1);
    nui.list_set_index(list, 2);
    CHECK_INT(nui.list_get_index(list), 2);
    nui.list_set_index(list, -1); /* keeps the selection */
    CHECK_INT(nui.list_get_index(list), 2);
    /* Only 0 to 4 exist by now, so 7 is ignored and the selection stays at 2. */
    nui.list_set_index(list, 7);
    CHECK_INT(nui.list_get_index(list), 2);
    nui.list_clear(list);
    CHECK_INT(nui.list_count(list), 0);
  }
  /* choices have no per-item selection; other types have no items */
  const int choice = nui.control_create(window, 0, NATIVE_UI_CHOICE, "choice", 0);
  nui.list_insert(choice, -1, "x");
  nui.list_set_selected(choice, 0, 1);
  CHECK_INT(nui.list_is_selected(choice, 0), 0);
  CHECK_INT(nui.list_get_index(choice), -1);
  const int button = nui.control_create(window, 0, NATIVE_UI_BUTTON, "button", 0);
  /* A control without items answers -1 for an insert or index and 0 for a count. */
  CHECK_INT(nui.list_insert(button, 0, "x"), -1);
  CHECK_INT(nui.list_count(button), 0);
  CHECK_INT(nui.list_get_index(button), -1);
  nui.window_destroy(window);
  settle();
}

static void test_selection_and_checks(void) {
  const int window = nui.window_create_ex("selection", 300, 500, 1);
  const char* const items[] = {"zero", "one", "two", "three", "four"};
  const int multi = nui.control_create(window, 0, NATIVE_UI_LIST, "multi", NATIVE_UI_MULTISELECT);
  fill(multi, items, 5);
  /* With 4 and then 2 selected the list reports index 2; once 2 is cleared it reports 4, so the
     other selection survived. */
  nui.list_set_selected(multi, 4, 1);
  nui.list_set_selected(multi, 2, 1);
  CHECK_INT(nui.list_get_index(multi), 2);
  CHECK_INT(nui.list_is_selected(multi, 4), 1);
  nui.list_set_selected(multi, 2, 0);
  CHECK_INT(nui.list_is_selected(multi, 2), 0);
  CHECK_INT(nui.list_get_index(multi), 4);
  nui.list_set_index(multi, 1); /* replaces the whole selection */
  CHECK_INT(nui.list_is_selected(multi, 4), 0);
  CHECK_INT(nui.list_is_selected(multi, 1), 1);
  /* On a multiselect list -1 clears the selection, unlike on the single-selection list in
     test_items, which keeps its own. */
  nui.list_set_index(multi, -1);
  CHECK_INT(nui.list_get_index(multi), -1);

  const int single = nui.control_create(window, 0, NATIVE_UI_LIST, "single", 0);
  fill(single, items, 5);
  nui.list_set_selected(single, 3, 1);
  CHECK_INT(nui.list_get_index(single), 3);
  CHECK_INT(nui.list_is_selected(single, 3), 1);
  /* Selecting a second item in a single-selection list drops the first. */
  nui.list_set_selected(single, 1, 1);
  CHECK_INT(nui.list_is_selected(single, 3), 0);
  CHECK_INT(nui.list_is_checked(single, 1), 0);
  /* This list was made without the checkable flag, so setting a check mark has no effect. */
  nui.list_set_checked(single, 1, 1);
  CHECK_INT(nui.list_is_checked(single, 1), 0);

  const int checks = nui.control_create(window, 0, NATIVE_UI_LIST, "checks", NATIVE_UI_CHECKABLE);
  fill(checks, items, 5);
  nui.list_set_checked(checks, 3, 1);
  /* Index 9 is beyond the five items and must be ignored. */
  nui.list_set_checked(checks, 9, 1);
  CHECK_INT(nui.list_is_checked(checks, 3), 1);
  CHECK_INT(nui.list_is_checked(checks, 2), 0);
  nui.list_set_checked(checks, 3, 0);
  CHECK_INT(nui.list_is_checked(checks, 3), 0);
  nui.window_destroy(window);
  settle();
}

int scenario_lists(void) {
  test_items();
  test_selection_and_checks();
  return 0;
}
