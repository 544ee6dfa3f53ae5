# shellcheck shell=bash
# debian-source-libs.sh -- what tools/windows-deps, tools/web-deps and tools/sdl3-deps share:
# libraries built from Debian's own source packages (Debian's patches applied) into a prefix kept
# outside the build folders and keyed by the exact source versions. By default SDL2, SDL2_image,
# FreeType and SDL2_ttf, static, from the machine's own release.
#
# Sourced, after the script has set:
#   DEPS_NAME     its name (windows-deps, web-deps): messages, the cache folder
#                 ${BLASTBOARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/blastboard}/$DEPS_NAME,
#                 the stamp file and share/blastboard-$DEPS_NAME in the prefix
#   DEPS_SYSTEM   the system built for, in messages (Windows, web)
# and, where it builds other libraries than the four:
#   DEPS_PACKAGES the source packages, "PACKAGE MINIMUM" each (the oldest version tried)
#   DEPS_SUITE    the Debian release they come from (trixie), where it is not the machine's own
# The script then calls, in this order: deps_parse_args, deps_choose_versions, deps_key_lines
# (into its key), deps_use_prefix, deps_begin_build, deps_fetch_sources, build (once a
# library, with the configure command in the array configure), deps_finish; a script of other
# libraries than the four redefines copy_licences.

DEPS_SHARED="${BASH_SOURCE[0]}"

# Source package, and the oldest version the builds were tried with (Debian 12's).
SDL2=(libsdl2 2.26.5)
SDL2_IMAGE=(libsdl2-image 2.6.3)
FREETYPE=(freetype 2.12.1)
SDL2_TTF=(libsdl2-ttf 2.20.1)
[[ -n "${DEPS_PACKAGES+set}" ]] || DEPS_PACKAGES=("${SDL2[*]}" "${SDL2_IMAGE[*]}" "${FREETYPE[*]}" "${SDL2_TTF[*]}")
DEPS_SUITE="${DEPS_SUITE:-}"
STAMP="blastboard-$DEPS_NAME.stamp"
# The command that configures a library: cmake, given the toolchain file by the script, or the
# toolchain's wrapper of cmake.
configure=(cmake)
# Static libraries, unless the script asks for shared ones (ON).
shared_libraries=OFF

die() {
  echo "$DEPS_NAME: error: $*" >&2
  exit 1
}
usage() {
  echo "usage: $0 [--print-prefix | --print-key [DSC_FOLDER]]" >&2
  exit 2
}

# deps_parse_args ARGS...: sets mode (empty, --print-prefix, --print-key) and dsc_folder.
deps_parse_args() {
  mode="${1:-}"
  dsc_folder=""
  case "$mode" in
    "" | --print-prefix) (($# <= 1)) || usage ;;
    --print-key)
      (($# <= 2)) || usage
      dsc_folder="${2:-}"
      [[ -z "$dsc_folder" || -d "$dsc_folder" ]] || die "no folder $dsc_folder"
      ;;
    *) usage ;;
  esac
  cache="${BLASTBOARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/blastboard}/$DEPS_NAME"
  apt_dir="$cache/apt"
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/parts" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache")
}

# --- The archive's source lists: a private apt configuration made from the machine's own (same
# archives, suites, components and keys, as deb-src), so that the machine's own lists stay as
# they are. apt checks the signatures and the files' hashes.

# other_suite_lists: the deb-src lines for DEPS_SUITE instead: the archive (URIs, components and
# keys) that holds the machine's own release, with the suite changed; its updates and security
# archives are left out. The archive's keyring holds the next release's keys too.
other_suite_lists() {
  local own file
  own="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [[ -n "$own" ]] || die "cannot tell this machine's Debian release (no VERSION_CODENAME in /etc/os-release)"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" ]] || continue
    # deb [options] URI SUITE COMPONENT...
    awk -v own="$own" -v suite="$DEPS_SUITE" '$1 == "deb" {
        i = 2; if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) != own) next
        $1 = "deb-src"; $(i + 1) = suite; print }' "$file" >>"$apt_dir/sources.list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    # Stanzas of "Field: value" lines, apart by blank lines; only those of the own release.
    awk -v own="$own" -v suite="$DEPS_SUITE" '
      function flush() {
        if (n && mine && !off) {
          for (j = 1; j <= n; j++) print line[j]
          print ""
        }
        n = 0; mine = 0; off = 0
      }
      /^#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { line[++n] = "Types: deb-src"; next }
      /^Enabled:[[:space:]]*no/ { off = 1 }
      /^Suites:/ {
        for (k = 2; k <= NF; k++) if ($k == own) mine = 1
        line[++n] = "Suites: " suite; next
      }
      { line[++n] = $0 }
      END { flush() }' "$file" >"$apt_dir/parts/$(basename "$file")"
  done
  grep -qs '' "$apt_dir/sources.list" "$apt_dir/parts/"* ||
    die "no archive of this machine's release ($own) in its apt configuration to take $DEPS_SUITE from"
}

