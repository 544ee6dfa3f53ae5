# shellcheck shell=bash
# library_proof.sh -- the proof that a cached prefix of Windows, web or Linux tarball libraries
# (tools/windows-deps, tools/web-deps, tools/linux-deps) is reproducible, kept beside it as <prefix>.proof once a
# second build of the same libraries, in another folder at another time, gave the same bytes:
#
#   blastboard library proof 1
#   key <the prefix's key: its folder name>
#   scripts <SHA-256 of the scripts that built it>
#   file <SHA-256> <path under the prefix>     one line a file, sorted by path
#   link <SHA-256 of the link's target> <path> one line a symbolic link
#
# A later run with the same key and scripts trusts it once every file still has its hash; any
# other case (no proof, an unreadable one, another key or scripts, a file changed, missing or
# new) means building the libraries again. Sourced by test_reproducible.sh; needs sha256sum and
# perl.

PROOF_HEADER="blastboard library proof 1"
# Written by the libraries' build with the time it took: not part of the libraries.
PROOF_LEFT_OUT_GLOB="blastboard-*.stamp"

# proof_scripts_hash ROOT KIND: the SHA-256 of what builds KIND's libraries (windows, web) in
# the tree ROOT: its script, the part both scripts share and, for Windows, the toolchain file.
proof_scripts_hash() {
  local root="$1" kind="$2" files
  case "$kind" in
    windows) files=(tools/windows-deps tools/debian-source-libs.sh cmake/mingw-w64-x86_64.cmake) ;;
    web) files=(tools/web-deps tools/debian-source-libs.sh) ;;
    linux) files=(tools/linux-deps tools/debian-source-libs.sh tools/debian-root.sh) ;;
    *) echo "proof_scripts_hash: no kind $kind" >&2; return 2 ;;
  esac
  (cd "$root" && sha256sum -- "${files[@]}") | sha256sum | cut -d' ' -f1
}

# proof_files PREFIX: a "file" or "link" line for everything under PREFIX but its stamp, sorted
# by path (the lines of a proof after its head).
proof_files() {
  local prefix="$1" path
  (cd "$prefix" && find . -mindepth 1 ! -type d ! -name "$PROOF_LEFT_OUT_GLOB" -printf '%P\n') |
    LC_ALL=C sort | while IFS= read -r path; do
      if [[ -L "$prefix/$path" ]]; then
        printf 'link %s %s\n' "$(readlink "$prefix/$path" | sha256sum | cut -d' ' -f1)" "$path"
      else
        printf 'file %s %s\n' "$(sha256sum <"$prefix/$path" | cut -d' ' -f1)" "$path"
      fi
    done
}

# proof_check PREFIX SCRIPTS: succeeds when PREFIX.proof proves PREFIX as it is now, built by
# scripts of hash SCRIPTS; else prints why not, in one line, and fails.
proof_check() {
  local prefix="$1" scripts="$2" proof="$1.proof" key="${1##*/}" text head first now line
  if [[ ! -e "$proof" ]]; then
    echo "no proof yet for the libraries of key $key"
    return 1
  fi
  if ! text="$(cat -- "$proof" 2>/dev/null)"; then
    echo "the proof $proof is unreadable (cannot read it)"
    return 1
  fi
  # Every line in its shape, the head first, then at least one file sorted by path.
  head="$(printf '%s\n' "$text" | head -n 3)"
  if [[ "$head" != "$PROOF_HEADER"$'\n'"key "*$'\n'"scripts "* ]]; then
    echo "the proof $proof is unreadable (its first lines are not a proof's head)"
    return 1
  fi
  line="$(printf '%s\n' "$text" | tail -n +4 | grep -nvE '^(file|link) [0-9a-f]{64} [^/].*$' | head -n 1)"
  if [[ -n "$line" ]] || [[ "$(printf '%s\n' "$text" | wc -l)" -lt 4 ]]; then
    echo "the proof $proof is unreadable (${line:+line $((${line%%:*} + 3)) is no file line: ${line#*:}}${line:-it lists no file})"
    return 1
  fi
  if ! printf '%s\n' "$text" | tail -n +4 | cut -d' ' -f3- | LC_ALL=C sort -c 2>/dev/null; then
    echo "the proof $proof is unreadable (its files are not sorted by path)"
    return 1
  fi
  first="$(printf '%s\n' "$text" | sed -n 2p)"
  [[ "$first" == "key $key" ]] || { echo "the proof $proof is for ${first#key }, not for key $key"; return 1; }
  first="$(printf '%s\n' "$text" | sed -n 3p)"
  if [[ "$first" != "scripts $scripts" ]]; then
    echo "the scripts that build the libraries changed since the proof (${first#scripts } then, $scripts now)"
    return 1
  fi
  now="$(proof_files "$prefix")"
  if [[ "$now" != "$(printf '%s\n' "$text" | tail -n +4)" ]]; then
    # The first path that differs, and how.
    line="$(diff <(printf '%s\n' "$text" | tail -n +4) <(printf '%s\n' "$now") | grep -m 1 '^[<>]')"
    local path="${line#* * * }" was now_line
    was="$(printf '%s\n' "$text" | tail -n +4 | awk -v p="$path" '{ q = $0; sub(/^[^ ]+ [^ ]+ /, "", q) } q == p' )"
    now_line="$(printf '%s\n' "$now" | awk -v p="$path" '{ q = $0; sub(/^[^ ]+ [^ ]+ /, "", q) } q == p')"
    if [[ -z "$now_line" ]]; then
      echo "the cached $path is missing (the proof lists it)"
    elif [[ -z "$was" ]]; then
      echo "the cached $path is not in the proof"
    else
      echo "the cached $path does not match the proof (SHA-256 ${now_line:5:16}... now, ${was:5:16}... proven)"
    fi
    return 1
  fi
}

