# test_setup.sh -- the Windows setup program under Wine: a silent install into Program Files, the game started from its Start-menu shortcut, the installed-apps entry, and a silent uninstall that leaves nothing behind.
#
# Run as `bash test_setup.sh <blastboard-<version>-win64-setup.exe> <repo-root> <the zip>
#   <run_command_line.exe>`.
# The prefix is looked at before the install, after it, and after the uninstall and a restart:
# every file and folder under drive_c and the whole registry (HKLM and HKEY_USERS).
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
SETUP="$GAME"
ZIP="$(realpath "${3:-}")"
[[ "$(basename "$SETUP")" =~ ^blastboard-(.+)-win64-setup\.exe$ ]] || fail "give the setup program, not $SETUP"
VERSION="${BASH_REMATCH[1]}"
[[ -f "$SETUP" ]] || fail "no setup program at $SETUP: build the target windows_setup first"
[[ -f "$ZIP" ]] || fail "no zip given (third argument): $ZIP"
RUN_COMMAND_LINE="$(realpath "${4:-}")"
[[ -f "$RUN_COMMAND_LINE" ]] || fail "no run_command_line.exe given (fourth argument)"

# Where the setup puts things, seen from Windows and from here.
INSTALL_FOLDER='C:\Program Files\blastboard'
UNINSTALL_KEY='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\blastboard'
SHORTCUT_PATH='ProgramData/Microsoft/Windows/Start Menu/Programs/Blastboard.lnk'  # under drive_c

# ---- The prefix's state -----------------------------------------------------------------------

# Keys in which Wine describes the machine, rewritten whenever its services start or a
# program opens a window (displays, devices and their links, network cards, the service
# counter, the session's mouse settings): what changes there is Wine's doing, not the setup's.
WINE_OWN_KEYS=(
  '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\(Video|DeviceClasses)\\'
  '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ServiceCurrent$'
  '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\'
  '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\'
  '^HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows NT\\CurrentVersion\\NetworkCards(\\|$)'
  '^HKEY_USERS\\[^\\]+\\Software\\Wine\\Temporary System Parameters(\\|$)'
)

