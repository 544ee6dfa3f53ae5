# test_library_proof.sh -- the reproducibility test proves the Windows and web libraries once
# per cache key and trusts the proof only while it holds. test_reproducible.sh runs on a
# stand-in repository whose tools/windows-deps, tools/web-deps and package scripts make small
# stand-in libraries and packages in a second (a log line per library build) in a cache of this
# test's own: the proof written, trusted, and refused on a changed cached file, a tampered
# proof, changed build scripts, a new source revision, an unreadable proof; libraries that differ
# between two builds never proven.
#
# Run as `bash test_library_proof.sh <repo-root>`.
set -uo pipefail
ROOT="$(realpath "$1")"
TEST="$ROOT/tests/package/test_reproducible.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-library-proof.XXXXXX")"
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$WORK"' EXIT
export BLASTBOARD_CACHE="$WORK/cache" STANDIN_BUILDS="$WORK/builds.log" STANDIN_VERSION=1
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org GIT_COMMITTER_NAME=test \
  GIT_COMMITTER_EMAIL=test@example.org
: >"$STANDIN_BUILDS"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The stand-in repository: the scripts test_reproducible.sh runs, and the files the proof hashes.
REPO="$WORK/repo"
mkdir -p "$REPO/tools" "$REPO/cmake"
# tools/<windows|web>-deps: the prefix <cache>/<name>/<key> (key from STANDIN_VERSION, as the
# real key follows the source versions) with a library, a CMake file naming the prefix, and a
# stamp that differs between builds; STANDIN_UNREPRODUCIBLE=1 puts the clock in the library.
cat >"$REPO/tools/windows-deps" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
name="$(basename "$0")"
key="$(echo "standin $STANDIN_VERSION" | sha256sum | cut -c1-16)"
prefix="${BLASTBOARD_CACHE:?}/$name/$key"
stamp="$prefix/blastboard-$name.stamp"
if [[ -f "$stamp" ]]; then echo "$prefix"; exit 0; fi
[[ "${1:-}" != --print-prefix ]] || { echo "$name: error: no complete prefix at $prefix" >&2; exit 1; }
stage="$prefix.tmp-$$"
mkdir -p "$stage/lib/cmake/standin"
echo "stand-in library $STANDIN_VERSION ${STANDIN_UNREPRODUCIBLE:+$(date +%s%N)}" >"$stage/lib/libstandin.a"
echo "set(STANDIN_PREFIX \"$prefix\")" >"$stage/lib/cmake/standin/standin-config.cmake"
ln -s libstandin.a "$stage/lib/libstandin-link.a"
echo "built in $RANDOM s" >"$stage/blastboard-$name.stamp"
mv -T "$stage" "$prefix"
echo "$prefix" >>"$STANDIN_BUILDS"
echo "$prefix"
EOF
cp "$REPO/tools/windows-deps" "$REPO/tools/web-deps"
# tools/package-<windows|web> [OUT]: a zip (and for Windows a setup) made of the library's bytes.
cat >"$REPO/tools/package-windows" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${0##*package-}"
out="${1:-$root/build-$kind}"
prefix="$("$root/tools/$kind-deps" | tail -n 1)"
mkdir -p "$out"
git -C "$root" log -1 --format=%ct >"$out/source-date.txt"
cat "$prefix/lib/libstandin.a" >"$out/standin-$kind.zip"
if [[ "$kind" == windows ]]; then cat "$prefix/lib/libstandin.a" >"$out/standin-setup.exe"; fi
(cd "$out" && sha256sum standin-* >SHA256SUMS)
echo "$out/standin-$kind.zip"
if [[ "$kind" == windows ]]; then echo "$out/standin-setup.exe"; fi
EOF
cp "$REPO/tools/package-windows" "$REPO/tools/package-web"
echo "# the libraries' shared options" >"$REPO/tools/debian-source-libs.sh"
echo "# the toolchain" >"$REPO/cmake/mingw-w64-x86_64.cmake"
chmod +x "$REPO"/tools/*
printf 'build-*\n' >"$REPO/.gitignore"
git -C "$REPO" init -q && git -C "$REPO" add -A && git -C "$REPO" commit -qm stand-in ||
  { echo "FAIL: cannot make the stand-in repository" >&2; exit 1; }

builds() { wc -l <"$STANDIN_BUILDS"; }
# prove CASE KIND EXPECT BUILDS [PATTERN...]: builds KIND's packages in REPO, runs the
# reproducibility test on them; it must pass (EXPECT pass) or fail (fail), with BUILDS library
# builds made by it, and its output must hold each PATTERN (grep -E).
prove() {
  local name="$1" kind="$2" expect="$3" expected_builds="$4" before status out pattern first
  shift 4
  first="$("$REPO/tools/package-$kind" 2>&1)" || { fail "$name: the first build failed: $first"; return; }
  before="$(builds)"
  out="$WORK/$name.out"
  if [[ "$kind" == windows ]]; then
    bash "$TEST" windows "$REPO" "$REPO/build-windows/standin-windows.zip" \
      "$REPO/build-windows/standin-setup.exe" >"$out" 2>&1
  else
    bash "$TEST" web "$REPO" "$REPO/build-web/standin-web.zip" >"$out" 2>&1
  fi
  status=$?
  if [[ "$expect" == pass ]] && ((status != 0)); then fail "$name: the test failed (log: below)"; sed 's/^/    /' "$out" >&2; fi
  if [[ "$expect" == fail ]] && ((status == 0)); then fail "$name: the test passed (log: below)"; sed 's/^/    /' "$out" >&2; fi
  (($(builds) - before == expected_builds)) ||
    fail "$name: $(($(builds) - before)) library builds, expected $expected_builds"
  for pattern in "$@"; do
    grep -qE -- "$pattern" "$out" || { fail "$name: no line matches '$pattern' in:"; sed 's/^/    /' "$out" >&2; }
  done
}

prefix_of() { STANDIN_VERSION="$2" "$REPO/tools/$1-deps" --print-prefix 2>/dev/null; }

# First run of a key: no proof, the libraries built a second time and compared, the proof written.
prove no-proof windows pass 1 "no proof yet for the libraries of key" "proof written"
shared="$(prefix_of windows 1)"
proof="$shared.proof"
if [[ ! -f "$proof" ]]; then
  fail "no proof at $proof"
else
  [[ "$(sed -n 1p "$proof")" == "blastboard library proof 1" ]] || fail "the proof's first line: $(sed -n 1p "$proof")"
  [[ "$(sed -n 2p "$proof")" == "key ${shared##*/}" ]] || fail "the proof's key line: $(sed -n 2p "$proof")"
  grep -qE "^file $(sha256sum <"$shared/lib/libstandin.a" | cut -d' ' -f1) lib/libstandin.a$" "$proof" ||
    fail "the proof holds no hash of lib/libstandin.a: $(cat "$proof")"
  grep -qE "^link [0-9a-f]{64} lib/libstandin-link.a$" "$proof" || fail "the proof holds no line for the link"
  grep -q stamp "$proof" && fail "the proof lists the stamp, which differs between builds"
