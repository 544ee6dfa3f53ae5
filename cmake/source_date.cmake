# source_date.cmake -- the one date that every package of blastboard carries, so that the same
# commit gives the same .deb, zip and setup program on any machine, at any time, in any time zone.
#
#   include(source_date.cmake)
#   SourceDate(Variable SourceDir)   # Variable = seconds since 1970-01-01 00:00 UTC
#
# The date is, in this order:
#   1. SOURCE_DATE_EPOCH from the environment, when the caller set it (the convention of Debian
#      and other distributions for reproducible builds);
#   2. the time of the last commit, when SourceDir is the top of a git work tree;
#   3. the date of the newest entry of packaging/changelog (a tree without git, e.g. unpacked
#      from an archive).
# Never the build machine's clock.
function(SourceDate Variable SourceDir)
  set(Date "$ENV{SOURCE_DATE_EPOCH}")
  if(Date STREQUAL "")
    # Only SourceDir's own repository: a tree unpacked inside another work tree must not take
    # the outer repository's date.
    execute_process(COMMAND git -C "${SourceDir}" rev-parse --show-toplevel
      OUTPUT_VARIABLE Top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE Status ERROR_QUIET)
    get_filename_component(RealSourceDir "${SourceDir}" REALPATH)
    get_filename_component(Top "${Top}" REALPATH)
    if(Status EQUAL 0 AND Top STREQUAL RealSourceDir)
      execute_process(COMMAND git -C "${SourceDir}" log -1 --format=%ct
        OUTPUT_VARIABLE Date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE Status ERROR_QUIET)
      if(NOT Status EQUAL 0)
        set(Date "")
      endif()
    endif()
  endif()
  if(Date STREQUAL "")
    execute_process(COMMAND dpkg-parsechangelog -l "${SourceDir}/packaging/changelog" -S Timestamp
      OUTPUT_VARIABLE Date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE Status ERROR_QUIET)
    if(NOT Status EQUAL 0)
      set(Date "")
    endif()
  endif()
  if(NOT Date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no source date for ${SourceDir}: SOURCE_DATE_EPOCH is '${Date}', or "
      "neither git nor dpkg-parsechangelog (Debian package dpkg-dev) gave one")
  endif()
  set(${Variable} "${Date}" PARENT_SCOPE)
endfunction()

# Run as a script, it writes the date into a file, and touches the file only when the date has
# changed, so that what depends on it is made again after a new commit, and only then:
#   cmake -DSOURCE_DIR=... -DOUT=... -P source_date.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  SourceDate(Date "${SOURCE_DIR}")
  set(Old "")
  if(EXISTS "${OUT}")
    file(READ "${OUT}" Old)
  endif()
  if(NOT Old STREQUAL "${Date}\n")
    file(WRITE "${OUT}" "${Date}\n")
  endif()
endif()
