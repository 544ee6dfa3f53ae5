# make_web_zip.cmake -- writes the zip to host blastboard on a web server: one folder
# blastboard-<version>-web/ with index.html and everything it loads (controls.js, the manifest,
# the service worker sw.js, blastboard.js, blastboard.wasm, media/, icons/, the text face),
# LICENSE.txt and THIRD-PARTY.txt. Files go in in a fixed order with one time stamp, the source
# date; the same files give the same zip.
#
#   cmake -DSITE=... -DSOURCE_DIR=... -DDEPS=... -DVERSION=... -DFONT_COPYRIGHT=... -DSTAGE=...
#     -DOUT=... -P make_web_zip.cmake
cmake_minimum_required(VERSION 3.18)

foreach(Name SITE SOURCE_DIR DEPS VERSION FONT_COPYRIGHT STAGE OUT)
  if(NOT ${Name})
    message(FATAL_ERROR "make_web_zip.cmake: ${Name} is not set")
  endif()
endforeach()

function(ReadText Variable File)
  if(NOT EXISTS "${File}")
    message(FATAL_ERROR "make_web_zip.cmake: ${File} is missing")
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

set(Folder "blastboard-${VERSION}-web")
set(Top "${STAGE}/${Folder}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${Top}/media" "${Top}/icons")
foreach(File index.html controls.js manifest.webmanifest sw.js blastboard.js blastboard.wasm
    DejaVuSansMono-Bold.ttf)
  if(NOT EXISTS "${SITE}/${File}")
    message(FATAL_ERROR "make_web_zip.cmake: ${SITE}/${File} is missing")
  endif()
  file(COPY "${SITE}/${File}" DESTINATION "${Top}")
endforeach()
foreach(Image siro aka ao kasoru sp sp2)
  file(COPY "${SOURCE_DIR}/media/${Image}.png" DESTINATION "${Top}/media")
endforeach()
foreach(Pixels 48 64 128 256)
  file(COPY "${SOURCE_DIR}/media/icons/${Pixels}x${Pixels}.png" DESTINATION "${Top}/icons")
endforeach()
file(COPY "${SOURCE_DIR}/LICENSE" DESTINATION "${STAGE}")
file(RENAME "${STAGE}/LICENSE" "${Top}/LICENSE.txt")

# THIRD-PARTY.txt from its template and the licence files that tools/web-deps kept.
set(Licences "${DEPS}/share/blastboard-web-deps/licences")
set(BLASTBOARD_VERSION "${VERSION}")
ReadText(DEPS_VERSIONS "${DEPS}/share/blastboard-web-deps/versions.txt")
string(REPLACE "\n" "\n  " DEPS_VERSIONS "  ${DEPS_VERSIONS}")
PackageVersion(EMSCRIPTEN_VERSION emscripten)
PackageVersion(FONT_VERSION fonts-dejavu-core)
ReadText(SDL2_LICENSE "${Licences}/SDL2-LICENSE.txt")
ReadText(SDL2_COPYRIGHT "${Licences}/SDL2-debian-copyright.txt")
ReadText(SDL2_IMAGE_LICENSE "${Licences}/SDL2_image-LICENSE.txt")
ReadText(SDL2_IMAGE_COPYRIGHT "${Licences}/SDL2_image-debian-copyright.txt")
ReadText(SDL2_TTF_LICENSE "${Licences}/SDL2_ttf-LICENSE.txt")
ReadText(SDL2_TTF_COPYRIGHT "${Licences}/SDL2_ttf-debian-copyright.txt")
ReadText(FREETYPE_LICENSE "${Licences}/FreeType-FTL.txt")
ReadText(FREETYPE_COPYRIGHT "${Licences}/FreeType-debian-copyright.txt")
ReadText(EMSCRIPTEN_COPYRIGHT "/usr/share/doc/emscripten/copyright")
ReadText(FONT_COPYRIGHT "${FONT_COPYRIGHT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in" "${Top}/THIRD-PARTY.txt" @ONLY)

# One time stamp for every file, the source date in UTC (zip stores no time zone).
include("${SOURCE_DIR}/cmake/source_date.cmake")
SourceDate(Date "${SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${Date}")
string(TIMESTAMP Stamp "%Y-%m-%d %H:%M:%S" UTC)

file(GLOB_RECURSE Files RELATIVE "${STAGE}" "${Top}/*")
list(SORT Files)
file(REMOVE "${OUT}.part")
execute_process(COMMAND python3 "${SOURCE_DIR}/packaging/windows/write_zip.py" "${OUT}.part"
    "${Stamp}" "${STAGE}" ${Files}
  RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "make_web_zip.cmake: could not write ${OUT}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
