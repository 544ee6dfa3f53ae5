# make_wine_prefix.sh -- the Windows 10 Wine prefix that the Windows tests of one run copy
# (BLASTBOARD_WINE_TEMPLATE; harness/wine.sh, tools/wine-run) instead of each making its own:
# made as the tests made theirs (wineboot -i under a display, winecfg -v win10, checked with
# cmd /c ver), its server ended, then put in place whole.
#
# Run as `bash make_wine_prefix.sh <blastboard-<version>-win64.zip> <repo-root> <folder>`
# (a ctest fixture of the Windows build; the folder is removed by the fixture's clean-up).
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
(($# == 3)) || fail "usage: bash $0 <zip> <repo-root> <folder>"
TEMPLATE="$(realpath -m "$3")"
unset BLASTBOARD_WINE_TEMPLATE

rm -rf "$TEMPLATE" "$TEMPLATE.tmp"
start_xvfb
start_wine "$TEMPLATE.tmp"
stop_wine
wine_left_nothing || exit 1
# Wine's pointer to this prefix's server folder: each copy makes its own.
rm -f "$TEMPLATE.tmp/wineserver"
mv -T "$TEMPLATE.tmp" "$TEMPLATE" || fail "cannot move the prefix to $TEMPLATE"
log "the run's Wine prefix: $TEMPLATE ($(du -sm "$TEMPLATE" | cut -f1) MB)"
