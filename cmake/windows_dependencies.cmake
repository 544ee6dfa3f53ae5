# windows_dependencies.cmake -- the libraries of the platform layer on Windows: the static SDL2,
# SDL2_image, SDL2_ttf and FreeType that tools/windows-deps built into BLASTBOARD_WINDOWS_DEPS,
# gathered in one target: platform_deps. Everything links into the exe; it needs no DLL beyond
# Windows' own.
set(BLASTBOARD_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows libraries (tools/windows-deps)")
if(NOT EXISTS "${BLASTBOARD_WINDOWS_DEPS}/share/blastboard-windows-deps/versions.txt")
  message(FATAL_ERROR "No Windows libraries at BLASTBOARD_WINDOWS_DEPS="
    "\"${BLASTBOARD_WINDOWS_DEPS}\": build them with tools/windows-deps and pass the prefix "
    "it prints, or use tools/build-windows.")
endif()

# Another prefix (new versions or options): forget the packages found in the old one.
if(NOT "${BLASTBOARD_WINDOWS_DEPS}" STREQUAL "${BLASTBOARD_WINDOWS_DEPS_FOUND}")
  unset(SDL2_DIR CACHE)
  unset(GTest_DIR CACHE)
  set(BLASTBOARD_WINDOWS_DEPS_FOUND "${BLASTBOARD_WINDOWS_DEPS}" CACHE INTERNAL "")
endif()

# The cache folder of the libraries (their headers) does not reach the exe either.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${BLASTBOARD_WINDOWS_DEPS}=/windows-deps>)

# SDL2's own package: SDL2::SDL2-static with the Windows libraries that SDL needs.
find_package(SDL2 2.26.5 EXACT REQUIRED CONFIG)

# SDL2_image, SDL2_ttf and FreeType named by their files.
include(${CMAKE_CURRENT_LIST_DIR}/static_libraries.cmake)
BlastboardSdlLibraries("${BLASTBOARD_WINDOWS_DEPS}" tools/windows-deps SDL2::SDL2-static)

add_library(platform_deps INTERFACE)
target_link_libraries(platform_deps INTERFACE
  blastboard::SDL2_ttf blastboard::SDL2_image SDL2::SDL2-static)
# The game has its own main(); SDL's would want SDL2main.
target_compile_definitions(platform_deps INTERFACE SDL_MAIN_HANDLED)
