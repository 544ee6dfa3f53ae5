# linux_dependencies.cmake -- the libraries of the platform layer on Linux, from the system's
# pkg-config files, gathered in one target: platform_deps.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf fontconfig x11 xrandr
  wayland-client)
add_library(platform_deps INTERFACE)
target_link_libraries(platform_deps INTERFACE PkgConfig::SDL2)
