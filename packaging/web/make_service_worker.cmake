# make_service_worker.cmake -- writes the site's service worker, sw.js, from sw.js.in: the list of
# the files it keeps for the game to start offline, each with its SHA-256, and the version, a hash
# of that list. The same files give the same sw.js; any change of a file gives a new version.
#
#   cmake -DSITE=<site folder> -DTEMPLATE=<sw.js.in> -P make_service_worker.cmake
cmake_minimum_required(VERSION 3.18)

foreach(Name SITE TEMPLATE)
  if(NOT ${Name})
    message(FATAL_ERROR "make_service_worker.cmake: ${Name} is not set")
  endif()
endforeach()

# Everything the page loads, in a fixed order.
set(Files index.html controls.js manifest.webmanifest blastboard.js blastboard.wasm
  DejaVuSansMono-Bold.ttf)
foreach(Image siro aka ao kasoru sp sp2)
  list(APPEND Files media/${Image}.png)
endforeach()
foreach(Pixels 48 64 128 256)
  list(APPEND Files icons/${Pixels}x${Pixels}.png)
endforeach()

set(SITE_FILES "")
foreach(File ${Files})
  if(NOT EXISTS "${SITE}/${File}")
    message(FATAL_ERROR "make_service_worker.cmake: ${SITE}/${File} is missing")
  endif()
  file(SHA256 "${SITE}/${File}" Hash)
  string(APPEND SITE_FILES "  [\"${File}\", \"${Hash}\"],\n")
endforeach()
string(REGEX REPLACE ",\n$" "" SITE_FILES "${SITE_FILES}")
string(SHA256 Version "${SITE_FILES}")
string(SUBSTRING "${Version}" 0 16 SITE_VERSION)
configure_file("${TEMPLATE}" "${SITE}/sw.js.part" @ONLY)
file(RENAME "${SITE}/sw.js.part" "${SITE}/sw.js")
