# make_tarball.cmake -- writes the tarball for Linux players: one folder blastboard-<version>/
# with the program, media/ (the six images), the face, icons/, the menu entry and add-to-menu,
# README.txt, LICENSE.txt and THIRD-PARTY.txt. Every member has the source date as its time
# (cmake/source_date.cmake: SOURCE_DATE_EPOCH when set, else the last commit's time), owner and
# group 0, a fixed mode and its place in name order; gzip stores no name or time: the same files
# give the same bytes.
#
#   cmake -DEXE=... -DSTRIP=... -DSOURCE_DIR=... -DDEPS=... -DVERSION=... -DFONT=...
#     -DFONT_COPYRIGHT=... -DDATE_FILE=... -DSTAGE=... -DOUT=... -P make_tarball.cmake
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../package_script.cmake")
RequireArguments(EXE STRIP SOURCE_DIR DEPS VERSION FONT FONT_COPYRIGHT DATE_FILE STAGE OUT)

ReadText(Date "${DATE_FILE}")
if(NOT Date MATCHES "^[0-9]+$")
  message(FATAL_ERROR "make_tarball.cmake: no source date in ${DATE_FILE}")
endif()

set(Folder "blastboard-${VERSION}")
set(Top "${STAGE}/${Folder}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${Top}/media" "${Top}/icons")

# The program without its symbol table, which only a debugger wants (the build folder keeps it),
# nor the compiler's notes.
Run(${STRIP} --remove-section=.comment -o "${Top}/blastboard" "${EXE}")
foreach(Image siro aka ao kasoru sp sp2)
  file(COPY "${SOURCE_DIR}/media/${Image}.png" DESTINATION "${Top}/media")
endforeach()
foreach(Pixels 48 64 128 256)
  configure_file("${SOURCE_DIR}/media/icons/${Pixels}x${Pixels}.png"
    "${Top}/icons/io.github.blastboard-${Pixels}.png" COPYONLY)
endforeach()
file(COPY "${FONT}" DESTINATION "${Top}")
configure_file("${SOURCE_DIR}/LICENSE" "${Top}/LICENSE.txt" COPYONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/add-to-menu" "${Top}/add-to-menu" COPYONLY)

# The menu entry as the Debian package has it; add-to-menu writes the unpacked folder's program
# and icon into the player's copy.
set(BLASTBOARD_LAUNCHER blastboard)
configure_file("${SOURCE_DIR}/packaging/io.github.blastboard.desktop.in"
  "${Top}/io.github.blastboard.desktop" @ONLY)

set(BLASTBOARD_VERSION "${VERSION}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/README.txt.in" "${Top}/README.txt" @ONLY)

# THIRD-PARTY.txt from its template, the licence files that tools/linux-deps kept and the build
# root's versions of the C++ runtime and the face.
set(Licences "${DEPS}/share/blastboard-linux-deps/licences")
ReadText(DEPS_VERSIONS "${DEPS}/share/blastboard-linux-deps/versions.txt")
string(REPLACE "\n" "\n  " DEPS_VERSIONS "  ${DEPS_VERSIONS}")
ReadText(ROOT_VERSIONS "${DEPS}/share/blastboard-linux-deps/root-versions.txt")
string(REPLACE "\n" "\n  " ROOT_VERSIONS "  ${ROOT_VERSIONS}")
ReadLibraryLicences("${Licences}")
ReadText(FONT_COPYRIGHT "${FONT_COPYRIGHT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in" "${Top}/THIRD-PARTY.txt" @ONLY)

# Programs 755, everything else 644, whatever the umask and the checkout gave.
Run(find "${STAGE}" -type d -exec chmod 0755 {} +)
Run(find "${STAGE}" -type f -exec chmod 0644 {} +)
Run(chmod 0755 "${Top}/blastboard" "${Top}/add-to-menu")

file(REMOVE "${OUT}" "${OUT}.part")
Run(sh -c "tar --sort=name --format=gnu --mtime=@${Date} --owner=0 --group=0 --numeric-owner -cf - -C \"$1\" \"$2\" | gzip -9n >\"$3\""
  make-tarball "${STAGE}" "${Folder}" "${OUT}.part")
file(RENAME "${OUT}.part" "${OUT}")
