# Each test's share of the processor, in hundredths of a core: about what it used, averaged over
# its run, measured alone on a two-core machine (the browsers' and Wine's own processes counted).
# tools/test hands ctest a budget of such shares (a resource file), so that it never starts more
# tests side by side than the processor takes: games paced against wall time keep their frames
# and their tests their timing. Run without that file, ctest ignores the shares.

# blastboard_processor_share(SHARE TEST...): SHARE for each TEST.
function(blastboard_processor_share share)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS "cpu:${share}")
endfunction()

# blastboard_default_processor_share(SHARE): SHARE for every test of this folder given none.
function(blastboard_default_processor_share share)
  get_property(all DIRECTORY PROPERTY TESTS)
  foreach(test ${all})
    get_test_property(${test} RESOURCE_GROUPS groups)
    if(NOT groups)
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "cpu:${share}")
    endif()
  endforeach()
endfunction()
