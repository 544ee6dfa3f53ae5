# windows.cmake -- blastboard.exe on Windows: a GUI program (no console window of its own) with
# the game's icon and version information, and the zip for players (target windows_zip, part of
# the default build): <build folder>/blastboard-<version>-win64.zip.
enable_language(RC)

set_target_properties(blastboard PROPERTIES WIN32_EXECUTABLE ON)
# No link time in the exe's header: the same sources give the same exe.
target_link_options(blastboard PRIVATE -Wl,--no-insert-timestamp)
set(BLASTBOARD_RC_ICON ${CMAKE_SOURCE_DIR}/media/icons/blastboard.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/blastboard.rc.in ${CMAKE_BINARY_DIR}/blastboard.rc @ONLY)
target_sources(blastboard PRIVATE ${CMAKE_BINARY_DIR}/blastboard.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/blastboard.rc PROPERTIES
  OBJECT_DEPENDS ${BLASTBOARD_RC_ICON})

# The fixed-pitch face that ships beside the exe, and the licences of what goes into the zip.
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
BlastboardSourceDate()
set(BLASTBOARD_ZIP_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright)
if(NOT EXISTS ${BLASTBOARD_ZIP_MINGW_COPYRIGHT})
  message(FATAL_ERROR "${BLASTBOARD_ZIP_MINGW_COPYRIGHT} is missing "
    "(Debian package mingw-w64-x86-64-dev)")
endif()

set(BLASTBOARD_ZIP ${CMAKE_BINARY_DIR}/blastboard-${PROJECT_VERSION}-win64.zip)
set(BLASTBOARD_ZIP_INPUTS
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake
  ${CMAKE_SOURCE_DIR}/packaging/package_script.cmake
  ${CMAKE_CURRENT_LIST_DIR}/write_zip.py
  ${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in
  ${BLASTBOARD_WINDOWS_DEPS}/share/blastboard-windows-deps/versions.txt
  ${BLASTBOARD_PACKAGE_FONT} ${BLASTBOARD_PACKAGE_FONT_COPYRIGHT} ${BLASTBOARD_ZIP_MINGW_COPYRIGHT}
  ${BLASTBOARD_PACKAGE_IMAGES})
add_custom_command(OUTPUT ${BLASTBOARD_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:blastboard> -DSTRIP=${CMAKE_STRIP}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DDEPS=${BLASTBOARD_WINDOWS_DEPS} -DVERSION=${PROJECT_VERSION} -DFONT=${BLASTBOARD_PACKAGE_FONT}
    -DFONT_COPYRIGHT=${BLASTBOARD_PACKAGE_FONT_COPYRIGHT}
    -DMINGW_COPYRIGHT=${BLASTBOARD_ZIP_MINGW_COPYRIGHT}
    -DSTAGE=${CMAKE_BINARY_DIR}/windows-zip -DOUT=${BLASTBOARD_ZIP}
    -P ${CMAKE_CURRENT_LIST_DIR}/make_zip.cmake
  DEPENDS blastboard ${BLASTBOARD_SOURCE_DATE_DEPENDS} ${BLASTBOARD_ZIP_INPUTS}
  COMMENT "Writing ${BLASTBOARD_ZIP}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${BLASTBOARD_ZIP})
# For tools/package-windows and the tests of the zip.
file(WRITE ${CMAKE_BINARY_DIR}/windows-zip-path.txt "${BLASTBOARD_ZIP}\n")
