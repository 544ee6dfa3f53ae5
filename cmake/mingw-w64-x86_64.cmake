# mingw-w64-x86_64.cmake -- toolchain file for 64-bit Windows programs built with Debian's
# MinGW-w64 cross compilers (the posix thread model, for std::thread and std::mutex).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBLASTBOARD_WINDOWS_DEPS=PREFIX ...
#
# PREFIX is the folder tools/windows-deps installed the static Windows libraries into; headers,
# libraries and CMake packages are looked up there and in the compiler's own folder only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BLASTBOARD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BLASTBOARD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BLASTBOARD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BLASTBOARD_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BLASTBOARD_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${BLASTBOARD_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

# The prefix reaches the compiler checks (try_compile) too, which see no cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BLASTBOARD_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${BLASTBOARD_MINGW_TRIPLE})
if(BLASTBOARD_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BLASTBOARD_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${BLASTBOARD_WINDOWS_DEPS})
endif()
# Programs (compilers, code generators) are the build machine's; everything else is Windows'.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would hand out the build machine's Linux libraries: keep it out of the build.
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")

# Every program links the C, C++ and thread runtimes in, so that it needs no MinGW DLL
# (without -static it would import libwinpthread-1.dll).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and try_run start the Windows programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
