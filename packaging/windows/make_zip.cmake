# make_zip.cmake -- writes the zip for Windows players: one folder blastboard-<version>\ with
# blastboard.exe, media\ (the six images), the font, LICENSE.txt and THIRD-PARTY.txt, the text
# files with Windows line ends. Files go in in a fixed order with one time stamp, the source date
# (cmake/source_date.cmake: SOURCE_DATE_EPOCH when set, else the last commit's time); the same
# files give the same zip.
#
#   cmake -DEXE=... -DSTRIP=... -DSOURCE_DIR=... -DDEPS=... -DVERSION=... -DFONT=...
#     -DFONT_COPYRIGHT=... -DMINGW_COPYRIGHT=... -DSTAGE=... -DOUT=... -P make_zip.cmake
cmake_minimum_required(VERSION 3.18)

foreach(Name EXE STRIP SOURCE_DIR DEPS VERSION FONT FONT_COPYRIGHT MINGW_COPYRIGHT STAGE OUT)
  if(NOT ${Name})
    message(FATAL_ERROR "make_zip.cmake: ${Name} is not set")
  endif()
endforeach()

# Reads a text file into Variable with Windows line ends.
function(ReadWithCrLf Variable File)
  file(READ "${File}" Text)
  string(REPLACE "\r\n" "\n" Text "${Text}")
  string(REPLACE "\n" "\r\n" Text "${Text}")
  set(${Variable} "${Text}" PARENT_SCOPE)
endfunction()

# The text of a file, its line ends as they are (the template's are turned at the end).
function(ReadText Variable File)
  if(NOT EXISTS "${File}")
    message(FATAL_ERROR "make_zip.cmake: ${File} is missing")
  endif()
  file(READ "${File}" Text)
  string(STRIP "${Text}" Text)
  set(${Variable} "${Text}" PARENT_SCOPE)
endfunction()

function(PackageVersion Variable Package)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${Package}
    OUTPUT_VARIABLE Version RESULT_VARIABLE Status ERROR_QUIET)
  if(NOT Status EQUAL 0 OR Version STREQUAL "")
    set(Version "(version unknown)")
  endif()
  set(${Variable} "${Version}" PARENT_SCOPE)
endfunction()

set(Folder "blastboard-${VERSION}")
set(Top "${STAGE}/${Folder}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${Top}/media")

# The exe without its symbol table, which only a debugger wants (the build folder keeps it).
# strip writes the time into the exe's header unless SOURCE_DATE_EPOCH names one: 0, as the
# linker left it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
    ${STRIP} -o "${Top}/blastboard.exe" "${EXE}"
  RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "make_zip.cmake: ${STRIP} ${EXE} failed")
endif()
foreach(Image siro aka ao kasoru sp sp2)
  file(COPY "${SOURCE_DIR}/media/${Image}.png" DESTINATION "${Top}/media")
endforeach()
file(COPY "${FONT}" DESTINATION "${Top}")

ReadWithCrLf(Licence "${SOURCE_DIR}/LICENSE")
file(WRITE "${Top}/LICENSE.txt" "${Licence}")

# THIRD-PARTY.txt from its template and the licence files that tools/windows-deps kept.
set(Licences "${DEPS}/share/blastboard-windows-deps/licences")
set(BLASTBOARD_VERSION "${VERSION}")
ReadText(DEPS_VERSIONS "${DEPS}/share/blastboard-windows-deps/versions.txt")
# GoogleTest is built for the test programs only.
string(REGEX REPLACE "\n?googletest [^\n]*" "" DEPS_VERSIONS "${DEPS_VERSIONS}")
string(REPLACE "\n" "\n  " DEPS_VERSIONS "  ${DEPS_VERSIONS}")
PackageVersion(MINGW_VERSION mingw-w64-x86-64-dev)
PackageVersion(GCC_VERSION g++-mingw-w64-x86-64-posix)
PackageVersion(FONT_VERSION fonts-dejavu-core)
ReadText(SDL2_LICENSE "${Licences}/SDL2-LICENSE.txt")
ReadText(SDL2_COPYRIGHT "${Licences}/SDL2-debian-copyright.txt")
ReadText(SDL2_IMAGE_LICENSE "${Licences}/SDL2_image-LICENSE.txt")
ReadText(SDL2_IMAGE_COPYRIGHT "${Licences}/SDL2_image-debian-copyright.txt")
ReadText(SDL2_TTF_LICENSE "${Licences}/SDL2_ttf-LICENSE.txt")
ReadText(SDL2_TTF_COPYRIGHT "${Licences}/SDL2_ttf-debian-copyright.txt")
ReadText(FREETYPE_LICENSE "${Licences}/FreeType-FTL.txt")
ReadText(FREETYPE_COPYRIGHT "${Licences}/FreeType-debian-copyright.txt")
ReadText(MINGW_COPYRIGHT "${MINGW_COPYRIGHT}")
ReadText(FONT_COPYRIGHT "${FONT_COPYRIGHT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in" "${STAGE}/THIRD-PARTY.lf" @ONLY)
ReadWithCrLf(ThirdParty "${STAGE}/THIRD-PARTY.lf")
file(WRITE "${Top}/THIRD-PARTY.txt" "${ThirdParty}")
file(REMOVE "${STAGE}/THIRD-PARTY.lf")

# One time stamp for every file, the source date in UTC (zip stores no time zone).
include("${SOURCE_DIR}/cmake/source_date.cmake")
SourceDate(Date "${SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${Date}")  # string(TIMESTAMP) then gives that time, not the clock's
string(TIMESTAMP Stamp "%Y-%m-%d %H:%M:%S" UTC)

file(GLOB_RECURSE Files RELATIVE "${STAGE}" "${Top}/*")
list(SORT Files)
file(REMOVE "${OUT}.part")
execute_process(COMMAND python3 "${CMAKE_CURRENT_LIST_DIR}/write_zip.py" "${OUT}.part" "${Stamp}"
    "${STAGE}" ${Files}
  RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "make_zip.cmake: could not write ${OUT}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