# update_lists: fetches the current source lists; without a network the last ones do. The
# caller holds the lock on the lists (file descriptor 8).
update_lists() {
  local file fresh
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  rm -rf "$apt_dir/parts"
  mkdir -p "$apt_dir/parts"
  : >"$apt_dir/sources.list"
  if [[ -n "$DEPS_SUITE" ]]; then
    other_suite_lists
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" && -z "$DEPS_SUITE" ]] || continue
    awk '/^#/ { next } /^Types:/ { print "Types: deb-src"; next } { print } END { print "" }' \
      "$file" >"$apt_dir/parts/$(basename "$file")"
  done
  for file in /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" && -z "$DEPS_SUITE" ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt_dir/sources.list"
  done
  # As root apt downloads as the user _apt, which cannot enter root's home: the update runs
  # in a folder of its own under TMPDIR, and its lists then replace the kept ones.
  fresh="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-$DEPS_NAME-lists.XXXXXX")"
  chmod 755 "$fresh"
  cp -a "$apt_dir/lists" "$fresh/lists"
  if ((EUID == 0)) && id _apt >/dev/null 2>&1; then
    chown _apt "$fresh/lists/partial"
  fi
  if apt-get -q "${apt_options[@]}" -o "Dir::State::Lists=$fresh/lists" update >&2; then
    rm -rf "$apt_dir/lists.old"
    mv "$apt_dir/lists" "$apt_dir/lists.old"
    cp -a "$fresh/lists" "$apt_dir/lists"
    rm -rf "$apt_dir/lists.old" "$fresh"
  else
    rm -rf "$fresh"
    compgen -G "$apt_dir/lists/*Sources*" >/dev/null ||
      die "cannot fetch the archive's source lists, and there are none from an earlier run"
    echo "$DEPS_NAME: warning: cannot update the archive's source lists; using the last ones" >&2
  fi
}

# source_version PACKAGE: the newest version of the source package that the lists (or the
# .dsc files in DSC_FOLDER) hold, Debian revision and all.
source_version() {
  local package="$1" best="" version
  while read -r version; do
    [[ -z "$version" ]] && continue
    if [[ -z "$best" ]] || dpkg --compare-versions "$version" gt "$best"; then
      best="$version"
    fi
  done < <(
    if [[ -n "$dsc_folder" ]]; then
      for dsc in "$dsc_folder/$package"_*.dsc; do
        [[ -f "$dsc" ]] && sed -n 's/^Version: //p' "$dsc"
      done
    else
      apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null |
        sed -n 's/^Version: //p'
    fi)
  [[ -n "$best" ]] || die "the archive has no source package $package"
  echo "$best"
}

# at_least PACKAGE VERSION MINIMUM: fails, naming the package, when VERSION (epoch left out)
# is older than MINIMUM.
at_least() {
  dpkg --compare-versions "${2#*:}" ge "$3" ||
    die "$1 is $2 here, older than $3, the oldest version the $DEPS_SYSTEM build was tried with"
}

