# linux.cmake -- the Linux tarball for players of any distribution (target linux_tarball, part of
# the default build of tools/package-linux): <build folder>/blastboard-<version>-linux-x86_64.tar.gz.
# It holds one folder blastboard-<version>/ with the program, media/ (the six images), the face
# it draws text with, the menu entry with its icons and the script that adds it for the player,
# README.txt on how to start it, LICENSE.txt and THIRD-PARTY.txt.

# The face and its copyright come from the build root (Debian 11's fonts-dejavu-core), as the
# libraries do: the same root gives the same tarball on any machine.
set(BLASTBOARD_TARBALL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf)
set(BLASTBOARD_TARBALL_FONT_COPYRIGHT /usr/share/doc/fonts-dejavu-core/copyright)
foreach(File BLASTBOARD_TARBALL_FONT BLASTBOARD_TARBALL_FONT_COPYRIGHT)
  if(NOT EXISTS ${${File}})
    message(FATAL_ERROR "${${File}} is missing (Debian package fonts-dejavu-core)")
  endif()
endforeach()

set(BLASTBOARD_TARBALL ${CMAKE_BINARY_DIR}/blastboard-${PROJECT_VERSION}-linux-x86_64.tar.gz)
set(BLASTBOARD_TARBALL_INPUTS
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_CURRENT_LIST_DIR}/make_tarball.cmake
  ${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in
  ${CMAKE_CURRENT_LIST_DIR}/README.txt.in
  ${CMAKE_CURRENT_LIST_DIR}/add-to-menu
  ${CMAKE_SOURCE_DIR}/packaging/io.github.blastboard.desktop.in
  ${BLASTBOARD_LINUX_DEPS}/share/blastboard-linux-deps/versions.txt
  ${BLASTBOARD_LINUX_DEPS}/share/blastboard-linux-deps/root-versions.txt
  ${BLASTBOARD_TARBALL_FONT} ${BLASTBOARD_TARBALL_FONT_COPYRIGHT})
foreach(Image siro aka ao kasoru sp sp2)
  list(APPEND BLASTBOARD_TARBALL_INPUTS ${CMAKE_SOURCE_DIR}/media/${Image}.png)
endforeach()
foreach(Pixels 48 64 128 256)
  list(APPEND BLASTBOARD_TARBALL_INPUTS ${CMAKE_SOURCE_DIR}/media/icons/${Pixels}x${Pixels}.png)
endforeach()
# Every time in the tarball is the source date: a file that changes only with it, checked at
# every build, makes the tarball again after a commit that touched none of the files above.
set(BLASTBOARD_SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/source-date.txt)
add_custom_target(source_date
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${BLASTBOARD_SOURCE_DATE_FILE}
    -P ${CMAKE_SOURCE_DIR}/cmake/source_date.cmake
  BYPRODUCTS ${BLASTBOARD_SOURCE_DATE_FILE}
  VERBATIM)
list(APPEND BLASTBOARD_TARBALL_INPUTS ${CMAKE_SOURCE_DIR}/cmake/source_date.cmake
  ${BLASTBOARD_SOURCE_DATE_FILE})
add_custom_command(OUTPUT ${BLASTBOARD_TARBALL}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:blastboard> -DSTRIP=${CMAKE_STRIP}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DDEPS=${BLASTBOARD_LINUX_DEPS} -DVERSION=${PROJECT_VERSION}
    -DFONT=${BLASTBOARD_TARBALL_FONT} -DFONT_COPYRIGHT=${BLASTBOARD_TARBALL_FONT_COPYRIGHT}
    -DDATE_FILE=${BLASTBOARD_SOURCE_DATE_FILE} -DSTAGE=${CMAKE_BINARY_DIR}/linux-tarball
    -DOUT=${BLASTBOARD_TARBALL} -P ${CMAKE_CURRENT_LIST_DIR}/make_tarball.cmake
  DEPENDS blastboard source_date ${BLASTBOARD_TARBALL_INPUTS}
  COMMENT "Writing ${BLASTBOARD_TARBALL}"
  VERBATIM)
add_custom_target(linux_tarball ALL DEPENDS ${BLASTBOARD_TARBALL})
# For tools/package-linux: the tarball's name (the build sees its folder at another path).
file(WRITE ${CMAKE_BINARY_DIR}/linux-tarball-name.txt "blastboard-${PROJECT_VERSION}-linux-x86_64.tar.gz\n")
