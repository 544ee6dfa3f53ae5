# shellcheck shell=bash
# debian-root.sh -- Debian roots made with debootstrap (--variant=minbase) from the archive of the
# machine's own apt configuration, kept in the cache and keyed, and commands run inside them.
# Sourced by tools/linux-deps, tools/package-linux and the Linux tarball's tests. Needs root.
#
#   root_make NAME SUITE PACKAGE...   makes the root if it is missing; prints its folder:
#       ${BLASTBOARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/blastboard}/linux-root/NAME-<key>
#     (BLASTBOARD_ROOT_CACHE names another folder than linux-root/: the reproducibility test's
#     second build takes the roots of the first)
#     where <key> hashes the suite, the packages and ROOT_FORMAT below. A root is renamed into place only
#     once it is complete (its stamp written last); a second run waits for the first and takes it.
#   root_key NAME SUITE PACKAGE...    prints that key alone (makes nothing)
#   root_run ROOT [--bind FOLDER INSIDE]... -- COMMAND...
#     runs COMMAND chrooted into ROOT, in a mount namespace of its own (unshare -m) in which the
#     machine's /proc and /dev and each FOLDER (at INSIDE, a folder of the root) are bound. The
#     mounts end with the namespace's last process: a root removed later never reaches the
#     machine's own /dev through a bind left behind. In a subshell (started with &, say) COMMAND
#     takes the subshell's place (exec): its id is then the program's.

ROOT_CACHE="${BLASTBOARD_ROOT_CACHE:-${BLASTBOARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/blastboard}/linux-root}"
ROOT_STAMP=.blastboard-root.stamp

root_die() {
  echo "debian-root: error: $*" >&2
  exit 1
}

# root_archive: sets ROOT_MIRROR and ROOT_KEYRING: the machine's first Debian archive (not its
# security archive) in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list, and the
# keyring it is signed with (Debian's archive keyring when it names none).
root_archive() {
  local file line uri="" keyring=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    # deb822 stanzas: the first one of type deb whose suites are not the security ones.
    line="$(awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; key = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) types = $i
          if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris); sub(/[ \t].*/, "", uris) }
          if ($i ~ /^Suites:/) suites = $i
          if ($i ~ /^Signed-By:/) { key = $i; sub(/^Signed-By:[ \t]*/, "", key) }
        }
        if (types ~ /[ \t]deb([ \t]|$)/ && uris != "" && suites !~ /-security/) {
          print uris " " key; exit
        }
      }' "$file")"
    if [[ -n "$line" ]]; then
      uri="${line%% *}"
      keyring="${line#* }"
      [[ "$keyring" == "$line" ]] && keyring=""
      break
    fi
  done
  if [[ -z "$uri" && -f /etc/apt/sources.list ]]; then
    line="$(sed -n 's/^[[:space:]]*deb[[:space:]]\+//p' /etc/apt/sources.list | grep -v -- '-security' | head -n 1)"
    if [[ "$line" == "["* ]]; then
      keyring="$(sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' <<<"$line")"
      line="${line#*] }"
    fi
    uri="${line%% *}"
  fi
  [[ "$uri" == http://* || "$uri" == https://* || "$uri" == file:/* ]] ||
    root_die "no Debian archive in the machine's apt configuration (/etc/apt/sources.list.d/*.sources)"
  # Signed-By may hold a key block rather than a file: then Debian's own keyring.
  [[ -f "$keyring" ]] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [[ -f "$keyring" ]] || root_die "no keyring to check the archive with (Debian package debian-archive-keyring)"
  ROOT_MIRROR="$uri"
  ROOT_KEYRING="$keyring"
}

# What a root is made of beyond its suite and packages: debootstrap's variant, the folders made
# in it. Raised with any change to how root_make makes a root.
ROOT_FORMAT="minbase, /blastboard folders, 1"

root_key() {
  printf '%s\n' "$ROOT_FORMAT" "$@" | sha256sum | cut -c1-16
}

root_make() {
  local name="$1" suite="$2" key folder stage packages
  shift 2
  key="$(root_key "$name" "$suite" "$@")"
  folder="$ROOT_CACHE/$name-$key"
  if [[ -f "$folder/$ROOT_STAMP" ]]; then
    echo "$folder"
    return 0
  fi
  ((EUID == 0)) || root_die "making a Debian root needs root (debootstrap)"
  command -v debootstrap >/dev/null || root_die "debootstrap not found (Debian package debootstrap)"
  mkdir -p "$ROOT_CACHE/debs"
  (
    exec 7>"$ROOT_CACHE/$name-$key.lock"
    flock 7
    [[ -f "$folder/$ROOT_STAMP" ]] && exit 0
    # Half-made roots of runs that were killed (none runs now: the lock is ours). Nothing is
    # ever bound into a root outside a namespace, so removing one removes its own files only.
    rm -rf "$ROOT_CACHE/$name-$key".tmp-*
    stage="$ROOT_CACHE/$name-$key.tmp-$BASHPID"
    root_archive
    packages="$(IFS=,; echo "$*")"
    echo "== debootstrap $suite ($name) from $ROOT_MIRROR" >&2
    local started=$SECONDS
    debootstrap --variant=minbase ${packages:+--include="$packages"} --keyring="$ROOT_KEYRING" \
      --cache-dir="$ROOT_CACHE/debs" "$suite" "$stage" "$ROOT_MIRROR" >&2 ||
      root_die "debootstrap of $suite failed (its log: $stage/debootstrap/debootstrap.log)"
    # The downloaded packages stay in the shared cache only; the fixed folders the builds bind
    # into (/blastboard/...).
    rm -rf "$stage"/var/cache/apt/archives/*.deb "$stage"/var/lib/apt/lists/*_Packages
    mkdir -p "$stage/blastboard/source" "$stage/blastboard/build" "$stage/blastboard/deps" \
      "$stage/blastboard/work"
    echo "made in $((SECONDS - started)) s" >"$stage/$ROOT_STAMP"
    rm -rf "$folder"  # an incomplete root (no stamp) left by hand
    mv -T "$stage" "$folder"
    echo "== $suite root ($name) made in $((SECONDS - started)) s: $folder" >&2
  ) || exit 1
  echo "$folder"
}

root_run() {
  local root="$1" binds=()
  shift
  while (($#)) && [[ "$1" == --bind ]]; do
    binds+=("$2" "$3")
    shift 3
  done
  [[ "${1:-}" == -- ]] || root_die "root_run: expected -- before the command"
  shift
  [[ -f "$root/$ROOT_STAMP" ]] || root_die "root_run: $root is no complete root"
  local run=(unshare -m -- /bin/bash -c '
    set -e
    root="$1"; count="$2"; shift 2
    mount --make-rprivate /
    mount --bind /proc "$root/proc"
    mount --rbind /dev "$root/dev"
    while ((count > 0)); do
      [[ -d "$root$2" ]] || { echo "debian-root: no folder $2 in $root to bind $1 to" >&2; exit 1; }
      mount --bind "$1" "$root$2"
      shift 2
      count=$((count - 1))
    done
    exec chroot "$root" "$@"' root-run "$root" $((${#binds[@]} / 2)) "${binds[@]}" "$@")
  if ((BASHPID != $$)); then exec "${run[@]}"; fi
  "${run[@]}"
}