# deps_choose_versions: fills versions[PACKAGE] with the newest source version of each library
# (updating the lists first, unless the versions come from DSC_FOLDER or only the prefix is
# asked for) and refuses one older than its minimum.
deps_choose_versions() {
  local package pair minimum
  # Another run may be replacing the lists: they are read under the lock.
  if [[ -z "$dsc_folder" ]]; then
    mkdir -p "$cache"
    exec 8>"$cache/apt.lock"
    flock 8
    [[ "$mode" == --print-prefix ]] || update_lists
  fi
  declare -gA versions
  for pair in "${DEPS_PACKAGES[@]}"; do
    read -r package minimum <<<"$pair"
    versions[$package]="$(source_version "$package")"
  done
  [[ -n "$dsc_folder" ]] || flock -u 8
  for pair in "${DEPS_PACKAGES[@]}"; do
    read -r package minimum <<<"$pair"
    at_least "$package" "${versions[$package]}" "$minimum"
  done
}

# deps_key_lines: the part of the key the source versions give, and this file (the options
# the libraries share).
deps_key_lines() {
  local pair
  for pair in "${DEPS_PACKAGES[@]}"; do
    echo "${pair%% *} ${versions[${pair%% *}]}"
  done
  cat "$DEPS_SHARED"
}

# deps_use_prefix KEY: sets key and prefix; prints the key for --print-key, or the prefix when
# it is complete, and then ends the script; fails for --print-prefix when it is not.
deps_use_prefix() {
  key="$1"
  prefix="$cache/$key"
  if [[ "$mode" == --print-key ]]; then
    echo "$key"
    exit 0
  fi
  if [[ -f "$prefix/$STAMP" ]]; then
    echo "$prefix"
    exit 0
  fi
  if [[ "$mode" == --print-prefix ]]; then
    die "no complete prefix at $prefix; run $0 to build it"
  fi
}

# deps_begin_build: from here on only the prefix goes to standard output (file descriptor 3).
# Takes the prefix's lock (a second run waits for the first and takes its prefix) and makes
# the stage (the prefix being built: stage) and a temporary folder (work).
deps_begin_build() {
  exec 3>&1 1>&2
  started=$SECONDS
  mkdir -p "$cache"
  exec 9>"$cache/$key.lock"
  flock 9
  if [[ -f "$prefix/$STAMP" ]]; then
    echo "$prefix" >&3
    exit 0
  fi
  # Half-built prefixes of runs that were killed (none runs now: the lock is ours).
  rm -rf "$cache/$key".tmp-*
  stage="$cache/$key.tmp-$$"
  work="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-$DEPS_NAME.XXXXXX")"
  trap 'rm -rf "$work" "$stage"' EXIT
  rm -rf "$stage"
  mkdir -p "$stage/share/blastboard-$DEPS_NAME"
  # The temporary folder (a random name) and the cache folder must not reach the libraries, and
  # through them the program (__FILE__ in SDL's error messages): they get fixed names.
  path_flags="-ffile-prefix-map=$work=/$DEPS_NAME-build -ffile-prefix-map=$stage=/$DEPS_NAME"
}

# unpack PACKAGE: unpacks a source package with Debian's patches, after checking it is the
# version chosen; prints the folder.
unpack() {
  local package="$1" dscs dsc full
  dscs=("$work/src/${package}"_*.dsc)
  dsc="${dscs[0]}"
  [[ -f "$dsc" ]] || die "apt-get source gave no $package"
  full="$(sed -n 's/^Version: //p' "$dsc")"
  [[ "$full" == "${versions[$package]}" ]] || die "apt-get source gave $package $full, not ${versions[$package]}"
  echo "$package $full" >>"$stage/share/blastboard-$DEPS_NAME/versions.txt"
  (cd "$work/src" && dpkg-source -x "$dsc" "$package" >&2)
  echo "$work/src/$package"
}

# deps_fetch_sources: the exact versions chosen, from the private lists (apt-get source checks
# the files' hashes against them), unpacked: sets source_dir[PACKAGE], and for the four
# sdl2_src, image_src, freetype_src, ttf_src.
deps_fetch_sources() {
  local pair wanted=()
  mkdir -p "$work/src"
  chmod 755 "$work"
  if ((EUID == 0)) && id _apt >/dev/null 2>&1; then
    chown _apt "$work/src"
  fi
  echo "== Debian source packages"
  exec 8>"$cache/apt.lock"
  flock 8
  for pair in "${DEPS_PACKAGES[@]}"; do wanted+=("${pair%% *}=${versions[${pair%% *}]}"); done
  (cd "$work/src" && apt-get -q "${apt_options[@]}" source --download-only "${wanted[@]}")
  flock -u 8
  declare -gA source_dir
  for pair in "${DEPS_PACKAGES[@]}"; do source_dir[${pair%% *}]="$(unpack "${pair%% *}")"; done
  sdl2_src="${source_dir[${SDL2[0]}]:-}"
  image_src="${source_dir[${SDL2_IMAGE[0]}]:-}"
  freetype_src="${source_dir[${FREETYPE[0]}]:-}"
  ttf_src="${source_dir[${SDL2_TTF[0]}]:-}"
}

