# test_cursor_cadence.sh -- a tap moves a cursor one cell; a held key moves it at once, then once per 11 frames, in a straight line.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FRAMES_PER_SECOND=60
REPEAT_FRAMES=11

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# hold_and_track MS KEY...: holds the KEYs together for MS of wall time; they go down in the
# order given and rise in the reverse order. Sets TRACK (the cursors before, at a third and two
# thirds of the hold, and once still after: a "C,R C,R" line each) and HELD_MS (wall time
# from before the keys went down to after they rose). Screenshots slow the game down: only
# two are taken during the hold.
hold_and_track() {
  local ms="$1" downs=() ups=() key start third
  shift
  for key in "$@"; do
    downs+=(keydown "$key")
    ups=(keyup "$key" "${ups[@]}")
  done
  TRACK="$(cursors_now)"
  start="$(now_ms)"
  xdotool "${downs[@]}" || fail "xdotool ${downs[*]} failed"
  for third in 1 2 3; do
    while (($(now_ms) - start < ms * third / 3)); do sleep 0.01; done
    ((third < 3)) && TRACK+=$'\n'"$(cursors_now)"
  done
  xdotool "${ups[@]}" || fail "xdotool ${ups[*]} failed"
  HELD_MS=$(($(now_ms) - start))
  wait_cursors_still
  TRACK+=$'\n'"$STAY_LAST"
}

# track_moves DX1 DY1 DX2 DY2: from TRACK, how far each player's cursor went along its way
# (DX, DY: the direction it should take, 0 0 for none), into MOVES1 and MOVES2; fails if a
# cursor is missing, steps off the line or turns back in any screenshot. Screenshots list the
# cursor cells in row order, not by player, and one cell when the cursors share it: each
# screenshot's pair goes to the players the way that keeps both on their lines and going
# forward, and of two such ways the one that moves them least from where they were last seen
# (CURSORS, "C,R C,R" for players 1 and 2, updated to where they end). A slow machine holds a
# key longer than planned, so the cursors may meet, share a row or reach an edge.
track_moves() {
  local result
  result="$(awk -v dx1="$1" -v dy1="$2" -v dx2="$3" -v dy2="$4" -v before="$CURSORS" '
    function distance(c, d,   e, f) {
      split(c, e, ","); split(d, f, ",")
      return (e[1] > f[1] ? e[1] - f[1] : f[1] - e[1]) + (e[2] > f[2] ? e[2] - f[2] : f[2] - e[2])
    }
    # The first fault of player p on cell c ("" when none), after the first screenshot.
    function fault(p, c,   cell, along) {
      split(c, cell, ",")
      if ((dx[p] == 0 && cell[1] != x0[p]) || (dy[p] == 0 && cell[2] != y0[p])) return "left its line"
      along = cell[1] * dx[p] + cell[2] * dy[p]
      if (along < last[p]) return "went back"
      return ""
    }
    BEGIN { split(before, was, " "); dx[1] = dx1; dy[1] = dy1; dx[2] = dx2; dy[2] = dy2 }
    {
      if (NF == 1) $2 = $1
      if (NF != 2) { print "screenshot " NR " shows cursors on: " $0; exit 1 }
      kept = distance($1, was[1]) + distance($2, was[2])
      swapped = distance($2, was[1]) + distance($1, was[2])
      if (NR > 1) {
        kept_ok = fault(1, $1) == "" && fault(2, $2) == ""
        swapped_ok = fault(1, $2) == "" && fault(2, $1) == ""
        if (kept_ok != swapped_ok) swapped = swapped_ok ? -1 : kept + 1
      }
      if (swapped < kept) { seen[1] = $2; seen[2] = $1 } else { seen[1] = $1; seen[2] = $2 }
      for (p = 1; p <= 2; p++) {
        split(seen[p], cell, ",")
        if (NR == 1) { x0[p] = cell[1]; y0[p] = cell[2]; start[p] = last[p] = cell[1] * dx[p] + cell[2] * dy[p] }
        why = fault(p, seen[p])
        if (why != "") { print "player " p " " why " at screenshot " NR ": " seen[1] " " seen[2]; exit 1 }
        last[p] = cell[1] * dx[p] + cell[2] * dy[p]
        was[p] = seen[p]
      }
    }
    END { print last[1] - start[1], last[2] - start[2], was[1], was[2] }' <<<"$TRACK")" ||
    fail "$result; cursors seen:
$TRACK"
  read -r MOVES1 MOVES2 cursor1 cursor2 <<<"$result"
  CURSORS="$cursor1 $cursor2"
}

