# test_deps_key.sh -- tools/windows-deps (or tools/web-deps, tools/linux-deps) keys its prefix on the exact source
# package versions and takes them as minimums. Stand-in .dsc files replace the archive
# (--print-key DSC_FOLDER): no network, nothing built.
#
# Run as `bash test_deps_key.sh <repo-root> [windows-deps | web-deps | linux-deps]`.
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

# The versions Debian 12 has; each case changes one package's.
declare -A BASE=([libsdl2]=2.26.5+dfsg-1 [libsdl2-image]=2.6.3+dfsg-1 [freetype]=2.12.1+dfsg-5+deb12u3
  [libsdl2-ttf]=2.20.1+dfsg-2)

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
done <<'CASES'
sdl2-revision libsdl2=2.26.5+dfsg-1+deb12u1
image-revision libsdl2-image=2.6.3+dfsg-2
freetype-revision freetype=2.12.1+dfsg-5+deb12u4
ttf-revision libsdl2-ttf=2.20.1+dfsg-2+b1
sdl2-upstream libsdl2=2.28.4+dfsg-1
CASES

# Of several versions of a package, the newest counts: the older one beside it changes nothing.
[[ "$(key "$(folder with-older freetype+=2.12.1+dfsg-5)")" == "$base_key" ]] ||
  fail "an older freetype beside the current one changed the key"
newest="$(key "$(folder newest freetype=2.12.1+dfsg-5+deb12u4)")"
[[ "$(key "$(folder with-newer freetype+=2.12.1+dfsg-5+deb12u4)")" == "$newest" ]] ||
  fail "freetype 2.12.1+dfsg-5+deb12u4 beside +deb12u3 was not taken"

# Older than the oldest version tried: refused, naming the package and both versions.
while read -r package version minimum; do
  out="$(key "$(folder "old-$package" "$package=$version")")"
  [[ "$out" == error:* ]] || fail "$package $version was taken: $out"
  [[ "$out" == *"$package is $version here, older than $minimum"* ]] ||
    fail "$package $version: the message does not say which package is too old: $out"
done <<'CASES'
libsdl2 2.0.14+dfsg2-3 2.26.5
libsdl2-image 2.6.2+dfsg-1 2.6.3
freetype 2.10.4+dfsg-1+deb11u1 2.12.1
libsdl2-ttf 1:2.0.15+dfsg1-1 2.20.1
CASES

# A package missing altogether is named too.
dir="$(folder no-ttf)"
rm "$dir"/libsdl2-ttf_*.dsc
out="$(key "$dir")"
[[ "$out" == error:*libsdl2-ttf* ]] || fail "no libsdl2-ttf source package: $out"
[[ ! -e "$BLASTBOARD_CACHE" ]] || fail "--print-key DSC_FOLDER wrote into the cache"

((failures == 0)) || exit 1
echo "PASS: $TOOL: the key follows every source version; too old or missing packages are named"
