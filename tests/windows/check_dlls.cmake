# check_dlls.cmake -- fails unless every DLL that a Windows program imports is one that Windows
# itself has, so that the program runs from its folder with nothing installed.
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=blastboard.exe -P check_dlls.cmake

cmake_minimum_required(VERSION 3.18)

# Windows' own DLLs that the game and its static libraries may import (upper case).
set(ALLOWED_DLLS
  ADVAPI32.DLL CFGMGR32.DLL DWMAPI.DLL GDI32.DLL IMM32.DLL KERNEL32.DLL MSVCRT.DLL OLE32.DLL OLEAUT32.DLL
  SETUPAPI.DLL SHELL32.DLL USER32.DLL VERSION.DLL WINMM.DLL)

if(NOT OBJDUMP OR NOT PROGRAM)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=... -DPROGRAM=... -P check_dlls.cmake")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE HEADERS RESULT_VARIABLE STATUS)
if(NOT STATUS EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${STATUS}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" LINES "${HEADERS}")
set(IMPORTED)
set(IMPORTED_UPPER)
set(UNEXPECTED)
foreach(LINE IN LISTS LINES)
  string(REGEX REPLACE "^DLL Name: *" "" NAME "${LINE}")
  string(STRIP "${NAME}" NAME)
  string(TOUPPER "${NAME}" UPPER)
  list(APPEND IMPORTED ${NAME})
  list(APPEND IMPORTED_UPPER ${UPPER})
  if(NOT UPPER IN_LIST ALLOWED_DLLS)
    list(APPEND UNEXPECTED ${NAME})
  endif()
endforeach()

# A program that imports nothing at all was not read right (every one needs KERNEL32).
if(NOT "KERNEL32.DLL" IN_LIST IMPORTED_UPPER)
  message(FATAL_ERROR "no KERNEL32.dll among the imports of ${PROGRAM}: [${IMPORTED}]")
endif()
if(UNEXPECTED)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows does not have: [${UNEXPECTED}]")
endif()
list(JOIN IMPORTED " " IMPORTED)
message(STATUS "${PROGRAM} imports: ${IMPORTED}")