# at_edge "C,R" DX DY: the cell is on the board's edge in that direction (32 x 22 cells), where a
# held key moves the cursor no further.
at_edge() {
  local column="${1%,*}" row="${1#*,}"
  ((($2 < 0 && column == 0) || ($2 > 0 && column == 31) || ($3 < 0 && row == 0) ||
    ($3 > 0 && row == 21)))
}

# check_cadence WHAT MOVES: MOVES (cells) fits a key held for HELD_MS: at least 2 (one at
# once, one 11 frames later: a loaded machine may run slow), at most one at once plus one per
# 11 frames of the hold and a frame (the game may see the key a frame longer than the wall
# time says), plus one move of margin.
check_cadence() {
  local what="$1" moves="$2" most
  most=$((2 + (HELD_MS * FRAMES_PER_SECOND + 1000) / (1000 * REPEAT_FRAMES)))
  log "$what: $moves cells in $HELD_MS ms (allowed 2..$most)"
  ((moves >= 2 && moves <= most)) || fail "$what: moved $moves cells while held $HELD_MS ms, expected 2..$most"
}

start_desktop
start_game
start_match
wait_for "$WAIT_SECONDS" "the cursors on their start cells" cursors_are "0,0 31,21"

# Short taps (6 frames, under the 11-frame wait): each moves its cursor exactly one cell,
# however many come one after the other.
while read -r key expected; do
  tap_moves "$key" "$expected"
done <<'EOF'
Right 1,0 31,21
Right 2,0 31,21
Down  2,1 31,21
Up    2,0 31,21
a     2,0 30,21
w     2,0 30,20
EOF

# Held keys, each case for MS of wall time from where the last left the cursors. Of two keys of
# one player, the winner goes down first and rises last: no frame sees the other key alone.
CURSORS="2,0 30,20"
while read -r what ms keys directions; do
  read -r -a key_list <<<"${keys//,/ }"
  hold_and_track "$ms" "${key_list[@]}"
  read -r dx1 dy1 dx2 dy2 <<<"${directions//,/ }"
  track_moves "$dx1" "$dy1" "$dx2" "$dy2"
  moves1="$MOVES1" moves2="$MOVES2"
  if ((dx1 != 0 || dy1 != 0)); then check_cadence "$what, player 1" "$moves1"; else
    ((moves1 == 0)) || fail "$what: player 1's cursor moved $moves1 cells"
  fi
  if ((dx2 != 0 || dy2 != 0)); then check_cadence "$what, player 2" "$moves2"; else
    ((moves2 == 0)) || fail "$what: player 2's cursor moved $moves2 cells"
  fi
  # Together, each cursor keeps its own count: both start within a frame of each other. One
  # that stopped on the board's edge may have moved fewer.
  if ((moves1 > 0 && moves2 > 0)); then
    low1=$((moves2 - 1)) low2=$((moves1 - 1))
    at_edge "${CURSORS% *}" "$dx1" "$dy1" && low1=0
    at_edge "${CURSORS#* }" "$dx2" "$dy2" && low2=0
    ((moves1 >= low1 && moves2 >= low2)) ||
      fail "$what: the cursors moved $moves1 and $moves2 cells under the same hold"
  fi
done <<'EOF'
W-held               1500  w          0,0,0,-1
A-held               1500  a          0,0,-1,0
Right-held           3000  Right      1,0,0,0
Right-and-W-held     1500  Right,w    1,0,0,-1
Left-over-Down-held  1500  Left,Down  -1,0,0,0
EOF
