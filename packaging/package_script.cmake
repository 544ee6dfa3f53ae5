# package_script.cmake -- what the scripts that write the downloads share (make_tarball.cmake,
# make_zip.cmake, make_web_zip.cmake, each run as cmake -P): the check of their arguments, the
# texts and licences they read, the commands they run and the zip they write. Every message
# begins with the name of the script that failed.
#
#   include(<source>/packaging/package_script.cmake)
get_filename_component(PackageScript "${CMAKE_SCRIPT_MODE_FILE}" NAME)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/source_date.cmake")
set(PackageWriteZip "${CMAKE_CURRENT_LIST_DIR}/windows/write_zip.py")

# RequireArguments(Name...): each Name was given (-DName=...).
function(RequireArguments)
  foreach(Name ${ARGN})
    if(NOT ${Name})
      message(FATAL_ERROR "${PackageScript}: ${Name} is not set")
    endif()
  endforeach()
endfunction()

# ReadText(Variable File): the text of File without the blank at its ends, its line ends as
# they are.
function(ReadText Variable File)
  if(NOT EXISTS "${File}")
    message(FATAL_ERROR "${PackageScript}: ${File} is missing")
  endif()
  file(READ "${File}" Text)
  string(STRIP "${Text}" Text)
  set(${Variable} "${Text}" PARENT_SCOPE)
endfunction()

# ReadLibraryLicences(Folder): the licences and Debian copyright files of SDL2, SDL2_image,
# SDL2_ttf and FreeType that tools/*-deps kept in Folder, in the variables the THIRD-PARTY.txt
# templates name.
macro(ReadLibraryLicences Folder)
  ReadText(SDL2_LICENSE "${Folder}/SDL2-LICENSE.txt")
  ReadText(SDL2_COPYRIGHT "${Folder}/SDL2-debian-copyright.txt")
  ReadText(SDL2_IMAGE_LICENSE "${Folder}/SDL2_image-LICENSE.txt")
  ReadText(SDL2_IMAGE_COPYRIGHT "${Folder}/SDL2_image-debian-copyright.txt")
  ReadText(SDL2_TTF_LICENSE "${Folder}/SDL2_ttf-LICENSE.txt")
  ReadText(SDL2_TTF_COPYRIGHT "${Folder}/SDL2_ttf-debian-copyright.txt")
  ReadText(FREETYPE_LICENSE "${Folder}/FreeType-FTL.txt")
  ReadText(FREETYPE_COPYRIGHT "${Folder}/FreeType-debian-copyright.txt")
endmacro()

# PackageVersion(Variable Package): the installed version of a Debian package, for
# THIRD-PARTY.txt.
function(PackageVersion Variable Package)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${Package}
    OUTPUT_VARIABLE Version RESULT_VARIABLE Status ERROR_QUIET)
  if(NOT Status EQUAL 0 OR Version STREQUAL "")
    set(Version "(version unknown)")
  endif()
  set(${Variable} "${Version}" PARENT_SCOPE)
endfunction()

# Run(Command...): runs Command; stops the script when it fails.
function(Run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${PackageScript}: failed: ${ARGN}")
  endif()
endfunction()

# WriteZip(SourceDir Stage Folder Out): the zip Out of Stage/Folder and everything in it, in name
# order, every file with one time stamp, the source date of SourceDir in UTC (zip stores no time
# zone). Out appears whole or not at all.
function(WriteZip SourceDir Stage Folder Out)
  SourceDate(Date "${SourceDir}")
  set(ENV{SOURCE_DATE_EPOCH} "${Date}")  # string(TIMESTAMP) then gives that time, not the clock's
  string(TIMESTAMP Stamp "%Y-%m-%d %H:%M:%S" UTC)
  file(GLOB_RECURSE Files RELATIVE "${Stage}" "${Stage}/${Folder}/*")
  list(SORT Files)
  file(REMOVE "${Out}.part")
  execute_process(COMMAND python3 "${PackageWriteZip}" "${Out}.part" "${Stamp}" "${Stage}" ${Files}
    RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${PackageScript}: could not write ${Out}")
  endif()
  file(RENAME "${Out}.part" "${Out}")
endfunction()
