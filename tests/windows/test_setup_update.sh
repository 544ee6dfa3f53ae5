# test_setup_update.sh -- the Windows setup program under Wine over an existing install: while the game runs from it, the setup and the uninstaller refuse and change nothing; once it has ended both work; a setup of a higher version replaces the install, and the same setup again repairs it; the uninstall leaves nothing.
#
# Run as `bash test_setup_update.sh <blastboard-<version>-win64-setup.exe> <repo-root>
#   <the zip> <run_command_line.exe> <cpack> <CPackSetupConfig.cmake> <dialog_probe.exe>`.
# The higher version's setup is made here with cpack from the zip's files, one file left out
# and one changed, so that the update must both replace and remove files.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
SETUP="$GAME"
ZIP="$(realpath "${3:-}")"
RUN_COMMAND_LINE="$(realpath "${4:-}")"
CPACK="${5:-}"
CPACK_CONFIG="${6:-}"
[[ "$(basename "$SETUP")" =~ ^blastboard-(.+)-win64-setup\.exe$ ]] || fail "give the setup program, not $SETUP"
VERSION="${BASH_REMATCH[1]}"
[[ -f "$SETUP" ]] || fail "no setup program at $SETUP: build the target windows_setup first"
[[ -f "$ZIP" ]] || fail "no zip given (third argument): $ZIP"
[[ -f "$RUN_COMMAND_LINE" ]] || fail "no run_command_line.exe given (fourth argument)"
[[ -x "$CPACK" && -f "$CPACK_CONFIG" ]] || fail "give cpack and the setup's CPack configuration (fifth and sixth arguments)"
DIALOG_PROBE="$(realpath "${7:-}")"
[[ -f "$DIALOG_PROBE" ]] || fail "no dialog_probe.exe given (seventh argument)"
# The exit codes of the setup and the uninstaller.
EXIT_RUNNING=32
EXIT_CANCELLED=1223
RUNNING_MESSAGE="Blastboard is running. Close it, then choose Retry."

INSTALL_FOLDER='C:\Program Files\blastboard'
UNINSTALL_ROOT='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
UNINSTALL_KEY="$UNINSTALL_ROOT\\blastboard"
SHORTCUT_PATH='ProgramData/Microsoft/Windows/Start Menu/Programs/Blastboard.lnk'  # under drive_c

# install_state: every file and folder of the install and the shortcut, with type, size, time
# and content hash, and the installed-apps entry as `reg query` gives it.
install_state() {
  (cd "$WINEPREFIX/drive_c" &&
    find "Program Files/blastboard" "$SHORTCUT_PATH" -printf '%y %s %T@ %p\n' 2>/dev/null | LC_ALL=C sort &&
    find "Program Files/blastboard" "$SHORTCUT_PATH" -type f -exec sha256sum {} + 2>/dev/null | LC_ALL=C sort)
  timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" </dev/null 2>&1 | tr -d '\r'
}

# installed_files: the files and folders of the install folder, as `find -printf '%y %P'`.
installed_files() {
  (cd "$WINEPREFIX/drive_c/Program Files/blastboard" && find . -mindepth 1 -printf '%y %P\n') | LC_ALL=C sort
}

# expect_install TREE: the install folder holds exactly TREE's files, the same bytes, and the
# uninstaller; the shortcut is there.
expect_install() {
  local tree="$1" expected seen file
  expected="$( (cd "$tree" && find . -mindepth 1 -printf '%y %P\n'; echo "f Uninstall.exe") | LC_ALL=C sort)"
  seen="$(installed_files)"
  [[ "$seen" == "$expected" ]] || fail "the install holds other files than $tree:$(diff <(echo "$expected") <(echo "$seen") | sed 's/^/  /')"
  while read -r file; do
    cmp -s "$tree/$file" "$WINEPREFIX/drive_c/Program Files/blastboard/$file" || fail "installed $file differs from $tree's"
  done < <(cd "$tree" && find . -type f -printf '%P\n')
  [[ -f "$WINEPREFIX/drive_c/$SHORTCUT_PATH" ]] || fail "no Start-menu shortcut"
}

