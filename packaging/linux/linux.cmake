# linux.cmake -- the Linux tarball for players of any distribution (target linux_tarball, part of
# the default build of tools/package-linux): <build folder>/blastboard-<version>-linux-x86_64.tar.gz.
# It holds one folder blastboard-<version>/ with the program, media/ (the six images), the face
# it draws text with, the menu entry with its icons and the script that adds it for the player,
# README.txt on how to start it, LICENSE.txt and THIRD-PARTY.txt.

# The face, its copyright and the libraries come from the build root (Debian 11): the same root
# gives the same tarball on any machine.
include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
BlastboardSourceDate()

set(BLASTBOARD_TARBALL ${CMAKE_BINARY_DIR}/blastboard-${PROJECT_VERSION}-linux-x86_64.tar.gz)
set(BLASTBOARD_TARBALL_INPUTS
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_CURRENT_LIST_DIR}/make_tarball.cmake
  ${CMAKE_SOURCE_DIR}/packaging/package_script.cmake
  ${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in
  ${CMAKE_CURRENT_LIST_DIR}/README.txt.in
  ${CMAKE_CURRENT_LIST_DIR}/add-to-menu
  ${CMAKE_SOURCE_DIR}/packaging/io.github.blastboard.desktop.in
  ${BLASTBOARD_LINUX_DEPS}/share/blastboard-linux-deps/versions.txt
  ${BLASTBOARD_LINUX_DEPS}/share/blastboard-linux-deps/root-versions.txt
  ${BLASTBOARD_PACKAGE_FONT} ${BLASTBOARD_PACKAGE_FONT_COPYRIGHT}
  ${BLASTBOARD_PACKAGE_IMAGES} ${BLASTBOARD_PACKAGE_ICONS})
add_custom_command(OUTPUT ${BLASTBOARD_TARBALL}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:blastboard> -DSTRIP=${CMAKE_STRIP}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DDEPS=${BLASTBOARD_LINUX_DEPS} -DVERSION=${PROJECT_VERSION}
    -DFONT=${BLASTBOARD_PACKAGE_FONT} -DFONT_COPYRIGHT=${BLASTBOARD_PACKAGE_FONT_COPYRIGHT}
    -DDATE_FILE=${BLASTBOARD_SOURCE_DATE_FILE} -DSTAGE=${CMAKE_BINARY_DIR}/linux-tarball
    -DOUT=${BLASTBOARD_TARBALL} -P ${CMAKE_CURRENT_LIST_DIR}/make_tarball.cmake
  DEPENDS blastboard ${BLASTBOARD_SOURCE_DATE_DEPENDS} ${BLASTBOARD_TARBALL_INPUTS}
  COMMENT "Writing ${BLASTBOARD_TARBALL}"
  VERBATIM)
add_custom_target(linux_tarball ALL DEPENDS ${BLASTBOARD_TARBALL})
# For tools/package-linux: the tarball's name (the build sees its folder at another path).
file(WRITE ${CMAKE_BINARY_DIR}/linux-tarball-name.txt "blastboard-${PROJECT_VERSION}-linux-x86_64.tar.gz\n")
