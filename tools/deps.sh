# deps.sh -- the Debian packages blastboard needs, and a function that installs the missing ones;
# where there is no dpkg or apt-get, what the build needs, checked directly.
# Sourced by tools/play, tools/test and tools/package.

# make named: Debian's cmake only recommends it, and the packages go in without recommends.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libfontconfig-dev libx11-dev libxrandr-dev libwayland-dev fonts-dejavu-core)

# The build set plus the Debian package tools: dpkg-buildflags and dpkg-shlibdeps (dpkg-dev),
# and file, which CPack runs to find the programs to give to dpkg-shlibdeps.
PACKAGE_PACKAGES=("${BUILD_PACKAGES[@]}" dpkg-dev file)

# The README's pictures (tools/screenshot): the build set, and the real-window tests' desktop
# (Xvfb with openbox and a session bus of its own), the tools that drive and find the window,
# the X libraries the screenshot reader is built with, and the imaging library that writes PNG.
SCREENSHOT_PACKAGES=("${BUILD_PACKAGES[@]}" xvfb openbox dbus xdotool wmctrl x11-utils libxext-dev
  python3 python3-pil)

# The Windows build, cross-compiled here: MinGW-w64, Ninja for the libraries built from Debian's
# source packages (unpacked with dpkg-source, from dpkg-dev), the face shipped beside the exe,
# NSIS for the setup program, and GoogleTest's sources for the Windows test programs.
WINDOWS_PACKAGES=(cmake g++-mingw-w64-x86-64-posix ninja-build dpkg-dev pkg-config
  fonts-dejavu-core python3 nsis googletest)

# The Linux tarball, built inside a Debian 11 root that debootstrap makes (checked with Debian's
# archive keyring), with the libraries built there from Debian's source packages (unpacked with
# dpkg-source, from dpkg-dev).
LINUX_PACKAGE_PACKAGES=(cmake debootstrap debian-archive-keyring dpkg-dev)

# The browser build: Debian's emscripten (emcc, emcmake), with Ninja, CMake and dpkg-source for
# the libraries built from Debian's source packages, and the face the page loads.
WEB_PACKAGES=(emscripten ninja-build cmake dpkg-dev python3 fonts-dejavu-core)

# The package set plus the test framework and a compiler cache, the headless X server and window
# managers (openbox, and fluxbox for the start together with a window manager), Xorg with its
# dummy driver (a display at a chosen refresh rate), the X DAMAGE library (the flip counter) and
# the X shared-memory extension (screenshots), Wine for the Windows build, emscripten for the
# browser build, the tools that drive and read the real window, SDL's test programs (the
# benchmark's peer), valgrind, the checkers of the package: its menu entry, its metainfo and the
# package itself, and for the test that builds the packages twice a fake clock and the report of
# what differs. Each test desktop runs its own D-Bus session bus (dbus), with dbus-x11 there as on
# players' desktops, and a stand-in screen saver on it (python3-dbus, python3-gi).
TEST_PACKAGES=("${PACKAGE_PACKAGES[@]}" libgtest-dev googletest ccache xvfb openbox xdotool imagemagick
  wmctrl x11-utils x11-apps libsdl2-tests valgrind desktop-file-utils appstream lintian fluxbox
  xserver-xorg-core xserver-xorg-video-dummy libxdamage-dev libxext-dev x11-xserver-utils
  "${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${LINUX_PACKAGE_PACKAGES[@]}" wine64 dbus dbus-x11 python3-dbus python3-gi faketime diffoscope-minimal)

# The browser tests: headless Chromium driven through the DevTools protocol by Debian's own
# Python with its websocket client; screenshots decoded by its imaging library (python3-pil),
# the face's letters drawn by imagemagick. Firefox ESR (over WebDriver
# BiDi) and WebKitGTK's MiniBrowser (in libwebkit2gtk-4.1-0, driven by WebKitWebDriver from
# webkit2gtk-driver) in real windows on an Xvfb + openbox desktop with its own session bus: keys
# through X (xdotool) on a chosen layout (setxkbmap) with no repeat (xset), windows found, sized
# and read (x11-utils, wmctrl), and another window to take the focus (xlogo).
WEB_TEST_PACKAGES=(chromium python3 python3-websocket python3-pil imagemagick firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0
  xvfb openbox xdotool wmctrl x11-utils x11-xkb-utils x11-xserver-utils x11-apps dbus)
TEST_PACKAGES+=("${WEB_TEST_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}")

# The Wayland desktop of the real-window tests: a headless sway with Xwayland, pictures from the
# compositor (grim), keys from a virtual keyboard (wtype).
TEST_PACKAGES+=(sway xwayland grim wtype)

