# screen.sh -- screenshots and their pixels: of the game's client area or of the whole screen, one pixel, a region, a whole picture kept and compared.
#
# Pixels are "r,g,b" strings; images are raw RGB files, 3 bytes a pixel.

CLIENT_WIDTH=1280
CLIENT_HEIGHT=720
SHOT="$WORK_DIR/shot.rgb"  # the last screenshot of the game window's client area

# x_shot ID FILE: a screenshot of window ID (or "root") as raw RGB into FILE, by
# tests/e2e/x_shot.c, built here with the system's cc on first use (the Windows build's tests
# need it too, and its build tree makes Windows programs).
x_shot() {
  local program="$WORK_DIR/x_shot"
  if [[ ! -x "$program" ]]; then
    cc -O2 -o "$program" "$(dirname "${BASH_SOURCE[0]}")/../x_shot.c" -lXext -lX11 \
      2>"$WORK_DIR/x_shot.build" || fail "cannot build x_shot: $(cat "$WORK_DIR/x_shot.build")"
  fi
  timeout 5 "$program" "$@" >/dev/null
}

# Takes a screenshot of the game window's client area into $SHOT (on sway, of what the screen
# shows where the window's content lies).
# A window being mapped again (after a minimise) can give a short image: it tries 5 times.
screenshot() {
  local try size=0
  local x y
  for ((try = 1; try <= 5; try++)); do
    rm -f "$SHOT"
    if [[ "$DESKTOP_KIND" != x11 ]]; then
      # What the screen shows of the window's content: sway's compositor composes it.
      read -r x y < <(sway_views | awk -v id="$WID" '$1 == id { print $4, $5; exit }')
      [[ -n "${x:-}" ]] && sway_shot "$x" "$y" "$CLIENT_WIDTH" "$CLIENT_HEIGHT" "$SHOT" &&
        (($(stat -c %s "$SHOT") == CLIENT_WIDTH * CLIENT_HEIGHT * 3)) && return 0
    elif x_shot "$WID" "$SHOT" 2>"$WORK_DIR/shot.log"; then
      size="$(stat -c %s "$SHOT")"
      ((size == CLIENT_WIDTH * CLIENT_HEIGHT * 3)) && return 0
    fi
    sleep 0.2
  done
  fail "no whole screenshot of window $WID (last: $size bytes, expected ${CLIENT_WIDTH}x${CLIENT_HEIGHT} RGB): $(head -c 500 "$WORK_DIR/shot.log")"
}

# pixels_in FILE WIDTH X Y [X Y...]: prints "r,g,b" of each pixel (X, Y) of a raw RGB image
# WIDTH pixels wide, one a line (one perl for however many points).
pixels_in() {
  # Each pixel read where it lies: a whole screenshot is megabytes, a test reads a few points.
  perl -e '
    my ($file, $width, @points) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    while (my ($x, $y) = splice(@points, 0, 2)) {
      my $pixel = "";
      seek($in, ($y * $width + $x) * 3, 0) and read($in, $pixel, 3);
      print length($pixel) == 3 ? join(",", unpack("C3", $pixel)) : "", "\n";
    }' "$@"
}

# pixels_at X Y [X Y...]: pixels_in for client pixels of the last screenshot.
pixels_at() { pixels_in "$SHOT" "$CLIENT_WIDTH" "$@"; }

pixel_at() { pixels_at "$1" "$2"; }

# expect_pixels COLOUR X Y [X Y...]: each point of the last screenshot has COLOUR.
expect_pixels() {
  local colour="$1" seen x y i
  shift
  local points=("$@")
  mapfile -t seen < <(pixels_at "${points[@]}")
  for ((i = 0; i < ${#points[@]} / 2; i++)); do
    x="${points[2 * i]}" y="${points[2 * i + 1]}"
    [[ "${seen[i]:-}" == "$colour" ]] || fail "pixel ($x,$y) is ${seen[i]:-unreadable}, expected $colour"
  done
}

# region_mask X Y WIDTH HEIGHT COLOUR: the region of the last screenshot as HEIGHT lines of
# WIDTH characters, '#' where the pixel has COLOUR and '.' elsewhere.
region_mask() {
  perl -e '
    my ($file, $width, $x0, $y0, $w, $h, $colour) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    for my $y ($y0 .. $y0 + $h - 1) {
      my $line = "";
      seek($in, ($y * $width + $x0) * 3, 0) and read($in, $line, $w * 3);
      print join("", map { join(",", unpack("C3", substr($line, $_ * 3, 3))) eq $colour ? "#" : "." }
        0 .. $w - 1), "\n";
    }' "$SHOT" "$CLIENT_WIDTH" "$@"
}

# count_colour X Y WIDTH HEIGHT COLOUR: how many pixels of the region have COLOUR.
count_colour() {
  local mask
  mask="$(region_mask "$@" | tr -d '.\n')"
  echo "${#mask}"
}

# screen_pixels X Y [X Y...]: "r,g,b" of each screen pixel (X, Y), one a line, read from the
# root window (what is on the screen, whichever window drew it).
screen_pixels() {
  local file="$WORK_DIR/screen.rgb"
  x_shot root "$file" 2>"$WORK_DIR/shot.log" ||
    fail "no screenshot of the screen: $(head -c 500 "$WORK_DIR/shot.log")"
  pixels_in "$file" "$SCREEN_WIDTH" "$@"
}

# ---- Whole pictures -------------------------------------------------------------------------

KEPT_PICTURE=""  # set by keep_picture

# keep_picture: keeps the last screenshot as the picture that same_picture compares with.
keep_picture() {
  KEPT_PICTURE="$WORK_DIR/kept.rgb"
  cp "$SHOT" "$KEPT_PICTURE" || fail "cannot keep the screenshot"
}

# picture_difference: how the last screenshot differs from the kept picture, on one line: the
# number of pixels that differ, their bounding box and the first of them, seen and kept.
picture_difference() {
  perl -e '
    my ($seen_file, $kept_file, $width) = @ARGV;
    my @images;
    for my $file ($seen_file, $kept_file) {
      open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
      local $/; push @images, scalar <$in>;
    }
    my ($seen, $kept) = @images;
    my $row = $width * 3;
    my ($count, $x0, $y0, $x1, $y1, $first) = (0);
    for my $y (0 .. length($kept) / $row - 1) {
      next if substr($seen, $y * $row, $row) eq substr($kept, $y * $row, $row);
      for my $x (0 .. $width - 1) {
        my ($a, $b) = map { substr($_, $y * $row + $x * 3, 3) } $seen, $kept;
        next if $a eq $b;
        $count++;
        $first //= sprintf("(%d,%d) is %s, was %s", $x, $y, join(",", unpack("C3", $a)), join(",", unpack("C3", $b)));
        $x0 = $x if !defined $x0 || $x < $x0;
        $x1 = $x if !defined $x1 || $x > $x1;
        $y0 //= $y;
        $y1 = $y;
      }
    }
    print $count ? "$count pixels differ within ($x0,$y0)-($x1,$y1); first $first\n" : "no pixel differs\n";
  ' "$SHOT" "$KEPT_PICTURE" "$CLIENT_WIDTH"
}

# same_picture: for wait_for and check_for, a fresh screenshot is the kept picture, pixel for
# pixel.
same_picture() {
  screenshot
  cmp -s "$SHOT" "$KEPT_PICTURE" && return 0
  WAIT_DETAIL="$(picture_difference)"
  return 1
}
