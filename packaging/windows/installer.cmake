# installer.cmake -- the Windows setup program: <build folder>/blastboard-<version>-win64-setup.exe
# (target windows_setup, part of the default build), made by CPack's NSIS generator with
# Debian's nsis from NSIS.template.in beside this file.
#
# Included by the top CMakeLists.txt in the Windows build, after windows.cmake: the setup
# installs what the zip holds (BLASTBOARD_ZIP), unpacked, so the two cannot differ.
find_program(BLASTBOARD_MAKENSIS makensis)
if(NOT BLASTBOARD_MAKENSIS)
  message(FATAL_ERROR "makensis is missing (Debian package nsis): it makes the Windows setup program")
endif()
if(NOT BLASTBOARD_ZIP)
  message(FATAL_ERROR "installer.cmake needs the zip's target first (packaging/windows/windows.cmake)")
endif()

set(BLASTBOARD_SETUP_NAME blastboard-${PROJECT_VERSION}-win64-setup)
set(BLASTBOARD_SETUP ${CMAKE_BINARY_DIR}/${BLASTBOARD_SETUP_NAME}.exe)
# The zip's folder blastboard-<version>\, unpacked: the tree the setup installs.
set(BLASTBOARD_SETUP_FILES ${CMAKE_BINARY_DIR}/windows-setup)
set(BLASTBOARD_SETUP_TREE ${BLASTBOARD_SETUP_FILES}/blastboard-${PROJECT_VERSION})

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME blastboard)
set(CPACK_PACKAGE_VENDOR "the blastboard developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Race a friend to paint the board in your colour with bombs")
set(CPACK_PACKAGE_FILE_NAME ${BLASTBOARD_SETUP_NAME})
# C:\Program Files\blastboard, and the installed-apps key ...\Uninstall\blastboard.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY blastboard)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY blastboard)
# The window title of the setup, the Start menu shortcut and the installed-apps entry.
set(CPACK_NSIS_PACKAGE_NAME Blastboard)
set(CPACK_NSIS_DISPLAY_NAME Blastboard)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/media/icons/blastboard.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/media/icons/blastboard.ico)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# The files come as a ready tree, not from install rules: CPack copies it and runs no install
# step (nor a build of its own inside this build).
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES ${BLASTBOARD_SETUP_TREE} .)
# CPack takes NSIS.template.in from here instead of its own, which would also write a vendor
# key, a PATH page, a desktop-icon option and an Uninstall shortcut.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# The same files make the same setup: every file it installs carries the source date.
set(CPACK_BLASTBOARD_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/package_date.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/set_file_times.cmake)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSetupConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSetupSourceConfig.cmake)
include(CPack)

add_custom_command(OUTPUT ${BLASTBOARD_SETUP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BLASTBOARD_SETUP} ${BLASTBOARD_SETUP_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BLASTBOARD_SETUP_FILES}
  COMMAND ${CMAKE_COMMAND} -E chdir ${BLASTBOARD_SETUP_FILES} ${CMAKE_COMMAND} -E tar xf ${BLASTBOARD_ZIP}
  COMMAND ${CMAKE_CPACK_COMMAND} -G NSIS --config ${CPACK_OUTPUT_CONFIG_FILE} -B ${CMAKE_BINARY_DIR}
  DEPENDS ${BLASTBOARD_ZIP} ${CPACK_OUTPUT_CONFIG_FILE} ${CMAKE_CURRENT_LIST_DIR}/NSIS.template.in
    ${CPACK_NSIS_MUI_ICON} ${CPACK_PROJECT_CONFIG_FILE} ${CPACK_PRE_BUILD_SCRIPTS}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Writing ${BLASTBOARD_SETUP}"
  VERBATIM)
add_custom_target(windows_setup ALL DEPENDS ${BLASTBOARD_SETUP})
# For tools/package-windows and the setup's test.
file(WRITE ${CMAKE_BINARY_DIR}/windows-setup-path.txt "${BLASTBOARD_SETUP}\n")
