# make_web_zip.cmake -- writes the zip to host blastboard on a web server: one folder
# blastboard-<version>-web/ with index.html and everything it loads (controls.js, the manifest,
# the service worker sw.js, blastboard.js, blastboard.wasm, media/, icons/, the text face),
# LICENSE.txt and THIRD-PARTY.txt. Files go in in a fixed order with one time stamp, the source
# date; the same files give the same zip.
#
#   cmake -DSITE=... -DSOURCE_DIR=... -DDEPS=... -DVERSION=... -DFONT_COPYRIGHT=... -DSTAGE=...
#     -DOUT=... -P make_web_zip.cmake
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../package_script.cmake")
RequireArguments(SITE SOURCE_DIR DEPS VERSION FONT_COPYRIGHT STAGE OUT)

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
ReadLibraryLicences("${Licences}")
ReadText(EMSCRIPTEN_COPYRIGHT "/usr/share/doc/emscripten/copyright")
ReadText(FONT_COPYRIGHT "${FONT_COPYRIGHT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in" "${Top}/THIRD-PARTY.txt" @ONLY)

WriteZip("${SOURCE_DIR}" "${STAGE}" "${Folder}" "${OUT}")
