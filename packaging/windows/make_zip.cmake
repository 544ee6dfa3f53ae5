# make_zip.cmake -- writes the zip for Windows players: one folder blastboard-<version>\ with
# blastboard.exe, media\ (the six images), the font, LICENSE.txt and THIRD-PARTY.txt, the text
# files with Windows line ends. Files go in in a fixed order with one time stamp, the source date
# (cmake/source_date.cmake: SOURCE_DATE_EPOCH when set, else the last commit's time); the same
# files give the same zip.
#
#   cmake -DEXE=... -DSTRIP=... -DSOURCE_DIR=... -DDEPS=... -DVERSION=... -DFONT=...
#     -DFONT_COPYRIGHT=... -DMINGW_COPYRIGHT=... -DSTAGE=... -DOUT=... -P make_zip.cmake
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../package_script.cmake")
RequireArguments(EXE STRIP SOURCE_DIR DEPS VERSION FONT FONT_COPYRIGHT MINGW_COPYRIGHT STAGE OUT)

# Reads a text file into Variable with Windows line ends.
function(ReadWithCrLf Variable File)
  file(READ "${File}" Text)
  string(REPLACE "\r\n" "\n" Text "${Text}")
  string(REPLACE "\n" "\r\n" Text "${Text}")
  set(${Variable} "${Text}" PARENT_SCOPE)
endfunction()

set(Folder "blastboard-${VERSION}")
set(Top "${STAGE}/${Folder}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${Top}/media")

# The exe without its symbol table, which only a debugger wants (the build folder keeps it).
# strip writes the time into the exe's header unless SOURCE_DATE_EPOCH names one: 0, as the
# linker left it.
Run(${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${STRIP} -o "${Top}/blastboard.exe" "${EXE}")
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
ReadLibraryLicences("${Licences}")
ReadText(MINGW_COPYRIGHT "${MINGW_COPYRIGHT}")
ReadText(FONT_COPYRIGHT "${FONT_COPYRIGHT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in" "${STAGE}/THIRD-PARTY.lf" @ONLY)
ReadWithCrLf(ThirdParty "${STAGE}/THIRD-PARTY.lf")
file(WRITE "${Top}/THIRD-PARTY.txt" "${ThirdParty}")
file(REMOVE "${STAGE}/THIRD-PARTY.lf")

WriteZip("${SOURCE_DIR}" "${STAGE}" "${Folder}" "${OUT}")
