# linux_tarball_dependencies.cmake -- the libraries of the platform layer in the Linux tarball's
# build (tools/package-linux, inside a Debian 11 root): the static SDL2, SDL2_image, SDL2_ttf and
# FreeType that tools/linux-deps built into BLASTBOARD_LINUX_DEPS, the C++ runtime linked in too,
# and the X11, XRandR and Wayland client libraries that every desktop has, gathered in one
# target: platform_deps. The program then needs nothing beyond the C library, X11 and Wayland
# (SDL loads the rest it may use at run time: xkbcommon, the X extensions, D-Bus, udev, GL).
if(NOT EXISTS "${BLASTBOARD_LINUX_DEPS}/share/blastboard-linux-deps/versions.txt")
  message(FATAL_ERROR "No Linux tarball libraries at BLASTBOARD_LINUX_DEPS="
    "\"${BLASTBOARD_LINUX_DEPS}\": build with tools/package-linux.")
endif()

# SDL2's own package: SDL2::SDL2-static, with the libraries SDL needs (libm, libdl, pthreads).
find_package(SDL2 2.26.5 EXACT REQUIRED CONFIG PATHS "${BLASTBOARD_LINUX_DEPS}" NO_DEFAULT_PATH)

# SDL2_image, SDL2_ttf and FreeType named by their files, as in the Windows build.
include(${CMAKE_CURRENT_LIST_DIR}/static_libraries.cmake)
BlastboardSdlLibraries("${BLASTBOARD_LINUX_DEPS}" tools/linux-deps SDL2::SDL2-static)

# What the platform layer itself calls: Xlib and XRandR (the window's map, the display's rate)
# and the Wayland client library (the picture handed to the compositor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEM_WINDOWING REQUIRED IMPORTED_TARGET x11 xrandr wayland-client)

add_library(platform_deps INTERFACE)
target_link_libraries(platform_deps INTERFACE
  blastboard::SDL2_ttf blastboard::SDL2_image SDL2::SDL2-static PkgConfig::SYSTEM_WINDOWING)
# The C++ runtime inside the program: a distribution's libstdc++ may be older than the build's.
target_link_options(platform_deps INTERFACE -static-libstdc++ -static-libgcc -Wl,--as-needed)
