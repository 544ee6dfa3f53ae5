# wine.sh -- Wine for the Windows build: a fresh prefix in the test's work folder, its server for the whole run, and no Windows process left after it.
#
# A new prefix costs about 7 core-seconds (wineboot copies some 700 MB of Wine's files into it);
# with BLASTBOARD_WINE_TEMPLATE naming a prefix made once for the run (tests/windows/make_wine_prefix.sh, a
# ctest fixture) each test takes a copy of it instead (under 1 core-second). A copy lies at
# another path with another inode, so it gets a server of its own; Wine's pointer to the server's
# folder is left out of the copy.
#
# start_wine runs after start_xvfb (Wine's processes must see DISPLAY from the first one on:
# a server started without it breaks later starts) and before the first start of the game;
# stop_desktop ends the server and every process of the prefix.

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
WINE_STARTED=0
WINE_LEFT=""  # Windows processes that outlived the server's end (set by stop_wine)

# wine_processes: the ids of the running Wine processes of this test's prefix (the game,
# Wine's server and its services), one a line: Wine's own programs with WINEPREFIX in their
# environment (other clients started meanwhile inherit it too).
wine_processes() {
  local environ pid
  # One grep for all: zombies, kernel threads and processes gone meanwhile are skipped.
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == /usr/lib/wine/* ]] && echo "$pid"
  done
}

# start_wine [FOLDER]: makes a new prefix in FOLDER (default WORK_DIR/wine; about 7 s and
# 700 MB), or copies BLASTBOARD_WINE_TEMPLATE there, with the server kept running until
# stop_wine, so that each start of the game finds it warm.
start_wine() {
  [[ -n "${DISPLAY:-}" ]] || fail "start_wine before start_xvfb: Wine must see DISPLAY from its first process"
  [[ -x "$WINE64" ]] || fail "no $WINE64 (Debian package wine64)"
  # No Mono or Gecko dialogs; no menu builder, which would write menu entries and folders into
  # this machine's own home for a prefix that lives only as long as the test.
  export WINEPREFIX="${1:-$WORK_DIR/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  WINE_STARTED=1
  local started=$SECONDS how=made
  if [[ -n "${BLASTBOARD_WINE_TEMPLATE:-}" ]]; then
    [[ -f "$BLASTBOARD_WINE_TEMPLATE/system.reg" ]] ||
      fail "BLASTBOARD_WINE_TEMPLATE=$BLASTBOARD_WINE_TEMPLATE is no Wine prefix"
    cp -a "$BLASTBOARD_WINE_TEMPLATE/." "$WINEPREFIX/" || fail "cannot copy the Wine prefix $BLASTBOARD_WINE_TEMPLATE"
    rm -f "$WINEPREFIX/wineserver"
    how="copied from $BLASTBOARD_WINE_TEMPLATE"
  fi
  "$WINESERVER" -p || fail "wineserver -p failed"
  # In a copy, only the session's start: Wine's services, which live as long as the server, with
  # their output here (started by the command substitution below, they would hold it open).
  timeout 300 "$WINE64" wineboot -i </dev/null >"$WORK_DIR/wineboot.log" 2>&1 ||
    fail "wineboot -i failed: $(tail -n 5 "$WORK_DIR/wineboot.log")"
  # Players have Windows 10 or 11, where SDL takes other paths than on the Windows 7 that a new
  # prefix reports. In a copy (already Windows 10) it also starts the desktop, which writes this
  # display's devices into the registry as in a new prefix, before any test looks at it.
  timeout 120 "$WINE64" winecfg -v win10 >>"$WORK_DIR/wineboot.log" 2>&1 ||
    fail "winecfg -v win10 failed: $(tail -n 5 "$WORK_DIR/wineboot.log")"
  local version
  version="$(timeout 60 "$WINE64" cmd /c ver 2>&1 | tr -d '\r')"
  [[ "$version" =~ Windows\ 10\.0\.[0-9]+ ]] || fail "the Wine prefix reports '$version', not Windows 10"
  log "Wine prefix (${BASH_REMATCH[0]}) $how in about $((SECONDS - started)) s"
}

# stop_wine: ends the prefix's server and with it every Windows process of the run, waits for
# it, and kills what is still there (recorded in WINE_LEFT for wine_left_nothing).
stop_wine() {
  ((WINE_STARTED)) || return 0
  WINE_STARTED=0
  timeout 30 "$WINESERVER" -k 2>/dev/null
  timeout 30 "$WINESERVER" -w 2>/dev/null
  # The server kills its clients as it ends; a killed process takes a moment to go.
  local pids i pid
  for ((i = 0; i < 50; i++)); do
    pids="$(wine_processes)"
    [[ -z "$pids" ]] && break
    sleep 0.1
  done
  WINE_LEFT=""
  for pid in $pids; do
    WINE_LEFT+="$pid ($(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)) "
    kill -KILL "$pid" 2>/dev/null
  done
}

# wine_left_nothing: the run's Windows processes all ended with the server; says which did not.
wine_left_nothing() {
  [[ -z "$WINE_LEFT" ]] && return 0
  echo "FAIL [$TEST_NAME]: processes of the Wine prefix outlived wineserver -k and were killed: $WINE_LEFT" >&2
  return 1
}