# flatten_reg: a registry export (UTF-8) as lines "KEY" and "KEY | VALUE", without the keys
# that match WINE_OWN_KEYS (Perl patterns).
flatten_reg() {
  perl -e '
    my @skip = map { qr/$_/ } @ARGV;
    local $/; my $text = <STDIN>;
    $text =~ s/\r//g;
    $text =~ s/\\\n\s*//g;  # long values go on over several lines
    my $key = "";
    LINE: for (split /\n/, $text) {
      next if /^\s*$/ || /^Windows Registry Editor/;
      $key = $1 if /^\[(.*)\]$/;
      for my $pattern (@skip) { next LINE if $key =~ $pattern; }
      print /^\[/ ? "$key\n" : "$key | $_\n";
    }' "${WINE_OWN_KEYS[@]}"
}

# file_list NAME: writes NAME.files into the work folder: every file and folder under drive_c,
# its type and path.
file_list() {
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%y %P\n') | LC_ALL=C sort >"$WORK_DIR/$1.files"
}

# snapshot NAME: file_list NAME, and NAME.reg: flatten_reg of HKLM and HKEY_USERS (5 MB of
# export, a few seconds).
snapshot() {
  local out="$WORK_DIR/$1" hive
  file_list "$1"
  for hive in HKLM HKU; do
    (cd "$WORK_DIR" && timeout 120 "$WINE64" reg export "$hive" export.reg /y >/dev/null 2>&1) ||
      fail "reg export $hive failed"
    iconv -f UTF-16 -t UTF-8 "$WORK_DIR/export.reg" | flatten_reg
  done | LC_ALL=C sort >"$out.reg"
  [[ -s "$out.reg" ]] || fail "empty registry export"
}

# added FILE_A FILE_B / removed FILE_A FILE_B: the lines only in FILE_B / only in FILE_A.
added() { LC_ALL=C comm -13 "$WORK_DIR/$1" "$WORK_DIR/$2"; }
removed() { LC_ALL=C comm -23 "$WORK_DIR/$1" "$WORK_DIR/$2"; }

# in_entry [-v]: the lines of a flattened registry on the installed-apps entry (with -v: the
# others).
in_entry() {
  ENTRY_KEY="$UNINSTALL_KEY" perl -ne '
    BEGIN { $others = ($ARGV[0] // "") eq "-v"; @ARGV = (); }
    my $key = $ENV{ENTRY_KEY};
    my $ours = $_ eq "$key\n" || index($_, "$key | ") == 0;
    print if $ours != $others;' -- "$@"
}

# ---- The shortcut -----------------------------------------------------------------------------

# lnk_fields FILE: a Windows shell link's target, its strings and icon index, one NAME=VALUE a
# line (the format of [MS-SHLLINK]: header, item list, link info, then counted strings).
lnk_fields() {
  perl -e '
    my ($file) = @ARGV;
    open(my $in, "<:raw", $file) or die "cannot read $file: $!\n";
    local $/; my $d = <$in>;
    die "$file is no shell link\n" unless length($d) >= 76 && unpack("V", $d) == 0x4c;
    my $flags = unpack("V", substr($d, 0x14, 4));
    my $icon_index = unpack("l<", substr($d, 0x38, 4));
    my $at = 76;
    $at += 2 + unpack("v", substr($d, $at, 2)) if $flags & 0x1;
    my $target = "";
    if ($flags & 0x2) {
      my ($size, $header, $info_flags, $volume, $base) = unpack("V5", substr($d, $at, 20));
      ($target) = unpack("Z*", substr($d, $at + $base)) if $info_flags & 1;
      $at += $size;
    }
    print "target=$target\n";
    for my $bit (0 .. 4) {
      my $name = ("description", "relative_path", "working_folder", "arguments", "icon")[$bit];
      my $text = "";
      if ($flags & (0x4 << $bit)) {
        my $count = unpack("v", substr($d, $at, 2));
        my $bytes = ($flags & 0x80) ? 2 * $count : $count;
        $text = substr($d, $at + 2, $bytes);
        $text = pack("U*", unpack("v*", $text)) if $flags & 0x80;
        $text =~ s/\0+$//;  # Wine counts the terminating zero too
        $at += 2 + $bytes;
      }
      print "$name=$text\n";
    }
    print "icon_index=$icon_index\n";' "$1"
}

SHORTCUT_PID=""  # the game started from the shortcut

# The game of the shortcut is running: the process that carries our mark and runs the
# installed program (its command line as Wine gives it).
shortcut_game_started() {
  local pid
  SHORTCUT_PID=""
  for pid in $(marked_processes); do
    if [[ "$(tr '\0' '\n' 2>/dev/null </proc/"$pid"/cmdline | head -n 1)" == "$INSTALL_FOLDER\\blastboard.exe" ]]; then
      SHORTCUT_PID="$pid"
    fi
  done
  WAIT_DETAIL="marked processes: $(marked_processes | tr '\n' ' ')"
  [[ -n "$SHORTCUT_PID" ]]
}

# One game window whose id has stayed the same for 5 polls (as window_settled, for a game that
# start.exe started: it is no child of ours).
shortcut_window_settled() {
  process_alive "$SHORTCUT_PID" || fail "the game from the shortcut ended before showing its window"
  one_steady_window
}

# The game has ended, and nothing it started outlives it (Wine's own programs aside).
shortcut_game_gone() {
  local left
  left="$(processes_left_by_game | tr '\n' ' ')"
  WAIT_DETAIL="left running: ${left:-nothing}"
  ! process_alive "$SHORTCUT_PID" && [[ -z "$left" ]]
}

# ---- The uninstaller --------------------------------------------------------------------------

# The uninstaller runs from a copy in the user's Temp folder (~nsu*.tmp) while the program
# started from UninstallString has ended at once: done when that copy has ended too.
uninstall_done() {
  local pid running=""
  for pid in $(wine_processes); do
    [[ "$(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)" == *'\~nsu'* ]] && running+="$pid "
  done
  WAIT_DETAIL="uninstaller processes: ${running:-none}; install folder $([[ -e "$WINEPREFIX/drive_c/Program Files/blastboard" ]] && echo still there || echo gone)"
  [[ -z "$running" && ! -e "$WINEPREFIX/drive_c/Program Files/blastboard" ]]
}

# reg_value NAME: the installed-apps entry's value NAME, as `reg query` prints it.
reg_value() {
  sed -n "s/^    $1    REG_[A-Z_]*    //p" "$WORK_DIR/entry.txt" | tr -d '\r'
}

started=$SECONDS
start_desktop
start_wine
mkdir -p "$WORK_DIR/zip"
(cd "$WORK_DIR/zip" && cmake -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
ZIP_TREE="$WORK_DIR/zip/blastboard-$VERSION"
[[ -f "$ZIP_TREE/blastboard.exe" ]] || fail "$ZIP holds no blastboard-$VERSION/blastboard.exe"
# Looked at after a restart, like the prefix at the end.
timeout 120 "$WINE64" wineboot -r >"$WORK_DIR/restart.log" 2>&1 || fail "wineboot -r failed: $(head -c 500 "$WORK_DIR/restart.log")"
snapshot before

# ---- A silent install -------------------------------------------------------------------------

log "case: setup /S"
step=$SECONDS
timeout 300 "$WINE64" "$SETUP" /S >"$WORK_DIR/setup.log" 2>&1
status=$?
((status == 0)) || fail "setup /S ended with $status: $(head -c 1000 "$WORK_DIR/setup.log")"
log "setup /S ended with 0 after $((SECONDS - step)) s"
snapshot installed

# The files: exactly the zip's under Program Files\blastboard, the same bytes, with the
# uninstaller; the shortcut; nothing else.
expected="$( (
  cd "$ZIP_TREE" && find . -mindepth 1 -printf '%y Program Files/blastboard/%P\n'
  echo "d Program Files/blastboard"
  echo "f Program Files/blastboard/Uninstall.exe"
  echo "f $SHORTCUT_PATH"
) | LC_ALL=C sort)"
seen="$(added before.files installed.files)"
[[ "$seen" == "$expected" ]] || fail "the setup wrote other files than expected:$(diff <(echo "$expected") <(echo "$seen") | sed 's/^/  /')"
[[ -z "$(removed before.files installed.files)" ]] || fail "the setup removed files: $(removed before.files installed.files)"
installed="$WINEPREFIX/drive_c/Program Files/blastboard"
while read -r file; do
  cmp -s "$ZIP_TREE/$file" "$installed/$file" || fail "installed $file differs from the zip's"
done < <(cd "$ZIP_TREE" && find . -type f -printf '%P\n')
log "installed $(grep -c '^f Program Files/' <<<"$seen") files under Program Files\\blastboard and the shortcut"

# The registry: the installed-apps entry and nothing else.
[[ -n "$(added before.reg installed.reg | in_entry)" ]] || fail "the registry snapshots show no installed-apps entry"
seen="$(added before.reg installed.reg | in_entry -v; removed before.reg installed.reg)"
[[ -z "$seen" ]] || fail "the setup changed the registry beyond its entry:$(printf '\n  %s' "$seen" | head -c 3000)"
timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" >"$WORK_DIR/entry.txt" 2>&1 ||
  fail "no installed-apps entry $UNINSTALL_KEY: $(head -c 500 "$WORK_DIR/entry.txt")"
size_kb=$(($(du -sb --apparent-size "$ZIP_TREE" | cut -f1) / 1024))
estimated=$(($(reg_value EstimatedSize)))
((estimated > size_kb * 9 / 10 && estimated < size_kb * 11 / 10)) ||
  fail "EstimatedSize is $estimated KB, the files take $size_kb KB"
while IFS='|' read -r name want; do
  [[ "$(reg_value "$name")" == "$want" ]] || fail "installed-apps entry: $name is '$(reg_value "$name")', expected '$want'"
done <<EOF
DisplayName|Blastboard
DisplayVersion|$VERSION
Publisher|the blastboard developers
DisplayIcon|$INSTALL_FOLDER\\blastboard.exe,0
InstallLocation|$INSTALL_FOLDER
UninstallString|"$INSTALL_FOLDER\\Uninstall.exe" _?=$INSTALL_FOLDER
QuietUninstallString|"$INSTALL_FOLDER\\Uninstall.exe" /S _?=$INSTALL_FOLDER
EOF
log "installed-apps entry: $(grep -c REG_ "$WORK_DIR/entry.txt") values, EstimatedSize $estimated KB"

# ---- The Start-menu shortcut ------------------------------------------------------------------

log "case: the Start-menu shortcut"
fields="$(lnk_fields "$WINEPREFIX/drive_c/$SHORTCUT_PATH")" || fail "cannot read the shortcut"
for want in "target=$INSTALL_FOLDER\\blastboard.exe" "working_folder=$INSTALL_FOLDER" \
  "icon=$INSTALL_FOLDER\\blastboard.exe" "icon_index=0"; do
  grep -qxF "$want" <<<"$fields" || fail "the shortcut has no $want:$(printf '\n  %s' "$fields")"
done

# Opened from another folder, as the Start menu does: start.exe opens the link and returns.
GAME_MARK="BLASTBOARD_E2E_RUN=$WORK_DIR/shortcut"
mkdir -p "$WORK_DIR/elsewhere"
(cd "$WORK_DIR/elsewhere" &&
  env "$GAME_MARK" timeout 60 "$WINE64" start /unix "$WINEPREFIX/drive_c/$SHORTCUT_PATH") \
  >"$WORK_DIR/start.log" 2>&1 || fail "start /unix of the shortcut failed: $(head -c 500 "$WORK_DIR/start.log")"
wait_for "$WAIT_SECONDS" "the installed game to start" shortcut_game_started
working_folder="$(readlink "/proc/$SHORTCUT_PID/cwd")"
[[ "$working_folder" == "$(realpath "$installed")" ]] || fail "the game runs in $working_folder, not in $installed"
SETTLE_LAST=""
SETTLE_COUNT=0
wait_for "$WAIT_SECONDS" "one game window that keeps its id" shortcut_window_settled
WID="$SETTLE_LAST"
activate_game
wait_first_frame
showing_prompt || fail "the game did not open on the prompt: $(screen_summary)"
text_pixels="$(count_colour 250 194 140 24 "$WHITE_CELL")"
((text_pixels >= 100)) || fail "only $text_pixels white pixels where \"Press AnyKey\" should be"

# The board is white only if the game found media\ in its working folder.
start_match
wait_for "$WAIT_SECONDS" "the white board" letters_are W
wait_for "$WAIT_SECONDS" "both cursors on their start cells" cursors_are "0,0 31,21"
key_tap k
wait_for "$WAIT_SECONDS" "player 1's bomb on (0,0)" letters_are W 1:0,0
key_tap l
mapfile -t red < <(plus_cells R 0 0)
wait_for "$WAIT_SECONDS" "player 1's blast on (0,0)" letters_are W "${red[@]}"
key_tap Escape
wait_for "$WAIT_SECONDS" "the window to go after Escape" game_window_gone
wait_for "$WAIT_SECONDS" "the game process to end after Escape" shortcut_game_gone
log "the shortcut started the game in $working_folder; Escape ended it"

# ---- A silent uninstall, as the installed-apps list runs it -----------------------------------

log "case: QuietUninstallString"
quiet_uninstall="$(reg_value QuietUninstallString)"
step=$SECONDS
# As Windows runs it: the command line as it stands (Wine would quote the unquoted _?=FOLDER).
timeout 120 "$WINE64" "$RUN_COMMAND_LINE" "$quiet_uninstall" >"$WORK_DIR/uninstall.log" 2>&1
status=$?
((status == 0)) || fail "the uninstaller ended with $status: $(head -c 1000 "$WORK_DIR/uninstall.log")"
wait_for 120 "the uninstaller to finish" uninstall_done
log "the uninstaller was done after $((SECONDS - step)) s"
file_list uninstalled
seen="$(grep -i -e blastboard -e "${SHORTCUT_PATH##*/}" "$WORK_DIR/uninstalled.files")"
[[ -z "$seen" ]] || fail "files of the game are still in the prefix after the uninstall:$(printf '\n  %s' "$seen")"
if timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "the installed-apps entry is still there"; fi
log "left until the next restart: $(added before.files uninstalled.files | tr '\n' ' ')"

# What NSIS leaves for the next restart (the uninstaller's copy in Temp) goes then; after that
# the prefix is as it was before the install, file for file and value for value.
timeout 120 "$WINE64" wineboot -r >"$WORK_DIR/restart.log" 2>&1 || fail "wineboot -r failed: $(head -c 500 "$WORK_DIR/restart.log")"
snapshot restarted
for kind in files reg; do
  seen="$(added before.$kind restarted.$kind | sed 's/^/  + /'; removed before.$kind restarted.$kind | sed 's/^/  - /')"
  [[ -z "$seen" ]] || fail "after the uninstall and a restart the prefix's $kind differ from before the install:"$'\n'"$(head -c 3000 <<<"$seen")"
done
log "setup, game and uninstall took $((SECONDS - started)) s"
