# web.cmake -- blastboard in the browser: the program as blastboard.js and blastboard.wasm, with
# index.html, controls.js, the manifest, the service worker, media/, icons/ and the text face beside
# them in <build folder>/site (what a static web
# server serves), and the zip to host it (target web_zip, part of the default build):
# <build folder>/blastboard-<version>-web.zip.
set(BLASTBOARD_SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(blastboard PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${BLASTBOARD_SITE})
# Asyncify lets the game's loops wait for the browser (an animation frame, a key, a fetch) where
# they stand; only the direct calls on the way to those waits are rewritten, which keeps the
# program small and fast. The page starts main itself (ccall, async), which gives it main's result
# once the loops have ended, however often they waited on the way.
target_link_options(blastboard PRIVATE -O2 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
  -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web -sINITIAL_MEMORY=33554432
  -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=ccall)

include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
BlastboardSourceDate()

# The page, its on-screen controls, the manifest that lets it be installed, and the template of
# its service worker.
set(BLASTBOARD_WEB_PAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/index.html ${CMAKE_CURRENT_LIST_DIR}/controls.js
  ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest)
set(BLASTBOARD_WEB_SOURCES ${BLASTBOARD_WEB_PAGE_FILES} ${CMAKE_CURRENT_LIST_DIR}/sw.js.in
  ${CMAKE_CURRENT_LIST_DIR}/make_service_worker.cmake)

# The site: what the program fetches at start, beside it, and the service worker that keeps it all
# for the game to start offline (written last, from the files as they are).
add_custom_command(TARGET blastboard POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BLASTBOARD_SITE}/media ${BLASTBOARD_SITE}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BLASTBOARD_WEB_PAGE_FILES}
    ${BLASTBOARD_PACKAGE_FONT} ${BLASTBOARD_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BLASTBOARD_PACKAGE_IMAGES} ${BLASTBOARD_SITE}/media
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BLASTBOARD_PACKAGE_ICONS} ${BLASTBOARD_SITE}/icons
  COMMAND ${CMAKE_COMMAND} -DSITE=${BLASTBOARD_SITE} -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/sw.js.in
    -P ${CMAKE_CURRENT_LIST_DIR}/make_service_worker.cmake
  VERBATIM)
set_property(TARGET blastboard APPEND PROPERTY LINK_DEPENDS ${BLASTBOARD_WEB_SOURCES})

set(BLASTBOARD_WEB_ZIP ${CMAKE_BINARY_DIR}/blastboard-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${BLASTBOARD_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -DSITE=${BLASTBOARD_SITE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DDEPS=${BLASTBOARD_WEB_DEPS} -DVERSION=${PROJECT_VERSION}
    -DFONT_COPYRIGHT=${BLASTBOARD_PACKAGE_FONT_COPYRIGHT}
    -DSTAGE=${CMAKE_BINARY_DIR}/web-zip -DOUT=${BLASTBOARD_WEB_ZIP}
    -P ${CMAKE_CURRENT_LIST_DIR}/make_web_zip.cmake
  DEPENDS blastboard ${BLASTBOARD_SOURCE_DATE_DEPENDS} ${BLASTBOARD_PACKAGE_IMAGES}
    ${BLASTBOARD_PACKAGE_ICONS} ${BLASTBOARD_WEB_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/make_web_zip.cmake ${CMAKE_SOURCE_DIR}/packaging/package_script.cmake
    ${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in ${CMAKE_SOURCE_DIR}/packaging/windows/write_zip.py
    ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Writing ${BLASTBOARD_WEB_ZIP}"
  VERBATIM)
add_custom_target(web_zip ALL DEPENDS ${BLASTBOARD_WEB_ZIP})
# For tools/package-web and the tests of the zip.
file(WRITE ${CMAKE_BINARY_DIR}/web-zip-path.txt "${BLASTBOARD_WEB_ZIP}\n")
