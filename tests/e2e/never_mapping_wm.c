/* never_mapping_wm.c -- a window manager that takes every map request and never acts on it.
 *
 * It holds the root window's substructure redirect, as a window manager does, so that no
 * client window can map itself, and drops every request. Prints "ready" once it holds the
 * redirect. Built and run by the real-window tests (start_own_wm). */
#include <X11/Xlib.h>
#include <stdio.h>

static int Refused = 0;

static int NoteError(Display* Connection, XErrorEvent* Error) {
  (void)Connection;
  (void)Error;
  Refused = 1;
  return 0;
}

int main(void) {
  Display* Connection = XOpenDisplay(NULL);
  if (Connection == NULL) {
    fprintf(stderr, "never_mapping_wm: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  XSelectInput(Connection, DefaultRootWindow(Connection),
               SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(Connection, False);
  if (Refused) {
    fprintf(stderr, "never_mapping_wm: another window manager holds the screen\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent Event;
    XNextEvent(Connection, &Event);
  }
}
