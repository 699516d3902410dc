/* Recorded canvas drawing, checked on a screenshot taken with ImageMagick. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "harness.h"

/* The canvas sits at the sizer border (6) inside a one-pixel border. */
enum { canvas_origin = 7, image_origin = 6 };

/* A pixel to look at and the 0xRRGGBB colour expected there. */
struct probe {
  int x, y; /* canvas coordinates */
  unsigned colour;
};

/* Screenshots the window and returns how many probes show their colour;
 * repaints can lag behind, so it tries a few times. */
static int matching_probes(unsigned long xid, int origin, const struct probe* probes, int count) {
  char path[64];
  snprintf(path, sizeof path, "/tmp/zoq_nui_canvas_%d.png", (int)getpid());
  int matching = 0;
  /* Stops as soon as one screenshot satisfies all probes. Each new screenshot is counted from
     zero, so hits from different pictures never add up. */
  for (int attempt = 0; attempt < 20 && matching < count; ++attempt) {
    pump_a_while();
    char command[256];
    snprintf(command, sizeof command, "import -window %lu %s", xid, path);
    if (run_pumping(command, NULL, 0) != 0) continue;
    matching = 0;
    for (int i = 0; i < count; ++i) {
      char output[128];
      /* Crops the one pixel and prints it as text, from which grep takes the #RRGGBB part. A probe
         at 20,20 with origin 7 reads the window's pixel 27,27. */
      snprintf(command, sizeof command, "convert %s -crop 1x1+%d+%d -depth 8 txt:- | grep -o '#[0-9A-F]\\{6\\}'",
               path, origin + probes[i].x, origin + probes[i].y);
      run_pumping(command, output, sizeof output);
      /* Skips the leading # before reading the hex digits. */
      const unsigned got = (unsigned)strtoul(output + 1, NULL, 16);
      /* Mismatches are printed on the last attempt alone, as earlier ones may just be a late
         repaint. */
      if (got == probes[i].colour)
        ++matching;
      else if (attempt == 19)
        fprintf(stderr, "pixel %d,%d is %06X, expected %06X\n", probes[i].x, probes[i].y, got, probes[i].colour);
    }
  }
  unlink(path);
  return matching;
}

static void test_drawing(void) {
  const int window = nui.window_create_ex("canvas", 400, 300, 1);
  const int canvas = nui.control_create(window, 0, NATIVE_UI_CANVAS, "", 0);
  const unsigned long xid = window_xid("canvas");
  settle();
  /* A canvas that nothing was drawn on is white. */
  const struct probe blank[] = {{5, 5, 0xFFFFFF}, {150, 100, 0xFFFFFF}};
  CHECK_INT(matching_probes(xid, canvas_origin, blank, 2), 2);

  nui.canvas_clear(canvas, 0x000080);
  nui.canvas_rectangle(canvas, 10, 10, 20, 20, 0xFF0000, 1);
  nui.canvas_rectangle(canvas, 100, 10, 20, 20, 0x00FF00, 0);
  nui.canvas_ellipse(canvas, 200, 10, 40, 40, 0xFFFF00, 1);
  nui.canvas_line(canvas, 10, 100, 200, 100, 0xFFFFFF, 0);
  nui.canvas_text(canvas, 10, 150, "Wg", 0xFFFFFF, 0);
  nui.canvas_refresh(canvas);
  /* The probes come in pairs, one on a shape and one that must still show the background. The
     second rectangle is an outline: its left edge at 100,15 is green, its middle at 110,20 is not.
     201,11 lies in the corner of the ellipse's box but outside the curve, and 100,101 is just
     below the line, which proves it one pixel thick. */
  const struct probe drawn[] = {
      {20, 20, 0xFF0000},  {5, 5, 0x000080},    {100, 15, 0x00FF00}, {110, 20, 0x000080},
      {220, 30, 0xFFFF00}, {201, 11, 0x000080}, {100, 100, 0xFFFFFF}, {100, 101, 0x000080},
  };
  CHECK_INT(matching_probes(xid, canvas_origin, drawn, 8), 8);

  /* a clear drops everything recorded before it */
  nui.canvas_clear(canvas, 0x008000);
  nui.canvas_refresh(canvas);
  /* Both points had other colours before, red from the rectangle and white from the line, so a
     leftover shape would show. */
  const struct probe cleared[] = {{20, 20, 0x008000}, {100, 100, 0x008000}};
  CHECK_INT(matching_probes(xid, canvas_origin, cleared, 2), 2);

  /* drawing on other controls and unknown ids changes nothing */
  const int button = nui.control_create(window, 0, NATIVE_UI_BUTTON, "button", 0);
  nui.canvas_clear(button, 0xFF0000);
  nui.canvas_refresh(button);
  nui.canvas_clear(999, 0xFF0000);
  nui.canvas_refresh(999);
  /* The canvas must still be green; red here would mean that a call with a wrong id had reached
     it. */
  CHECK_INT(matching_probes(xid, canvas_origin, cleared, 2), 2);
  nui.window_destroy(window);
  settle();
}

static void test_image(void) {
  char path[64];
  snprintf(path, sizeof path, "/tmp/zoq_nui_image_%d.png", (int)getpid());
  char command[128];
  /* Makes a plain red picture of 20 by 10 pixels, so the test needs no image file of its own. */
  snprintf(command, sizeof command, "convert -size 20x10 xc:'#FF0000' %s", path);
  CHECK_INT(run_pumping(command, NULL, 0), 0);
  const int window = nui.window_create_ex("image", 200, 100, 1);
  const int image = nui.control_create(window, 0, NATIVE_UI_IMAGE, "picture", 0);
  CHECK_STR(nui.get_text(image), "picture");
  nui.set_text(image, "/nonexistent/picture.png"); /* no error box, nothing shown */
  pump_a_while();
  /* Setting a good path after the bad one also shows that the failed load left the control usable. */
  nui.set_text(image, path);
  const unsigned long xid = window_xid("image");
  /* Two points near opposite corners of the 20 by 10 picture, so both its position and its extent
     are covered. */
  const struct probe red[] = {{2, 2, 0xFF0000}, {18, 8, 0xFF0000}};
  CHECK_INT(matching_probes(xid, image_origin, red, 2), 2);
  unlink(path);
  nui.window_destroy(window);
  settle();
}

int scenario_canvas(void) {
  test_drawing();
  test_image();
  return 0;
}
