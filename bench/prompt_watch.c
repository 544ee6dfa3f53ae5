/* prompt_watch.c -- watches the screen for the game's window and its prompt, a few milliseconds
 * apart: when the window titled "DxLib" was first seen, each time it became viewable, and when
 * its pixel (300,300) first showed the prompt's grey.
 *
 * Usage: prompt_watch SECONDS. Looks every 2 ms until the prompt shows or SECONDS pass, then
 * prints one line: "found MS viewable MS lastviewable MS prompt MS" (MS: milliseconds since the
 * epoch, as `date +%s%3N`; 0 for what never happened). "viewable" is the first time the window
 * was on the screen, "lastviewable" the last time it came on the screen before the prompt
 * showed (they differ when the window was taken off the screen in between). Built and run by
 * bench/start_beside_wm.sh. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define LOOK_NS 2000000L
#define PROMPT_GREY 0x808080UL

static int Ignore(Display* Connection, XErrorEvent* Error) {
  (void)Connection;
  (void)Error;
  return 0;  /* the window may go, or not be viewable, between two requests */
}

static long long NowMs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  return Now.tv_sec * 1000LL + Now.tv_nsec / 1000000;
}

/* The window titled "DxLib" at most Depth levels below Parent (a window manager's frame holds
 * the client one or two levels down); None when there is none. */
static Window FindGame(Display* Connection, Window Parent, int Depth) {
  Window Root, Up, *Children = NULL, Found = None;
  unsigned Count = 0;
  if (!XQueryTree(Connection, Parent, &Root, &Up, &Children, &Count)) return None;
  for (unsigned I = 0; I < Count && Found == None; I++) {
    char* Name = NULL;
    if (XFetchName(Connection, Children[I], &Name) && Name != NULL) {
      if (strcmp(Name, "DxLib") == 0) Found = Children[I];
      XFree(Name);
    }
  }
  for (unsigned I = 0; I < Count && Found == None && Depth > 1; I++)
    Found = FindGame(Connection, Children[I], Depth - 1);
  if (Children != NULL) XFree(Children);
  return Found;
}

int main(int Count, char** Arguments) {
  const double Seconds = Count > 1 ? atof(Arguments[1]) : 20;
  Display* Connection = XOpenDisplay(NULL);
  if (Connection == NULL) {
    fprintf(stderr, "prompt_watch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(Ignore);
  const long long Until = NowMs() + (long long)(Seconds * 1000);
  long long Found = 0, Viewable = 0, LastViewable = 0, Prompt = 0;
  Window Game = None;
  int WasViewable = 0;
  const struct timespec Pause = {0, LOOK_NS};
  while (Prompt == 0 && NowMs() < Until) {
    nanosleep(&Pause, NULL);
    if (Game == None) {
      Game = FindGame(Connection, DefaultRootWindow(Connection), 3);
      if (Game == None) continue;
      Found = NowMs();
    }
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Connection, Game, &Attributes)) {
      Game = None;  /* gone: look for its successor */
      WasViewable = 0;
      continue;
    }
    const int IsOn = Attributes.map_state == IsViewable;
    if (IsOn && !WasViewable) {
      LastViewable = NowMs();
      if (Viewable == 0) Viewable = LastViewable;
    }
    WasViewable = IsOn;
    if (!IsOn) continue;
    XImage* Pixel = XGetImage(Connection, Game, 300, 300, 1, 1, AllPlanes, ZPixmap);
    if (Pixel == NULL) continue;
    if ((XGetPixel(Pixel, 0, 0) & 0xFFFFFFUL) == PROMPT_GREY) Prompt = NowMs();
    XDestroyImage(Pixel);
  }
  printf("found %lld viewable %lld lastviewable %lld prompt %lld\n", Found, Viewable, LastViewable,
         Prompt);
  return 0;
}
