/* flip_counter.c -- counts a window's flips from outside, through the X DAMAGE extension.
 *
 *   flip_counter WINDOW_ID
 *
 * A flip of the software renderer repaints the whole window, and the server reports each repaint
 * as damage. For each report that covers the whole window this prints one line:
 *   SERVER_MS MONOTONIC_NS
 * the server's time stamp of the event (milliseconds; Xorg and Xvfb take it from the monotonic
 * clock, so a busy counter does not shift it) and the counter's own CLOCK_MONOTONIC reading when
 * it read the event. Damage to part of the window is left out; so is the report of the whole
 * window that XDamageCreate makes at once. Prints "ready" on standard error once it watches, and
 * ends with 0 when the window is destroyed. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int WindowGone = 0;

/* The window may go at any time: its errors end the count, not the process. */
static int NoteError(Display* Connection, XErrorEvent* Error) {
  (void)Connection;
  if (Error->error_code == BadWindow || Error->error_code == BadDrawable) WindowGone = 1;
  return 0;
}

int main(int Count, char** Arguments) {
  if (Count != 2) {
    fprintf(stderr, "usage: flip_counter WINDOW_ID\n");
    return 2;
  }
  const Window Target = (Window)strtoul(Arguments[1], NULL, 0);
  Display* Connection = XOpenDisplay(NULL);
  if (Connection == NULL) {
    fprintf(stderr, "flip_counter: cannot open the display\n");
    return 1;
  }
  int EventBase, ErrorBase;
  if (!XDamageQueryExtension(Connection, &EventBase, &ErrorBase)) {
    fprintf(stderr, "flip_counter: the server has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(Connection, Target, &Attributes)) {
    fprintf(stderr, "flip_counter: no window %s\n", Arguments[1]);
    return 1;
  }
  XSelectInput(Connection, Target, StructureNotifyMask);
  XDamageCreate(Connection, Target, XDamageReportRawRectangles);
  XSync(Connection, False);
  if (WindowGone) return 0;
  setvbuf(stdout, NULL, _IOLBF, 0);
  fprintf(stderr, "ready\n");

  int Width = Attributes.width, Height = Attributes.height;
  int CreationSeen = 0;
  while (!WindowGone) {
    XEvent Event;
    XNextEvent(Connection, &Event);
    if (Event.type == DestroyNotify && Event.xdestroywindow.window == Target) break;
    if (Event.type == ConfigureNotify && Event.xconfigure.window == Target) {
      Width = Event.xconfigure.width;
      Height = Event.xconfigure.height;
      continue;
    }
    if (Event.type != EventBase + XDamageNotify) continue;
    const XDamageNotifyEvent* Damage = (const XDamageNotifyEvent*)&Event;
    if (Damage->area.x > 0 || Damage->area.y > 0 || Damage->area.width < Width ||
        Damage->area.height < Height)
      continue;
    if (!CreationSeen) {
      CreationSeen = 1;  /* XDamageCreate's own report of the whole window */
      continue;
    }
    struct timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    printf("%lu %lld\n", (unsigned long)Damage->timestamp,
           (long long)Now.tv_sec * 1000000000LL + Now.tv_nsec);
  }
  return 0;
}
