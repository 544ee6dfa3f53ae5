#!/usr/bin/env bash
# test_source_date.sh -- where the packages' date comes from (cmake/source_date.cmake): a table of
# trees, each with the date the script must give, or "error".
#
#   bash test_source_date.sh REPO
set -uo pipefail
(($# == 1)) || { echo "usage: bash $0 REPO" >&2; exit 2; }
REPO="$(realpath "$1")"
SCRIPT="$REPO/cmake/source_date.cmake"
WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-source-date.XXXXXX")"
trap 'rm -rf "$WORK_DIR"' EXIT
unset SOURCE_DATE_EPOCH
export GIT_CONFIG_NOSYSTEM=1 HOME="$WORK_DIR"  # no user's git settings

CHANGELOG_DATE=1797422400  # "Wed, 16 Dec 2026 12:00:00 +0000" in the fixture's changelog
COMMIT_DATE=1800000000

# A tree with a changelog and no git; the same as its own repository with one commit; and a
# copy without git unpacked inside that repository (as an archive unpacked in another clone).
tree() {
  mkdir -p "$1/packaging"
  printf '%s\n' 'blastboard (1.0.0) unstable; urgency=medium' '' '  * First.' '' \
    ' -- the blastboard developers <a@b.c>  Wed, 16 Dec 2026 12:00:00 +0000' >"$1/packaging/changelog"
}
tree "$WORK_DIR/plain"
tree "$WORK_DIR/repo"
git -C "$WORK_DIR/repo" init -q
git -C "$WORK_DIR/repo" add -A
GIT_COMMITTER_DATE="@$COMMIT_DATE +0500" GIT_AUTHOR_DATE="@1 +0000" \
  git -C "$WORK_DIR/repo" -c user.name=t -c user.email=t@t commit -q -m one
tree "$WORK_DIR/repo/unpacked"
mkdir -p "$WORK_DIR/nothing"

# source_date TREE [NAME=VALUE...]: what the script writes for TREE, or "error".
source_date() {
  local folder="$1" out="$WORK_DIR/out.txt"
  shift
  rm -f "$out"
  env "$@" cmake -DSOURCE_DIR="$folder" -DOUT="$out" -P "$SCRIPT" >/dev/null 2>&1 || { echo error; return; }
  cat "$out"
}

# Each line: tree, expected date, then the environment of the run.
CASES=(
  "plain $CHANGELOG_DATE"
  "repo $COMMIT_DATE"
  "repo/unpacked $CHANGELOG_DATE"
  "repo 1234 SOURCE_DATE_EPOCH=1234"
  "plain 1234 SOURCE_DATE_EPOCH=1234"
  "repo error SOURCE_DATE_EPOCH=yesterday"
  "nothing error"
  # The clock and the time zone play no part.
  "repo $COMMIT_DATE TZ=XYZ-13:45"
  "plain $CHANGELOG_DATE TZ=XYZ+11"
)
failed=0
for line in "${CASES[@]}"; do
  read -r folder expected environment <<<"$line"
  # shellcheck disable=SC2086 # the environment is a list of NAME=VALUE words
  seen="$(source_date "$WORK_DIR/$folder" ${environment:-})"
  if [[ "$seen" != "$expected" ]]; then
    echo "FAIL [source-date]: $folder ${environment:-} gave '$seen', expected '$expected'" >&2
    failed=1
  fi
done

# Written again with the same date, the file keeps its time: what depends on it is not remade.
source_date "$WORK_DIR/repo" >/dev/null
cp "$WORK_DIR/out.txt" "$WORK_DIR/kept.txt"
touch -d @1000 "$WORK_DIR/kept.txt"
cmake -DSOURCE_DIR="$WORK_DIR/repo" -DOUT="$WORK_DIR/kept.txt" -P "$SCRIPT" >/dev/null 2>&1
[[ "$(stat -c %Y "$WORK_DIR/kept.txt")" == 1000 ]] || { echo "FAIL [source-date]: an unchanged date rewrote the file" >&2; failed=1; }
echo 1 >"$WORK_DIR/kept.txt"
cmake -DSOURCE_DIR="$WORK_DIR/repo" -DOUT="$WORK_DIR/kept.txt" -P "$SCRIPT" >/dev/null 2>&1
[[ "$(cat "$WORK_DIR/kept.txt")" == "$COMMIT_DATE" ]] || { echo "FAIL [source-date]: a changed date was not written" >&2; failed=1; }

((failed == 0)) && echo "[source-date] PASS"
exit "$failed"
