# set_file_times.cmake -- run by cpack after it has copied the files of the setup program into its
# staging folder, before makensis (CPACK_PRE_BUILD_SCRIPTS): NSIS stores each file's time and the
# setup gives it to the installed file, so every file gets the source date that
# package_date.cmake put into SOURCE_DATE_EPOCH, never the time of the copy.
set(Date "$ENV{SOURCE_DATE_EPOCH}")
if(NOT Date MATCHES "^[0-9]+$")
  message(FATAL_ERROR "set_file_times.cmake: SOURCE_DATE_EPOCH is '${Date}', not a number")
endif()
file(GLOB_RECURSE Paths LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
if(NOT Paths)
  message(FATAL_ERROR "set_file_times.cmake: no files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
# CMake cannot set a given time itself; the build machine is Debian, with coreutils' touch.
execute_process(COMMAND touch -h -d "@${Date}" -- ${Paths} RESULT_VARIABLE Status)
if(NOT Status EQUAL 0)
  message(FATAL_ERROR "set_file_times.cmake: touch failed on ${CPACK_TEMPORARY_DIRECTORY}")
endif()
