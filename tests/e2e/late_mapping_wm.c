/* late_mapping_wm.c -- a window manager that shows a window late, never gives it the focus, and
 * moves it into a new frame when asked.
 *
 * It announces itself as an EWMH window manager (_NET_SUPPORTING_WM_CHECK), and its own notice
 * window holds the focus from the start, as the notice of a desktop that is still starting can.
 * The first window that asks to be mapped is reparented into a frame and mapped there, with
 * the frame itself left unmapped: the window counts as mapped, yet nothing of it is on the
 * screen, and what it draws is lost. Once its program (its _NET_WM_PID) has been asleep in ppoll
 * for a second -- the game's wait for its window's next message, which follows its first flip --
 * the frame is mapped. On SIGUSR1 the window moves into a second frame, already on the screen,
 * beside the first.
 *
 * Prints, one line each: "ready NOTICE" once it holds the screen (NOTICE: its notice window),
 * "framed WINDOW" when it has put the window in its frame, "asleep MS" when the program was first
 * seen asleep, "shown MS" right after the frame's map and "reparented MS" right after the move
 * (MS: milliseconds since the epoch, as `date +%s%3N`). Built and run by the real-window tests. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>

/* How long the program sleeps in its wait before its frame is mapped. */
#define ASLEEP_MS 1000
/* Between two looks at the program and the connection. */
#define LOOK_MS 10

static int Refused = 0;
static volatile sig_atomic_t MoveAsked = 0;

static int NoteError(Display* Connection, XErrorEvent* Error) {
  (void)Connection;
  (void)Error;
  Refused = 1;
  return 0;
}

static void AskMove(int Signal) {
  (void)Signal;
  MoveAsked = 1;
}

static long long NowMs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  return Now.tv_sec * 1000LL + Now.tv_nsec / 1000000;
}

/* The process that Client names in _NET_WM_PID; 0 when it names none. */
static long ClientPid(Display* Connection, Window Client) {
  Atom Type;
  int Format;
  unsigned long Count, Left;
  unsigned char* Data = NULL;
  long Pid = 0;
  if (XGetWindowProperty(Connection, Client, XInternAtom(Connection, "_NET_WM_PID", False), 0, 1,
                         False, XA_CARDINAL, &Type, &Format, &Count, &Left, &Data) == Success &&
      Data != NULL && Count == 1 && Format == 32)
    Pid = (long)*(unsigned long*)Data;
  if (Data != NULL) XFree(Data);
  return Pid;
}

/* True while process Pid's main thread is blocked in ppoll (/proc/PID/syscall starts with the
 * number of the call it is in, or says "running"). */
static int AsleepInPpoll(long Pid) {
  char Path[64];
  snprintf(Path, sizeof Path, "/proc/%ld/syscall", Pid);
  FILE* File = fopen(Path, "r");
  long Number = -1;
  if (File == NULL) return 0;
  if (fscanf(File, "%ld", &Number) != 1) Number = -1;
  fclose(File);
  return Number == SYS_ppoll;
}

static Window MakeFrame(Display* Connection, int X, int Y, unsigned Width, unsigned Height) {
  const int Screen = DefaultScreen(Connection);
  return XCreateSimpleWindow(Connection, RootWindow(Connection, Screen), X, Y, Width, Height, 0,
                             BlackPixel(Connection, Screen), BlackPixel(Connection, Screen));
}

static void Say(const char* Line, long long Value) {
  printf("%s %lld\n", Line, Value);
  fflush(stdout);
}

