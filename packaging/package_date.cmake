# package_date.cmake -- read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): it
# puts the source date (cmake/source_date.cmake) into SOURCE_DATE_EPOCH for the rest of the run.
# CPack's DEB generator then stamps the members of the .deb, and every file and folder in them,
# with that time instead of the build's; the setup program's files take it in set_file_times.cmake.
include("${CPACK_BLASTBOARD_SOURCE_DIR}/cmake/source_date.cmake")
SourceDate(BlastboardSourceDate "${CPACK_BLASTBOARD_SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${BlastboardSourceDate}")
