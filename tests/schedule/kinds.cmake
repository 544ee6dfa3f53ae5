# What kind each test is, and so when tools/test runs it. A test whose verdict rests on wall-clock
# time (a whole match or a count of flips at any rate, a held key's cadence, a start within a
# time, processor time over a minute) must never share the processor with a heavy one (a browser,
# Wine, a compiler), whatever the shares say: a game that flips every 6.9 ms needs the headroom
# at every moment, not on average. So tools/test runs the tests in two passes, picked by label:
#   beside_builds  first, beside the package and sanitizer builds: the heavy tests that count no
#                  time;
#   after_builds   then, once every build has ended: the tests that count time, and the light
#                  ones (rules, layer, the real-window tests that count no time), which take what
#                  the others leave of the processor. Of the tests that count time, the light
#                  ones take one slot of the resource "quiet" each, and the heavy ones (a whole
#                  match under Wine) all of its slots: such a test runs beside no other test
#                  that counts time, only beside light ones. A game at a high rate holds the
#                  lock "cpu" besides, so that no two run at once.
# Heavy are every test of the Windows build (Wine) and of the browser build (a browser), and the
# tests labelled package or heavy (they compile); tools/test checks after each run, from ctest's
# own record of starts and ends, that no test that counts time overlapped a heavy one.

# The slots of "quiet" (tools/test's resource file gives as many).
set(BLASTBOARD_QUIET_SLOTS 100)

# blastboard_counts_time([HIGH_RATE] TEST...): TEST's verdict rests on wall-clock time; HIGH_RATE:
# it runs a game at a high rate (144 Hz) or reads a cadence, and so never runs beside another such.
function(blastboard_counts_time)
  set(tests ${ARGN})
  list(GET tests 0 first)
  if(first STREQUAL "HIGH_RATE")
    list(REMOVE_AT tests 0)
    set_property(TEST ${tests} APPEND PROPERTY RESOURCE_LOCK cpu)
  endif()
  set_property(TEST ${tests} APPEND PROPERTY LABELS counts_time)
endfunction()

# blastboard_heavy(TEST...): TEST compiles, or runs a browser or Wine, outside the builds and
# folders that make every test heavy (blastboard_apply_kinds).
function(blastboard_heavy)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS heavy)
endfunction()

# blastboard_apply_kinds(): the pass of every test of this folder, from its kind, and its slots of
# "quiet". Called last in each folder that registers tests, after the processor shares. In the
# Windows and browser builds every test is heavy.
function(blastboard_apply_kinds)
  get_property(all DIRECTORY PROPERTY TESTS)
  foreach(test ${all})
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set(labels "")
    endif()
    set(heavy OFF)
    if(WIN32 OR EMSCRIPTEN OR "package" IN_LIST labels OR "heavy" IN_LIST labels)
      set(heavy ON)
    endif()
    if(heavy AND NOT "heavy" IN_LIST labels)
      set_property(TEST ${test} APPEND PROPERTY LABELS heavy)
    endif()
    if("counts_time" IN_LIST labels)
      set(slots 1)
      if(heavy)
        set(slots ${BLASTBOARD_QUIET_SLOTS})
      endif()
      get_test_property(${test} RESOURCE_GROUPS groups)
      if(groups)
        set(groups "${groups},quiet:${slots}")
      else()
        set(groups "quiet:${slots}")
      endif()
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "${groups}")
      set_property(TEST ${test} APPEND PROPERTY LABELS after_builds)
    elseif(heavy)
      set_property(TEST ${test} APPEND PROPERTY LABELS beside_builds)
    else()
      set_property(TEST ${test} APPEND PROPERTY LABELS after_builds)
    endif()
  endforeach()
endfunction()