fi
# The second build used a copy of its own, not the shared cache.
[[ "$(tail -n 1 "$STANDIN_BUILDS")" != "$shared" ]] || fail "the second build built into the shared cache"

# Same key, same scripts, same files: trusted, nothing built.
prove trusted windows pass 0 "proven reproducible by .*\.proof" "takes a copy at"

# A cached library changed: refused, built again; the two builds then differ, so the test fails,
# naming the file, and the proof stays as it was.
cp -p "$shared/lib/libstandin.a" "$WORK/libstandin.a.good"
cp "$proof" "$WORK/proof.good"
echo tampered >>"$shared/lib/libstandin.a"
prove changed-file windows fail 1 "the cached lib/libstandin.a does not match the proof" \
  "lib/libstandin.a: differs" "not reproducible:.*windows-deps libraries"
cmp -s "$proof" "$WORK/proof.good" || fail "a failed comparison rewrote the proof"
cp -p "$WORK/libstandin.a.good" "$shared/lib/libstandin.a"
# A file the proof does not list, and one it lists that is gone: refused.
echo new >"$shared/lib/extra.txt"
prove new-file windows fail 1 "the cached lib/extra.txt is not in the proof"
rm "$shared/lib/extra.txt"
mv "$shared/lib/cmake/standin/standin-config.cmake" "$WORK/config.good"
prove missing-file windows fail 1 "the cached lib/cmake/standin/standin-config.cmake is missing"
mv "$WORK/config.good" "$shared/lib/cmake/standin/standin-config.cmake"
prove restored windows pass 0 "proven reproducible"

# The proof itself changed (a hash that is not the file's): refused, built again, proven again.
sed -i 's/^file [0-9a-f]\{8\}/file 00000000/' "$proof"
prove tampered-proof windows pass 1 "does not match the proof" "proof written"
cmp -s "$proof" "$WORK/proof.good" || fail "the proof written again differs from the first: $(diff "$WORK/proof.good" "$proof")"

# Unreadable proofs: one line says why, the libraries are built and compared again.
while IFS='|' read -r name text; do
  printf '%b' "$text" >"$proof"
  prove "unreadable-$name" windows pass 1 "the proof .* is unreadable" "proof written"
done <<'CASES'
empty|
garbage|\x00\x01 not a proof\n
no-head|key KEY\nscripts 0\n
head-only|blastboard library proof 1\nkey KEY\nscripts 0\n
bad-line|blastboard library proof 1\nkey KEY\nscripts 0\nfile xyz lib/libstandin.a\n
CASES
# The proof of another key copied here: refused.
sed -i "2s/.*/key 0123456789abcdef/" "$proof"
prove other-key windows pass 1 "is for 0123456789abcdef, not for key" "proof written"
prove trusted-again windows pass 0 "proven reproducible"

# A changed build script (the key here does not follow the scripts, so only the proof sees it).
echo "# another option" >>"$REPO/tools/debian-source-libs.sh"
git -C "$REPO" commit -qam "another option"
prove changed-script windows pass 1 "the scripts that build the libraries changed since the proof" "proof written"
# A new source revision: a new key, proven on its own.
export STANDIN_VERSION=2
prove new-revision windows pass 1 "no proof yet for the libraries of key" "proof written"
[[ -f "$(prefix_of windows 2).proof" ]] || fail "no proof for the new revision's key"
# Libraries that differ between two builds are never proven.
export STANDIN_VERSION=3 STANDIN_UNREPRODUCIBLE=1
prove unreproducible windows fail 1 "no proof yet" "lib/libstandin.a: differs"
[[ ! -e "$(prefix_of windows 3).proof" ]] || fail "libraries that differ were proven"
unset STANDIN_UNREPRODUCIBLE
export STANDIN_VERSION=1

# The web's libraries: proven once, then trusted.
prove web-no-proof web pass 1 "no proof yet for the libraries of key" "proof written"
[[ -f "$(prefix_of web 1).proof" ]] || fail "no proof for the web libraries"
prove web-trusted web pass 0 "proven reproducible by"

((failures == 0)) || exit 1
echo "PASS: the libraries are proven once per key, trusted while the proof holds, built again otherwise"