# expect_entry VERSION TREE: one installed-apps entry of the game, of VERSION, its
# EstimatedSize what TREE's files take.
expect_entry() {
  local entries size_kb estimated
  entries="$(timeout 60 "$WINE64" reg query "$UNINSTALL_ROOT" 2>&1 | tr -d '\r' | grep -ci 'blastboard')"
  ((entries == 1)) || fail "$entries installed-apps entries of the game, not one"
  timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" 2>&1 | tr -d '\r' >"$WORK_DIR/entry.txt"
  [[ "$(reg_value DisplayVersion)" == "$1" ]] || fail "DisplayVersion is '$(reg_value DisplayVersion)', not $1"
  size_kb=$(($(du -sb --apparent-size "$2" | cut -f1) / 1024))
  estimated=$(($(reg_value EstimatedSize)))
  ((estimated > size_kb * 9 / 10 && estimated < size_kb * 11 / 10)) ||
    fail "EstimatedSize is $estimated KB, the files of $1 take $size_kb KB"
}

# reg_value NAME: the value NAME of the entry last read into entry.txt.
reg_value() {
  sed -n "s/^    $1    REG_[A-Z_]*    //p" "$WORK_DIR/entry.txt"
}

# The running uninstallers: copies in the user's Temp folder (~nsu*.tmp) or in place.
uninstallers() {
  local pid
  for pid in $(wine_processes); do
    case "$(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)" in
      *'\~nsu'* | *'\Uninstall.exe'*) echo "$pid" ;;
    esac
  done
}

# The uninstall has ended and the install folder is gone.
uninstall_done() {
  local running
  running="$(uninstallers | tr '\n' ' ')"
  WAIT_DETAIL="uninstaller processes: ${running:-none}"
  [[ -z "$running" && ! -e "$WINEPREFIX/drive_c/Program Files/blastboard" ]]
}

# run_windows LOG SECONDS COMMAND-LINE: runs a Windows command line as the installed-apps list
# does; sets STATUS and TOOK (seconds).
run_windows() {
  local log="$1" seconds="$2" step=$SECONDS
  timeout "$seconds" "$WINE64" "$RUN_COMMAND_LINE" "$3" </dev/null >"$WORK_DIR/$log" 2>&1
  STATUS=$?
  TOOK=$((SECONDS - step))
  # The whole Windows exit code, not only its low 8 bits.
  local code
  code="$(tr -d '\r' <"$WORK_DIR/$log" | sed -n 's/^exit code \([0-9]*\)$/\1/p' | tail -n 1)"
  [[ -n "$code" ]] && STATUS="$code"
}

