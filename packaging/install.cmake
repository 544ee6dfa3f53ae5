# install.cmake -- install rules in the Debian games layout, and the Debian package made by CPack.
#
# Included at the end of the top CMakeLists.txt. The tree it installs under the prefix:
#   games/blastboard                         the command: a launcher script (blastboard.in)
#   lib/games/blastboard/blastboard          the game program
#   share/games/blastboard/media/*.png       the six images, read from the working folder
#   share/applications, share/metainfo, share/icons/hicolor/<n>x<n>/apps
#   share/man/man6/blastboard.6.gz, share/doc/blastboard/{copyright,changelog.gz}
# Every destination is relative to the prefix, so `cmake --install <build> --prefix <folder>`
# writes under <folder> only. The launcher, the menu entry and the manual page name the
# configured prefix (CMAKE_INSTALL_PREFIX): installed elsewhere, the tree is a staging copy.

include(GNUInstallDirs)

# The id shared by the menu entry, the metainfo and the icons (reverse DNS, as AppStream asks).
set(BLASTBOARD_APP_ID io.github.blastboard)

set(BLASTBOARD_INSTALL_GAMESDIR games CACHE STRING
  "Folder of the blastboard command, relative to the install prefix")
set(BLASTBOARD_INSTALL_LIBDIR lib/games/blastboard CACHE STRING
  "Folder of the game program, relative to the install prefix")
set(BLASTBOARD_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/blastboard CACHE STRING
  "Folder the game runs in, with its media/, relative to the install prefix")
foreach(Folder GAMESDIR LIBDIR DATADIR)
  if(IS_ABSOLUTE "${BLASTBOARD_INSTALL_${Folder}}")
    message(FATAL_ERROR "BLASTBOARD_INSTALL_${Folder} must be relative to the install prefix")
  endif()
  set(BLASTBOARD_FULL_${Folder} "${CMAKE_INSTALL_PREFIX}/${BLASTBOARD_INSTALL_${Folder}}")
endforeach()
set(BLASTBOARD_LAUNCHER "${BLASTBOARD_FULL_GAMESDIR}/blastboard")

set(BLASTBOARD_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/blastboard.in ${BLASTBOARD_PACKAGING_OUT}/blastboard @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${BLASTBOARD_APP_ID}.desktop.in
  ${BLASTBOARD_PACKAGING_OUT}/${BLASTBOARD_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/blastboard.6.in ${BLASTBOARD_PACKAGING_OUT}/blastboard.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${BLASTBOARD_PACKAGING_OUT}/changelog COPYONLY)

# The changelog's newest entry and the metainfo's newest release name the version they
# describe: say so at configure time when the project version has moved on without them.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog ChangelogTop LIMIT_COUNT 1)
if(NOT ChangelogTop MATCHES "^blastboard \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog: the newest entry is not for version ${PROJECT_VERSION}")
endif()
file(READ ${CMAKE_SOURCE_DIR}/packaging/${BLASTBOARD_APP_ID}.metainfo.xml Metainfo)
if(NOT Metainfo MATCHES "<releases>[ \t\r\n]*<release version=\"${PROJECT_VERSION}\"")
  message(WARNING "packaging/${BLASTBOARD_APP_ID}.metainfo.xml: the newest release is not ${PROJECT_VERSION}")
endif()

# Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time
# stamp, so that two builds give the same bytes). Built with the game (ALL) so that
# `cmake --install` finds them.
find_program(BLASTBOARD_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${BLASTBOARD_PACKAGING_OUT}/blastboard.6.gz ${BLASTBOARD_PACKAGING_OUT}/changelog.gz
  COMMAND ${BLASTBOARD_GZIP} -9nkf ${BLASTBOARD_PACKAGING_OUT}/blastboard.6 ${BLASTBOARD_PACKAGING_OUT}/changelog
  DEPENDS ${BLASTBOARD_PACKAGING_OUT}/blastboard.6 ${BLASTBOARD_PACKAGING_OUT}/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(blastboard_docs ALL
  DEPENDS ${BLASTBOARD_PACKAGING_OUT}/blastboard.6.gz ${BLASTBOARD_PACKAGING_OUT}/changelog.gz)

install(TARGETS blastboard RUNTIME DESTINATION ${BLASTBOARD_INSTALL_LIBDIR})
# A stripped install (cmake --install --strip, or CPack) also drops the compiler's .comment
# and .note sections, as Debian's own packages do: plain strip keeps them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BLASTBOARD_INSTALL_LIBDIR}/blastboard\"
      RESULT_VARIABLE StripResult)
    if(NOT StripResult EQUAL 0)
      message(FATAL_ERROR \"could not strip the .comment and .note sections of blastboard\")
    endif()
  endif()")
install(PROGRAMS ${BLASTBOARD_PACKAGING_OUT}/blastboard DESTINATION ${BLASTBOARD_INSTALL_GAMESDIR})
# The six images by name: media/ also holds the drawing script and the icons.
install(FILES
  ${CMAKE_SOURCE_DIR}/media/aka.png
  ${CMAKE_SOURCE_DIR}/media/ao.png
  ${CMAKE_SOURCE_DIR}/media/kasoru.png
  ${CMAKE_SOURCE_DIR}/media/siro.png
  ${CMAKE_SOURCE_DIR}/media/sp.png
  ${CMAKE_SOURCE_DIR}/media/sp2.png
  DESTINATION ${BLASTBOARD_INSTALL_DATADIR}/media)
install(FILES ${BLASTBOARD_PACKAGING_OUT}/${BLASTBOARD_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${BLASTBOARD_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(Pixels 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/media/icons/${Pixels}x${Pixels}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${Pixels}x${Pixels}/apps
    RENAME ${BLASTBOARD_APP_ID}.png)
endforeach()
install(FILES ${BLASTBOARD_PACKAGING_OUT}/blastboard.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${BLASTBOARD_PACKAGING_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- The Debian package (cpack -G DEB; tools/package sets the prefix to /usr) -----------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME blastboard)
set(CPACK_PACKAGE_VENDOR "the blastboard developers")
set(CPACK_PACKAGE_CONTACT "the blastboard developers <blastboard@users.noreply.github.com>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# The package installs where the launcher and the menu entry look.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player race to paint a board with bombs")
# CPack puts the summary on the first line of the description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two players share one keyboard and race to colour a board of 32 by 22
cells in their own colour. Each player moves a cursor, drops up to three
bombs and lights them; a blast paints its cell and the four cells around
it, taking cells from the other player too. A match lasts about 100
seconds, and the player with more cells wins.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # blastboard_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries come from dpkg-shlibdeps on the binary; the font is opened by name at run
# time, so it is named here: the game asks fontconfig for DejaVu Sans Mono first.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Dates in the package: the source date, taken when cpack runs (a new commit needs no new
# configure), never the clock.
set(CPACK_BLASTBOARD_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/package_date.cmake)
include(CPack)
