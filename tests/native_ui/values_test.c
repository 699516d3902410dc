/* Values and ranges: check boxes, toggles, sliders, spin controls, gauges. */
#include <math.h>
#include <stdio.h>

#include "harness.h"

/* Compares doubles with a small tolerance, as steps like 0.05 have no exact binary form. A failure
   prints the expression but not the values. */
#define CHECK_NEAR(got, want) CHECK(fabs((got) - (want)) < 1e-9)

static void test_slider_steps(void) {
  const int window = nui.window_create_ex("slider", 300, 200, 1);
  const int slider = nui.control_create(window, 0, NATIVE_UI_SLIDER, "level", 0);
  /* No range has been set yet, so the default one must reach at least 80. */
  nui.set_value(slider, 80);
  CHECK_NEAR(nui.get_value(slider), 80);
  nui.set_range(slider, 0, 50, 1); /* keeps the value inside the new range */
  CHECK_NEAR(nui.get_value(slider), 50);

  nui.set_range(slider, 0, 10, 0.5);
  nui.set_value(slider, 1.25); /* position 2.5 rounds away from zero */
  CHECK_NEAR(nui.get_value(slider), 1.5);
  /* 100 is limited to the last position, and 20 times 0.5 gives 10. */
  nui.set_value(slider, 100); /* 20 positions */
  CHECK_NEAR(nui.get_value(slider), 10);

  nui.set_range(slider, -5, 5, 0); /* a step of 0 counts as 1 */
  /* The distance from the minimum is what gets rounded: position 3 from -5 is -2, whereas rounding
     -2.5 itself away from zero would give -3. */
  nui.set_value(slider, -2.5); /* position 2.5 from the minimum gives 3 */
  CHECK_NEAR(nui.get_value(slider), -2);
  nui.set_value(slider, -100);
  CHECK_NEAR(nui.get_value(slider), -5);
  nui.window_destroy(window);
  settle();
}

static void test_spin_decimals(void) {
  /* The step decides how many decimals survive: 1 and 2 keep none, 0.25 keeps one, 0.05 two, and
     both 0.005 and 1.0001 keep three, so 0.123456 reads back as 0.123. */
  static const struct {
    double step;
    double shown; /* 0.123456 after rounding to the step's digits */
  } cases[] = {{1, 0}, {2, 0}, {0.25, 0.1}, {0.05, 0.12}, {0.005, 0.123}, {1.0001, 0.123}};
  const int window = nui.window_create_ex("spin", 300, 200, 1);
  const int spin = nui.control_create(window, 0, NATIVE_UI_SPIN, "amount", 0);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    nui.set_range(spin, -10, 10, cases[i].step);
    nui.set_value(spin, 0.123456);
    pump_a_while();
    const double value = nui.get_value(spin);
    if (fabs(value - cases[i].shown) > 1e-9) fprintf(stderr, "step %g: value %g\n", cases[i].step, value);
    CHECK_NEAR(value, cases[i].shown);
  }
  /* The range of the last case still applies, so 99 is limited to 10. */
  nui.set_value(spin, 99);
  CHECK_NEAR(nui.get_value(spin), 10);
  /* A read-only spin control counts as disabled. */
  nui.set_read_only(spin, 1);
  CHECK_INT(nui.is_enabled(spin), 0);
  nui.window_destroy(window);
  settle();
}

static void test_two_state_values_and_gauge(void) {
  const int window = nui.window_create_ex("values", 300, 400, 1);
  const int types[] = {NATIVE_UI_CHECKBOX, NATIVE_UI_TOGGLE, NATIVE_UI_RADIO};
  for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i) {
    /* Each control starts its own group, so the radio button has no partner that could take its
       selection. */
    const int id = nui.control_create(window, 0, types[i], "two states", NATIVE_UI_GROUP_START);
    /* A value other than 0 turns the control on, and it reads back as 1. */
    nui.set_value(id, 0.5);
    CHECK_NEAR(nui.get_value(id), 1);
    if (types[i] == NATIVE_UI_RADIO) continue; /* a lone radio button stays selected */
    nui.set_value(id, 0);
    CHECK_NEAR(nui.get_value(id), 0);
  }
  const int first = nui.control_create(window, 0, NATIVE_UI_RADIO, "first", NATIVE_UI_GROUP_START);
  /* Without the group flag this button joins the first one's group, so selecting it clears the
     first. */
  const int second = nui.control_create(window, 0, NATIVE_UI_RADIO, "second", 0);
  nui.set_value(second, 1);
  CHECK_NEAR(nui.get_value(first), 0);
  CHECK_NEAR(nui.get_value(second), 1);

  const int gauge = nui.control_create(window, 0, NATIVE_UI_PROGRESS, "progress", 0);
  /* The gauge drops the fraction: 42.9 reads as 42, where rounding would give 43. */
  nui.set_value(gauge, 42.9);
  CHECK_NEAR(nui.get_value(gauge), 42);
  const int label = nui.control_create(window, 0, NATIVE_UI_LABEL, "label", 0);
  /* A label holds no value, so the call is ignored and it reads 0. */
  nui.set_value(label, 7);
  CHECK_NEAR(nui.get_value(label), 0);
  nui.window_destroy(window);
  settle();
}

int scenario_values(void) {
  test_slider_steps();
  test_spin_decimals();
  test_two_state_values_and_gauge();
  return 0;
}