# proof_write PREFIX SCRIPTS FILES: writes PREFIX.proof for scripts of hash SCRIPTS and the
# file lines FILES (proof_files, taken before the comparison), whole or not at all.
proof_write() {
  local prefix="$1" proof="$1.proof"
  { echo "$PROOF_HEADER"; echo "key ${prefix##*/}"; echo "scripts $2"; printf '%s\n' "$3"; } \
    >"$proof.tmp-$$" && mv -fT "$proof.tmp-$$" "$proof"
}

# proof_compare FIRST SECOND: the two prefixes hold the same files with the same bytes, each
# prefix's own path (which the libraries' CMake files name) read as the same placeholder;
# prints a line for each file that differs, is missing or is new; fails on any.
proof_compare() {
  local first="$1" second="$2" path status=0
  while IFS= read -r path; do
    if [[ ! -e "$first/$path" && ! -L "$first/$path" ]]; then
      echo "  $path: only in the second build"; status=1
    elif [[ ! -e "$second/$path" && ! -L "$second/$path" ]]; then
      echo "  $path: only in the first build"; status=1
    elif [[ -L "$first/$path" || -L "$second/$path" ]]; then
      [[ "$(readlink "$first/$path")" == "$(readlink "$second/$path")" ]] ||
        { echo "  $path: the links differ"; status=1; }
    elif ! cmp -s "$first/$path" "$second/$path" &&
      ! cmp -s <(proof_placeholder "$first" <"$first/$path") <(proof_placeholder "$second" <"$second/$path"); then
      echo "  $path: differs ($(stat -c %s "$first/$path") and $(stat -c %s "$second/$path") bytes;" \
        "$(cmp <(proof_placeholder "$first" <"$first/$path") <(proof_placeholder "$second" \
          <"$second/$path") 2>&1 | head -n 1 | sed 's|^.*/dev/fd/[0-9]* |at |; s|^cmp: EOF on |one ends |'))"
      status=1
    fi
  done < <({
    (cd "$first" && find . -mindepth 1 ! -type d ! -name "$PROOF_LEFT_OUT_GLOB" -printf '%P\n')
    (cd "$second" && find . -mindepth 1 ! -type d ! -name "$PROOF_LEFT_OUT_GLOB" -printf '%P\n')
  } | LC_ALL=C sort -u)
  return "$status"
}

# proof_placeholder PREFIX: standard input with every PREFIX replaced by @PREFIX@.
proof_placeholder() {
  PROOF_PREFIX="$1" perl -0777 -pe 's/\Q$ENV{PROOF_PREFIX}\E/\@PREFIX\@/g'
}

# proof_relocate FROM TO: a copy of the prefix FROM at TO (not there yet), its files that name
# FROM naming TO, as if it had been built there.
proof_relocate() {
  local from="$1" to="$2" file
  mkdir -p "$(dirname "$to")"
  rm -rf "$to.tmp-$$"
  cp -a "$from" "$to.tmp-$$" || return 1
  while IFS= read -r file; do
    [[ -n "$file" ]] || continue
    PROOF_FROM="$from" PROOF_TO="$to" perl -0777 -pi -e 's/\Q$ENV{PROOF_FROM}\E/$ENV{PROOF_TO}/g' "$file" ||
      return 1
  done < <(grep -rlF -- "$from" "$to.tmp-$$" || true)
  mv -T "$to.tmp-$$" "$to"
}