int main(void) {
  Display* Connection = XOpenDisplay(NULL);
  if (Connection == NULL) {
    fprintf(stderr, "late_mapping_wm: cannot open the display\n");
    return 1;
  }
  const Window Root = DefaultRootWindow(Connection);
  XSetErrorHandler(NoteError);
  XSelectInput(Connection, Root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(Connection, False);
  if (Refused) {
    fprintf(stderr, "late_mapping_wm: another window manager holds the screen\n");
    return 1;
  }
  struct sigaction Move;
  memset(&Move, 0, sizeof Move);
  Move.sa_handler = AskMove;  /* no SA_RESTART: the signal ends the poll below */
  sigaction(SIGUSR1, &Move, NULL);

  /* What tells a client that a window manager runs: a window of its own named on the root. */
  const Atom Check = XInternAtom(Connection, "_NET_SUPPORTING_WM_CHECK", False);
  const Window Checked = XCreateSimpleWindow(Connection, Root, -10, -10, 1, 1, 0, 0, 0);
  XChangeProperty(Connection, Checked, Check, XA_WINDOW, 32, PropModeReplace,
                  (unsigned char*)&Checked, 1);
  XChangeProperty(Connection, Root, Check, XA_WINDOW, 32, PropModeReplace,
                  (unsigned char*)&Checked, 1);
  /* The notice, which has the focus: a window manager's own requests are not redirected. */
  const Window Notice = MakeFrame(Connection, 0, 0, 200, 40);
  XMapWindow(Connection, Notice);
  XSetInputFocus(Connection, Notice, RevertToPointerRoot, CurrentTime);
  XSync(Connection, False);
  Say("ready", (long long)Notice);

  Window Client = None, Frame = None;
  int X = 0, Y = 0;
  unsigned Width = 0, Height = 0;
  long Pid = 0;
  long long AsleepSince = 0;
  int Shown = 0, Moved = 0;
  for (;;) {
    while (XPending(Connection) > 0) {
      XEvent Event;
      XNextEvent(Connection, &Event);
      if (Event.type == ConfigureRequest) {
        /* Granted as asked, while the window is still on the root. */
        XWindowChanges Changes;
        Changes.x = Event.xconfigurerequest.x;
        Changes.y = Event.xconfigurerequest.y;
        Changes.width = Event.xconfigurerequest.width;
        Changes.height = Event.xconfigurerequest.height;
        Changes.border_width = Event.xconfigurerequest.border_width;
        Changes.sibling = Event.xconfigurerequest.above;
        Changes.stack_mode = Event.xconfigurerequest.detail;
        XConfigureWindow(Connection, Event.xconfigurerequest.window,
                         (unsigned)Event.xconfigurerequest.value_mask, &Changes);
      } else if (Event.type == MapRequest && Client == None) {
        XWindowAttributes Attributes;
        Client = Event.xmaprequest.window;
        if (!XGetWindowAttributes(Connection, Client, &Attributes)) return 1;
        X = Attributes.x, Y = Attributes.y;
        Width = (unsigned)Attributes.width, Height = (unsigned)Attributes.height;
        Frame = MakeFrame(Connection, X, Y, Width, Height);
        XReparentWindow(Connection, Client, Frame, 0, 0);
        XMapWindow(Connection, Client);
        XSync(Connection, False);
        Pid = ClientPid(Connection, Client);
        Say("framed", (long long)Client);
      } else if (Event.type == MapRequest) {
        XMapWindow(Connection, Event.xmaprequest.window);  /* any other window, as it asks */
      }
    }
    if (Client != None && !Shown && Pid > 0 && AsleepInPpoll(Pid)) {
      if (AsleepSince == 0) {
        AsleepSince = NowMs();
        Say("asleep", AsleepSince);
      } else if (NowMs() - AsleepSince >= ASLEEP_MS) {
        XMapWindow(Connection, Frame);
        XSync(Connection, False);
        Shown = 1;
        Say("shown", NowMs());
      }
    }
    if (MoveAsked && Shown && !Moved) {
      /* Into a frame of its own beside the first: unmapped there, mapped here. */
      const Window Second = MakeFrame(Connection, X + 40, Y + 30, Width, Height);
      XMapWindow(Connection, Second);
      XReparentWindow(Connection, Client, Second, 0, 0);
      XUnmapWindow(Connection, Frame);
      XSync(Connection, False);
      Moved = 1;
      Say("reparented", NowMs());
    }
    struct pollfd Wait = {ConnectionNumber(Connection), POLLIN, 0};
    if (poll(&Wait, 1, LOOK_MS) < 0 && errno != EINTR) return 1;
  }
}
