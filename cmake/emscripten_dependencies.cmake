# emscripten_dependencies.cmake -- the libraries of the platform layer in the browser: the static
# SDL2, SDL2_image, SDL2_ttf and FreeType that tools/web-deps built for WebAssembly into
# BLASTBOARD_WEB_DEPS, gathered in one target: platform_deps. Everything links into the .wasm;
# none of emscripten's ports (which would download) is used.
set(BLASTBOARD_WEB_DEPS "" CACHE PATH "Prefix of the web libraries (tools/web-deps)")
if(NOT BLASTBOARD_WEB_DEPS)
  # Not given: the prefix tools/web-deps has built for this tree, if it has.
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/web-deps --print-prefix
    OUTPUT_VARIABLE Prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE Result)
  if(Result EQUAL 0)
    set(BLASTBOARD_WEB_DEPS "${Prefix}" CACHE PATH "Prefix of the web libraries (tools/web-deps)"
      FORCE)
  endif()
endif()
if(NOT EXISTS "${BLASTBOARD_WEB_DEPS}/share/blastboard-web-deps/versions.txt")
  message(FATAL_ERROR "No web libraries at BLASTBOARD_WEB_DEPS=\"${BLASTBOARD_WEB_DEPS}\": "
    "build them with tools/web-deps and pass the prefix it prints.")
endif()

# The cache folder of the libraries (their headers) does not reach the program either.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${BLASTBOARD_WEB_DEPS}=/web-deps>)

# Each library is named by its file: SDL2's own package would do for SDL2, but SDL2_image's asks
# for libpng even when built with the stb decoder alone.
include(${CMAKE_CURRENT_LIST_DIR}/static_libraries.cmake)
BlastboardStaticLibrary(blastboard::SDL2 "${BLASTBOARD_WEB_DEPS}" libSDL2.a tools/web-deps)
# <SDL.h> as on the desktop: the headers lie in include/SDL2.
target_include_directories(blastboard::SDL2 INTERFACE
  "${BLASTBOARD_WEB_DEPS}/include" "${BLASTBOARD_WEB_DEPS}/include/SDL2")
# emcc's own SDL is SDL 1.2: without -sUSE_SDL=0 its headers come on the include path and its
# JavaScript implementation into the link, where it would answer for any SDL function our SDL2
# lacks.
target_compile_options(blastboard::SDL2 INTERFACE -sUSE_SDL=0)
target_link_options(blastboard::SDL2 INTERFACE -sUSE_SDL=0)

BlastboardSdlLibraries("${BLASTBOARD_WEB_DEPS}" tools/web-deps blastboard::SDL2)

add_library(platform_deps INTERFACE)
target_link_libraries(platform_deps INTERFACE
  blastboard::SDL2_ttf blastboard::SDL2_image blastboard::SDL2)
# The game has its own main(); SDL's would want SDL2main.
target_compile_definitions(platform_deps INTERFACE SDL_MAIN_HANDLED)