# SDL 3 and sdl2-compat, built from Debian 13's source packages for the tests that run the game on
# them (tools/sdl3-deps): Ninja, dpkg-source, and the development packages SDL 3's build finds
# and uses: X11 and its extensions, Wayland with xkbcommon and libdecor, EGL and OpenGL, D-Bus,
# udev. Their versions go into the libraries' cache key.
SDL3_PACKAGES=(cmake ninja-build dpkg-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev
  libxi-dev libxfixes-dev libxss-dev libwayland-dev libxkbcommon-dev libdecor-0-dev libegl-dev
  libgl-dev libgles-dev libdbus-1-dev libudev-dev)
TEST_PACKAGES+=("${SDL3_PACKAGES[@]}")

# Installs those of the named packages that are not installed yet; fails with a message when
# it cannot.
install_missing() {
  local missing=() package runner=()
  if ! command -v dpkg-query >/dev/null; then
    # Not Debian: the package names below mean nothing here, and apt-get could not install them.
    echo "error: tools/${0##*/} needs Debian's packages (installed with apt-get), and this system has no" \
      "dpkg. Elsewhere ./tools/play builds and starts the game and ./tools/test --quick runs the" \
      "tests of its code: see docs/install.md." >&2
    return 1
  fi
  for package in "$@"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]]; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]} == 0)) && return 0

  echo "Installing missing packages: ${missing[*]}"
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "error: these packages are missing and installing them needs root (no sudo found): ${missing[*]}" >&2
      return 1
    fi
    runner=(sudo)
  fi
  if ! "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
     ! "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    return 1
  fi
}

# ---- Without dpkg or apt-get ------------------------------------------------------------------
# On Fedora, Arch, openSUSE and the like nothing is installed: tools/play and tools/test --quick
# check what they need directly and, when something is missing, name it with the packages that
# give it there and stop before building anything. One row a need: how it is checked, then its
# packages for dnf (Fedora), pacman (Arch) and zypper (openSUSE), fields separated by "|",
# packages by spaces. The checks:
#   command:NAME   the program NAME on PATH
#   c++            a C++ compiler: $CXX, else c++, g++ or clang++
#   module:NAME    a library with its headers, through `pkg-config --exists NAME`
#   face           DejaVu Sans Mono Bold, the face the game asks fontconfig for first
#   sanitizers     the C++ compiler links a program with AddressSanitizer and UndefinedBehaviorSanitizer
# docs/install.md gives the same commands (tests/deps/test_no_apt.sh holds the two together).
BUILD_NEEDS=(
  "command:cmake|cmake|cmake|cmake"
  "command:make|make|make|make"  # the tool of CMake's default generator
  "c++|gcc-c++|gcc|gcc-c++"
  "command:pkg-config|pkgconf-pkg-config|pkgconf|pkg-config"
  "module:sdl2|SDL2-devel|sdl2-compat|SDL2-devel"
  "module:SDL2_image|SDL2_image-devel|sdl2_image|SDL2_image-devel"
  "module:SDL2_ttf|SDL2_ttf-devel|sdl2_ttf|SDL2_ttf-devel"
  "module:fontconfig|fontconfig-devel|fontconfig|fontconfig-devel"
  "module:x11|libX11-devel|libx11|libX11-devel"
  "module:xrandr|libXrandr-devel|libxrandr|libXrandr-devel"
  "module:wayland-client|wayland-devel|wayland|wayland-devel"
  "face|dejavu-sans-mono-fonts|ttf-dejavu|dejavu-fonts"
)

# tools/test --quick: the build set, GoogleTest, the compiler cache the test builds go through
# and the sanitizers' run-time libraries.
QUICK_TEST_NEEDS=("${BUILD_NEEDS[@]}"
  "module:gtest_main|gtest-devel|gtest|gtest"
  "command:ccache|ccache|ccache|ccache"
  "sanitizers|libasan libubsan|gcc|libasan8 libubsan1"
)

# True where Debian's package tools are there to install with: dpkg and apt-get.
have_debian_package_tools() {
  command -v dpkg-query >/dev/null && command -v apt-get >/dev/null
}

# The C++ compiler CMake would take: $CXX when set, else the first of c++, g++ and clang++.
cxx_compiler() {
  local name
  for name in ${CXX:+"$CXX"} c++ g++ clang++; do
    if command -v "$name" >/dev/null; then
      echo "$name"
      return 0
    fi
    [[ -n "${CXX:-}" ]] && return 1  # a compiler asked for by name and not there
  done
  return 1
}

