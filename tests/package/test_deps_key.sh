# test_deps_key.sh -- tools/windows-deps (or tools/web-deps, tools/linux-deps, tools/sdl3-deps)
# keys its prefix on the exact source package versions and takes them as minimums. Stand-in .dsc
# files replace the archive (--print-key DSC_FOLDER): no network, nothing built.
#
# Run as `bash test_deps_key.sh <repo-root> [windows-deps | web-deps | linux-deps | sdl3-deps]`.
set -uo pipefail
ROOT="$(realpath "$1")"
TOOL="${2:-windows-deps}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-deps-key.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export BLASTBOARD_CACHE="$WORK/cache"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The tool's tables: the versions of the release its sources come from (each case changes one
# package's); new revisions and upstream versions (NAME PACKAGE=VERSION), each a new key; a
# package of which an older and a newer version lie side by side (PACKAGE OLDER NEWER); versions
# older than the oldest tried (PACKAGE VERSION MINIMUM); a package that may go missing.
declare -A BASE
case "$TOOL" in
  windows-deps | web-deps | linux-deps)
    # Debian 12's.
    BASE=([libsdl2]=2.26.5+dfsg-1 [libsdl2-image]=2.6.3+dfsg-1 [freetype]=2.12.1+dfsg-5+deb12u3
      [libsdl2-ttf]=2.20.1+dfsg-2)
    NEW_VERSIONS="sdl2-revision libsdl2=2.26.5+dfsg-1+deb12u1
image-revision libsdl2-image=2.6.3+dfsg-2
freetype-revision freetype=2.12.1+dfsg-5+deb12u4
ttf-revision libsdl2-ttf=2.20.1+dfsg-2+b1
sdl2-upstream libsdl2=2.28.4+dfsg-1"
    SIDE_BY_SIDE="freetype 2.12.1+dfsg-5 2.12.1+dfsg-5+deb12u4"
    TOO_OLD="libsdl2 2.0.14+dfsg2-3 2.26.5
libsdl2-image 2.6.2+dfsg-1 2.6.3
freetype 2.10.4+dfsg-1+deb11u1 2.12.1
libsdl2-ttf 1:2.0.15+dfsg1-1 2.20.1"
    MISSING=libsdl2-ttf
    ;;
  sdl3-deps)
    # Debian 13's.
    BASE=([libsdl3]=3.2.10+ds-1 [sdl2-compat]=2.32.54+ds-1)
    NEW_VERSIONS="sdl3-revision libsdl3=3.2.10+ds-1+deb13u1
compat-revision sdl2-compat=2.32.54+ds-2
sdl3-upstream libsdl3=3.2.20+ds-1"
    SIDE_BY_SIDE="libsdl3 3.2.8+ds-1 3.2.10+ds-1+deb13u1"
    TOO_OLD="libsdl3 3.1.6+ds-1 3.2.10
sdl2-compat 2.30.50+ds-1 2.32.54"
    MISSING=sdl2-compat
    ;;
  *)
    echo "usage: bash test_deps_key.sh <repo-root> [windows-deps | web-deps | linux-deps | sdl3-deps]" >&2
    exit 2
    ;;
esac

# folder NAME PACKAGE=VERSION...: a folder of .dsc files, BASE with the versions given (a
# package named twice gets two files).
folder() {
  local dir="$WORK/$1" package version
  shift
  mkdir -p "$dir"
  declare -A versions
  for package in "${!BASE[@]}"; do versions[$package]="${BASE[$package]}"; done
  for pair in "$@"; do versions[${pair%%=*}]="${pair#*=}"; done
  for package in "${!versions[@]}"; do
    printf 'Format: 3.0 (quilt)\nSource: %s\nVersion: %s\n' "$package" "${versions[$package]}" \
      >"$dir/${package}_${versions[$package]}.dsc"
  done
  for pair in "$@"; do
    [[ "${pair%%=*}" == *+* ]] || continue  # libsdl2+=VERSION: a second file of libsdl2
    package="${pair%%+=*}"
    printf 'Format: 3.0 (quilt)\nSource: %s\nVersion: %s\n' "$package" "${pair#*=}" \
      >"$dir/${package}_${pair#*=}.dsc"
  done
  echo "$dir"
}

# key FOLDER: the key, or "error: MESSAGE".
key() {
  local out
  if out="$("$ROOT/tools/$TOOL" --print-key "$1" 2>"$WORK/stderr")"; then
    echo "$out"
  else
    echo "error: $(cat "$WORK/stderr")"
  fi
}

base_key="$(key "$(folder base)")"
[[ "$base_key" =~ ^[0-9a-f]{16}$ ]] || fail "no key for Debian 12's versions: $base_key"
[[ "$(key "$(folder base-again)")" == "$base_key" ]] || fail "the same versions gave another key"

# A new Debian revision (a security update) or upstream version of any package: a new key.
while read -r name change; do
  other="$(key "$(folder "$name" "$change")")"
  [[ "$other" =~ ^[0-9a-f]{16}$ ]] || fail "$name: no key: $other"
  [[ "$other" != "$base_key" ]] || fail "$name ($change) kept the key $base_key"
done <<<"$NEW_VERSIONS"

# Of several versions of a package, the newest counts: the older one beside it changes nothing.
read -r package older newer <<<"$SIDE_BY_SIDE"
[[ "$(key "$(folder with-older "$package+=$older")")" == "$base_key" ]] ||
  fail "an older $package beside the current one changed the key"
newest="$(key "$(folder newest "$package=$newer")")"
[[ "$(key "$(folder with-newer "$package+=$newer")")" == "$newest" ]] ||
  fail "$package $newer beside ${BASE[$package]} was not taken"

# Older than the oldest version tried: refused, naming the package and both versions.
while read -r package version minimum; do
  out="$(key "$(folder "old-$package" "$package=$version")")"
  [[ "$out" == error:* ]] || fail "$package $version was taken: $out"
  [[ "$out" == *"$package is $version here, older than $minimum"* ]] ||
    fail "$package $version: the message does not say which package is too old: $out"
done <<<"$TOO_OLD"

# A package missing altogether is named too.
dir="$(folder "no-$MISSING")"
rm "$dir/$MISSING"_*.dsc
out="$(key "$dir")"
[[ "$out" == error:*"$MISSING"* ]] || fail "no $MISSING source package: $out"
[[ ! -e "$BLASTBOARD_CACHE" ]] || fail "--print-key DSC_FOLDER wrote into the cache"

((failures == 0)) || exit 1
echo "PASS: $TOOL: the key follows every source version; too old or missing packages are named"
