# packaging.cmake -- what the downloads (the Linux tarball, the Windows zip, the web zip) share
# when the build is configured: the face they ship and its copyright, the six images, the icons,
# and the source date that every time in them carries.
#
#   BLASTBOARD_PACKAGE_FONT, BLASTBOARD_PACKAGE_FONT_COPYRIGHT   from Debian's fonts-dejavu-core
#     where the build runs (for the tarball, the Debian 11 root: the same root, the same bytes)
#   BLASTBOARD_PACKAGE_IMAGES                                    media/<image>.png
#   BLASTBOARD_PACKAGE_ICONS                                     media/icons/<pixels>x<pixels>.png
#   BlastboardSourceDate()                                       the target source_date
set(BLASTBOARD_PACKAGE_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf)
set(BLASTBOARD_PACKAGE_FONT_COPYRIGHT /usr/share/doc/fonts-dejavu-core/copyright)
foreach(File ${BLASTBOARD_PACKAGE_FONT} ${BLASTBOARD_PACKAGE_FONT_COPYRIGHT})
  if(NOT EXISTS ${File})
    message(FATAL_ERROR "${File} is missing (Debian package fonts-dejavu-core)")
  endif()
endforeach()

set(BLASTBOARD_PACKAGE_IMAGES)
foreach(Image siro aka ao kasoru sp sp2)
  list(APPEND BLASTBOARD_PACKAGE_IMAGES ${CMAKE_SOURCE_DIR}/media/${Image}.png)
endforeach()
set(BLASTBOARD_PACKAGE_ICONS)
foreach(Pixels 48 64 128 256)
  list(APPEND BLASTBOARD_PACKAGE_ICONS ${CMAKE_SOURCE_DIR}/media/icons/${Pixels}x${Pixels}.png)
endforeach()

# BlastboardSourceDate(): the target source_date writes the source date into
# <build folder>/source-date.txt at every build, and touches the file only when the date has
# changed. BLASTBOARD_SOURCE_DATE_FILE is that file; BLASTBOARD_SOURCE_DATE_DEPENDS, in a
# download's DEPENDS, makes the download again after a commit that touched none of its files.
function(BlastboardSourceDate)
  set(File ${CMAKE_BINARY_DIR}/source-date.txt)
  add_custom_target(source_date
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${File}
      -P ${CMAKE_SOURCE_DIR}/cmake/source_date.cmake
    BYPRODUCTS ${File}
    VERBATIM)
  set(BLASTBOARD_SOURCE_DATE_FILE ${File} PARENT_SCOPE)
  set(BLASTBOARD_SOURCE_DATE_DEPENDS source_date ${File} ${CMAKE_SOURCE_DIR}/cmake/source_date.cmake
    ${CMAKE_SOURCE_DIR}/cmake/packaging.cmake PARENT_SCOPE)
endfunction()