# build NAME SOURCE CMAKE-ARGS...: builds and installs one CMake project into the stage,
# static (shared where shared_libraries is ON), configured by "${configure[@]}" and compiled
# with C and C++ flags $compile_flags (default: path_flags).
build() {
  local name="$1" source="$2" flags="${compile_flags:-$path_flags}" step
  shift 2
  echo "== $name"
  step=$SECONDS
  "${configure[@]}" -S "$source" -B "$work/build-$name" -G Ninja --no-warn-unused-cli \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS="$shared_libraries" "$@"
  cmake --build "$work/build-$name" -j"$(nproc)"
  cmake --install "$work/build-$name"
  echo "== $name: $((SECONDS - step)) s"
}

# build_freetype_image_ttf: the three libraries over SDL2, with the options both systems use:
# FreeType with no HarfBuzz, brotli, bzip2, png or zlib; SDL2_image with its stb PNG decoder
# only; SDL2_ttf with no HarfBuzz.
build_freetype_image_ttf() {
  local format image_formats=()
  build FreeType "$freetype_src" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_ZLIB=ON
  for format in AVIF BMP GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do
    image_formats+=("-DSDL2IMAGE_$format=OFF")
  done
  build SDL2_image "$image_src" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON \
    -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG_SAVE=OFF "${image_formats[@]}" \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF
  build SDL2_ttf "$ttf_src" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}

# copy_licences FOLDER: the licences of what goes into the program, for the package's
# third-party notice: the upstream licence and the copyright file of the Debian source package.
copy_licences() {
  local licences="$1"
  cp "$sdl2_src/LICENSE.txt" "$licences/SDL2-LICENSE.txt"
  cp "$sdl2_src/debian/copyright" "$licences/SDL2-debian-copyright.txt"
  cp "$image_src/LICENSE.txt" "$licences/SDL2_image-LICENSE.txt"
  cp "$image_src/debian/copyright" "$licences/SDL2_image-debian-copyright.txt"
  cp "$ttf_src/LICENSE.txt" "$licences/SDL2_ttf-LICENSE.txt"
  cp "$ttf_src/debian/copyright" "$licences/SDL2_ttf-debian-copyright.txt"
  cp "$freetype_src/docs/FTL.TXT" "$licences/FreeType-FTL.txt"
  cp "$freetype_src/debian/copyright" "$licences/FreeType-debian-copyright.txt"
}

# deps_finish: tidies the stage, keeps the licences, renames the stage into place with its stamp
# written last, and prints the prefix.
deps_finish() {
  local licences="$stage/share/blastboard-$DEPS_NAME/licences" file
  # sdl2-config and the .pc files are not used here, and Debian's sdl2-config points its static
  # libraries at the build machine's /usr/lib.
  rm -f "$stage/bin/sdl2-config"
  rmdir "$stage/bin" 2>/dev/null || true
  rm -rf "$stage/lib/pkgconfig"
  mkdir -p "$licences"
  copy_licences "$licences"

  # Installed files that name the stage are to name the prefix.
  while read -r file; do
    [[ -n "$file" ]] && sed -i "s|$stage|$prefix|g" "$file"
  done < <(grep -rlF "$stage" "$stage/lib/cmake" "$stage/share" || true)

  echo "built in $((SECONDS - started)) s" >"$stage/$STAMP"
  rm -rf "$prefix"  # an incomplete prefix (no stamp) left by hand
  mv -T "$stage" "$prefix"
  echo "== $DEPS_SYSTEM libraries built in $((SECONDS - started)) s"
  echo "$prefix" >&3
}