# True when DejaVu Sans Mono Bold is installed: through fontconfig's fc-list where it is there
# (the game finds its face through fontconfig), else at the places distributions put it.
have_text_face() {
  local file
  if command -v fc-list >/dev/null; then
    [[ -n "$(fc-list 'DejaVu Sans Mono:style=Bold' file 2>/dev/null)" ]]
    return
  fi
  for file in /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf \
    /usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono-Bold.ttf \
    /usr/share/fonts/TTF/DejaVuSansMono-Bold.ttf /usr/share/fonts/truetype/DejaVuSansMono-Bold.ttf; do
    [[ -f "$file" ]] && return 0
  done
  return 1
}

# True when the C++ compiler links a small program with both sanitizers.
have_sanitizers() {
  local cxx dir status=0
  cxx="$(cxx_compiler)" || return 1
  dir="$(mktemp -d "${TMPDIR:-/tmp}/blastboard-sanitizers.XXXXXX")" || return 1
  echo 'int main() { return 0; }' >"$dir/probe.cpp"
  "$cxx" -fsanitize=address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1 || status=1
  rm -rf "$dir"
  return "$status"
}

# need_met CHECK: true when the need CHECK (a row's first field) is met.
need_met() {
  case "$1" in
    command:*) command -v "${1#command:}" >/dev/null ;;
    c++) cxx_compiler >/dev/null ;;
    module:*) pkg-config --exists "${1#module:}" 2>/dev/null ;;
    face) have_text_face ;;
    sanitizers) have_sanitizers ;;
    *) echo "error: deps.sh: unknown check $1" >&2; return 2 ;;
  esac
}

# need_name CHECK: the need CHECK in words.
need_name() {
  case "$1" in
    command:*) echo "the command ${1#command:}" ;;
    c++) echo "a C++ compiler (${CXX:-c++, g++ or clang++})" ;;
    module:*) echo "the library ${1#module:} with its headers (pkg-config ${1#module:})" ;;
    face) echo "the DejaVu Sans Mono Bold face" ;;
    sanitizers) echo "AddressSanitizer and UndefinedBehaviorSanitizer for the C++ compiler" ;;
  esac
}

# need_packages TABLE COLUMN [CHECK...]: the packages (COLUMN 1 dnf, 2 pacman, 3 zypper) of the
# rows of the array named TABLE, of those CHECKs only when given, each package once.
need_packages() {
  local -n table="$1"
  local column="$2" row fields package packages=() wanted
  shift 2
  for row in "${table[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    if (($# > 0)); then
      for wanted in "$@"; do [[ "$wanted" == "${fields[0]}" ]] && break; done
      [[ "$wanted" == "${fields[0]}" ]] || continue
    fi
    for package in ${fields[column]}; do
      [[ " ${packages[*]} " == *" $package "* ]] || packages+=("$package")
    done
  done
  echo "${packages[*]}"
}

# check_needs TABLE: checks each need of the array named TABLE; when some are missing, names them
# with the commands that install them on Fedora, Arch and openSUSE, and fails. The libraries
# are asked of pkg-config, so without it they are left for the next run.
check_needs() {
  local -n rows="$1"
  local row check missing=() names=() unchecked=0
  for row in "${rows[@]}"; do
    check="${row%%|*}"
    if [[ "$check" == module:* ]] && ! command -v pkg-config >/dev/null; then
      unchecked=1
      continue
    fi
    if ! need_met "$check"; then
      missing+=("$check")
      names+=("$(need_name "$check")")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  {
    echo "error: dpkg or apt-get is missing here, so nothing was installed, and these are missing:"
    printf '  - %s\n' "${names[@]}"
    echo "Install them with the system's package manager, then run this again:"
    echo "  Fedora:    sudo dnf install $(need_packages "$1" 1 "${missing[@]}")"
    echo "  Arch:      sudo pacman -S --needed $(need_packages "$1" 2 "${missing[@]}")"
    echo "  openSUSE:  sudo zypper install $(need_packages "$1" 3 "${missing[@]}")"
    if ((unchecked)); then
      echo "The libraries are checked through pkg-config: the next run names those still missing."
    fi
    echo "docs/install.md lists every package."
  } >&2
  return 1
}

# install_or_check TABLE DEBIAN_PACKAGE...: on Debian (dpkg and apt-get there), installs the
# missing Debian packages; elsewhere checks the needs of the array named TABLE (check_needs).
install_or_check() {
  local table="$1"
  shift
  if have_debian_package_tools; then
    install_missing "$@"
  else
    echo "No dpkg or apt-get here: checking what is needed instead of installing it."
    check_needs "$table"
  fi
}