started=$SECONDS
start_desktop
start_wine
mkdir -p "$WORK_DIR/zip"
(cd "$WORK_DIR/zip" && cmake -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
TREE="$WORK_DIR/zip/blastboard-$VERSION"
[[ -f "$TREE/blastboard.exe" ]] || fail "$ZIP holds no blastboard-$VERSION/blastboard.exe"

log "case: setup /S of $VERSION"
run_windows setup.log 300 "\"Z:${SETUP//\//\\}\" /S"
((STATUS == 0)) || fail "setup /S ended with $STATUS: $(head -c 1000 "$WORK_DIR/setup.log")"
expect_install "$TREE"
expect_entry "$VERSION" "$TREE"
timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" 2>&1 | tr -d '\r' >"$WORK_DIR/entry.txt"
QUIET_UNINSTALL="$(reg_value QuietUninstallString)"
[[ "$QUIET_UNINSTALL" == "\"$INSTALL_FOLDER\\Uninstall.exe\" /S _?=$INSTALL_FOLDER" ]] ||
  fail "QuietUninstallString is $QUIET_UNINSTALL"
log "installed in $TOOK s"

# ---- While the game runs from the install -----------------------------------------------------

GAME="$WINEPREFIX/drive_c/Program Files/blastboard/blastboard.exe"
GAME_FOLDER="$(dirname "$GAME")"
start_game
before="$(install_state)"
while IFS='|' read -r name line; do
  log "case: $name while the game runs"
  run_windows "$name.log" 120 "$line"
  ((STATUS == EXIT_RUNNING)) || fail "$name ended with $STATUS while the game ran, not $EXIT_RUNNING: $(head -c 500 "$WORK_DIR/$name.log")"
  ((TOOK <= 30)) || fail "$name took $TOOK s to refuse"
  [[ -z "$(uninstallers)" ]] || fail "$name left an uninstaller running: $(uninstallers)"
  game_running || fail "the game ended during $name"
  after="$(install_state)"
  [[ "$after" == "$before" ]] || fail "$name changed the install while the game ran:$(diff <(echo "$before") <(echo "$after") | head -n 20 | sed 's/^/  /')"
  log "$name ended with $STATUS after $TOOK s, the install unchanged"
done <<EOF
setup|"Z:${SETUP//\//\\}" /S
uninstall|$QUIET_UNINSTALL
EOF

# Asked instead: the message, with Retry (which asks again while the game runs) and Cancel,
# which ends the program with EXIT_CANCELLED. The setup first shows its pages; the uninstaller
# asks at once.
DIALOG=""
# dialog_with BUTTON [TEXT] [NOT_HANDLE]: a dialog shows with that button (and that text), other
# than NOT_HANDLE; sets DIALOG to its handle.
dialog_with() {
  local listing
  listing="$(timeout 30 "$WINE64" "$DIALOG_PROBE" list </dev/null 2>/dev/null | tr -d '\r')"
  DIALOG="$(BUTTON="$1" TEXT="${2:-}" NOT="${3:-}" perl -ne '
    chomp;
    if (/^dialog (\d+)/) { $d = $1; next; }
    $button{$d} = 1 if $_ eq "button $ENV{BUTTON}";
    $text{$d} = 1 if $ENV{TEXT} eq "" || $_ eq "text $ENV{TEXT}";
    END { for (sort keys %button) { if ($text{$_} && $_ ne $ENV{NOT}) { print; last; } } }' <<<"$listing")"
  WAIT_DETAIL="dialogs: $(tr '\n' '|' <<<"$listing")"
  [[ -n "$DIALOG" ]]
}
press() { timeout 30 "$WINE64" "$DIALOG_PROBE" press "$1" "$2" </dev/null >/dev/null 2>&1 || fail "cannot press $2 of dialog $1"; }
asked_ended() { [[ -e "$WORK_DIR/$1.status" ]]; }

while IFS='|' read -r name line pages; do
  log "case: $name, asked, while the game runs"
  (
    timeout 300 "$WINE64" "$RUN_COMMAND_LINE" "$line" </dev/null >"$WORK_DIR/$name.log" 2>&1
    echo $? >"$WORK_DIR/$name.status"
  ) &
  for button in $pages; do
    button="${button//_/ }"
    wait_for 60 "the page with $button" dialog_with "$button"
    press "$DIALOG" "$button"
  done
  wait_for 60 "\"$RUNNING_MESSAGE\" with Retry" dialog_with Retry "$RUNNING_MESSAGE"
  first="$DIALOG"
  dialog_with Cancel "$RUNNING_MESSAGE" || fail "the message has no Cancel"
  press "$first" Retry
  wait_for 60 "the message again after Retry" dialog_with Retry "$RUNNING_MESSAGE" "$first"
  press "$DIALOG" Cancel
  wait_for 60 "$name to end after Cancel" asked_ended "$name"
  code="$(tr -d '\r' <"$WORK_DIR/$name.log" | sed -n 's/^exit code \([0-9]*\)$/\1/p')"
  [[ "$code" == "$EXIT_CANCELLED" ]] || fail "$name ended with '$code' after Cancel, not $EXIT_CANCELLED: $(head -c 500 "$WORK_DIR/$name.log")"
  game_running || fail "the game ended during $name"
  after="$(install_state)"
  [[ "$after" == "$before" ]] || fail "$name changed the install while the game ran:$(diff <(echo "$before") <(echo "$after") | head -n 20 | sed 's/^/  /')"
  log "$name showed the message, asked again after Retry, and ended with $code after Cancel"
done <<EOF
setup-asked|"Z:${SETUP//\//\\}"|Next_> I_Agree Install
uninstall-asked|$(reg_value UninstallString)|
EOF

activate_game  # the dialogs may have taken the focus
key_tap Escape
wait_game_exit
((GAME_STATUS == 0)) || fail "the game ended with $GAME_STATUS after Escape"

# ---- Once it has ended --------------------------------------------------------------------------

log "case: setup /S of $VERSION again, the game closed (a repair)"
rm "$WINEPREFIX/drive_c/Program Files/blastboard/LICENSE.txt"
echo broken >"$WINEPREFIX/drive_c/Program Files/blastboard/blastboard.exe"
run_windows setup-again.log 300 "\"Z:${SETUP//\//\\}\" /S"
((STATUS == 0)) || fail "setup /S after the game ended: $STATUS: $(head -c 1000 "$WORK_DIR/setup-again.log")"
expect_install "$TREE"
expect_entry "$VERSION" "$TREE"
log "repaired in $TOOK s"

# ---- A higher version over it -------------------------------------------------------------------

IFS=. read -r major rest <<<"$VERSION"
NEW_VERSION="$((major + 1)).${rest:-0}"
NEW_TREE="$WORK_DIR/new/blastboard-$NEW_VERSION"
mkdir -p "$WORK_DIR/new"
cp -a "$TREE" "$NEW_TREE"
DROPPED="$(cd "$NEW_TREE" && find media -type f | LC_ALL=C sort | tail -n 1)"
[[ -n "$DROPPED" ]] || fail "the zip has no media files"
rm "$NEW_TREE/$DROPPED"
echo "Version $NEW_VERSION" >>"$NEW_TREE/THIRD-PARTY.txt"
step=$SECONDS
"$CPACK" -G NSIS --config "$CPACK_CONFIG" -B "$WORK_DIR/new-setup" \
  -D CPACK_PACKAGE_VERSION="$NEW_VERSION" \
  -D CPACK_PACKAGE_FILE_NAME="blastboard-$NEW_VERSION-win64-setup" \
  -D CPACK_INSTALLED_DIRECTORIES="$NEW_TREE;." >"$WORK_DIR/cpack.log" 2>&1 ||
  fail "cpack of $NEW_VERSION failed: $(tail -n 20 "$WORK_DIR/cpack.log")"
NEW_SETUP="$WORK_DIR/new-setup/blastboard-$NEW_VERSION-win64-setup.exe"
[[ -f "$NEW_SETUP" ]] || fail "cpack wrote no $NEW_SETUP"
log "made the setup of $NEW_VERSION (without $DROPPED) in $((SECONDS - step)) s"

for round in update repair; do
  log "case: setup /S of $NEW_VERSION ($round)"
  if [[ "$round" == repair ]]; then
    rm -r "$WINEPREFIX/drive_c/Program Files/blastboard/media"
    echo broken >"$WINEPREFIX/drive_c/Program Files/blastboard/THIRD-PARTY.txt"
  fi
  run_windows "new-$round.log" 300 "\"Z:${NEW_SETUP//\//\\}\" /S"
  ((STATUS == 0)) || fail "setup /S of $NEW_VERSION ($round) ended with $STATUS: $(head -c 1000 "$WORK_DIR/new-$round.log")"
  [[ ! -e "$WINEPREFIX/drive_c/Program Files/blastboard/$DROPPED" ]] || fail "$DROPPED, no longer shipped, is still installed"
  expect_install "$NEW_TREE"
  expect_entry "$NEW_VERSION" "$NEW_TREE"
  log "$round to $NEW_VERSION took $TOOK s"
done

# ---- The uninstall -------------------------------------------------------------------------------

log "case: QuietUninstallString"
run_windows uninstall.log 120 "$QUIET_UNINSTALL"
((STATUS == 0)) || fail "the uninstall ended with $STATUS: $(head -c 1000 "$WORK_DIR/uninstall.log")"
wait_for 120 "the uninstaller to finish" uninstall_done
seen="$(cd "$WINEPREFIX/drive_c" && find . -ipath '*blastboard*')"
[[ -z "$seen" ]] || fail "files of the game are still there after the uninstall:$(printf '\n  %s' "$seen")"
if timeout 60 "$WINE64" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then fail "the installed-apps entry is still there"; fi
log "setups, game and uninstall took $((SECONDS - started)) s"
