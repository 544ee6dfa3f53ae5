# deps.sh -- the Debian packages blastboard needs, and a function that installs the missing ones.
# Sourced by tools/play, tools/test and tools/package.

BUILD_PACKAGES=(cmake g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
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

# Installs those of the named packages that are not installed yet; fails with a message when
# it cannot.
install_missing() {
  local missing=() package runner=()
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
