# The page in three browser engines (tests/web/harness/engines.py): headless Chromium over the
# DevTools protocol; Firefox ESR and WebKitGTK's MiniBrowser in real windows, each on an Xvfb +
# openbox desktop of its test's own, keys through X by their place. Each script serves its own
# copy of the built site on a free port of 127.0.0.1 to a browser of its own with its own profile,
# so the tests may run side by side. They run on the build machine, with Debian's Python
# (python3-websocket and python3-pil are installed for it, not for another python3 on PATH).
#
# Each scenario x engine is a test of its own, web_<script>_<engine>, labelled e2e, web and the
# engine's name. Where each scenario runs:
#   all three: what an engine could get wrong -- its focus, keys by place on two layouts, pixels,
#     animation frames, visibility, Web Locks, reloads, fetching spoiled media, the browser's own
#     key actions;
#   chromium only: what the page decides the same way in any engine, through stand-ins that
#     replace the engine's own API (joypads, wake lock) or a script that removes WebAssembly and
#     files removed from the server (start failures); and the fit of the picture to the page's
#     size, which the page's own script computes from innerWidth and innerHeight and sets as the
#     canvas's CSS box: the test sets the view to any size through Chromium's device metrics
#     (1920 x 1080 and 1000 x 300 among them, which a browser window on the test's 1920 x 1080
#     desktop cannot take); the other engines' tests read exact pixels at scale 1 in their
#     1600 x 900 views. The page offline and installable (the DevTools protocol reports the
#     manifest and whether the page can be installed);
#   chromium and firefox: the touch screen, on a phone's and a tablet's sizes through Chromium's
#     touch emulation, and one two-finger match in Firefox's window through WebDriver's touch
#     pointers (one engine with real touch pointers is enough for the page's own code).
set(WEB_TEST_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_TEST_PYTHON /usr/bin/python3)
set(WEB_TEST_ALL_ENGINES chromium firefox webkit)
set(WEB_TEST_ENGINES_test_start_failures chromium)
set(WEB_TEST_ENGINES_test_joypads chromium)
set(WEB_TEST_ENGINES_test_wake_lock chromium)
set(WEB_TEST_ENGINES_test_fit chromium)
set(WEB_TEST_ENGINES_test_offline chromium)
set(WEB_TEST_ENGINES_test_touch chromium firefox)
file(GLOB WEB_TEST_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(script ${WEB_TEST_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  set(engines ${WEB_TEST_ENGINES_${name}})
  if(NOT engines)
    set(engines ${WEB_TEST_ALL_ENGINES})
  endif()
  foreach(engine ${engines})
    set(test web_${name}_${engine})
    add_test(NAME ${test} COMMAND ${WEB_TEST_PYTHON} ${script} ${WEB_TEST_SITE} ${CMAKE_SOURCE_DIR} ${engine})
    # Mostly real time: pages load, keys are held, frames pass at the browser's 60 Hz.
    set_tests_properties(${test} PROPERTIES LABELS "e2e;web;${engine}" TIMEOUT 300 SKIP_RETURN_CODE 77)
  endforeach()
endforeach()
# A whole match (6001 frames, about 100 s at 60 Hz; more on a loaded machine, and 200 to 320 s in
# WebKitGTK, which composites in software here, 755 s on a machine loaded by builds) and a few
# seconds inactive and hidden. The test gives the match 1000 s.
# The longest tests start first (ctest -j starts the highest COST first), WebKitGTK's before
# the others, so that the stage is not left waiting on one of them at its end.
foreach(engine ${WEB_TEST_ALL_ENGINES})
  set_tests_properties(web_test_full_match_${engine} PROPERTIES TIMEOUT 1200 COST 1000)
endforeach()
set_tests_properties(web_test_full_match_webkit PROPERTIES COST 2000)
# Five pages with spoiled images each (two minutes and more in the windowed engines).
foreach(engine ${WEB_TEST_ALL_ENGINES})
  set_tests_properties(web_test_media_${engine} PROPERTIES COST 150)
endforeach()

# Each test's share of the processor (tests/schedule/processor_share.cmake), the browser's processes
# counted. WebKitGTK draws the page again for every screenshot, which makes the tests that take
# many of them the heaviest of all (0.6 to 0.8 of a core; less since a poll waits as long as its
# screenshot took); a whole match in it costs less. A larger share would keep a test waiting
# while smaller ones take the freed room, and so leave it for the end of the run (at 60 these
# three ran one after the other in its last four minutes): they also start before the others.
blastboard_processor_share(45 web_test_media_webkit web_test_escape_webkit
  web_test_second_tab_webkit)
set_tests_properties(web_test_media_webkit web_test_escape_webkit web_test_second_tab_webkit
  PROPERTIES COST 500)
blastboard_processor_share(40 web_test_full_match_webkit)
blastboard_processor_share(20 web_test_full_match_firefox web_test_media_firefox)
get_property(web_tests DIRECTORY PROPERTY TESTS)
list(FILTER web_tests INCLUDE REGEX "_chromium$")
blastboard_processor_share(40 ${web_tests})  # its renderer and GPU processes too
blastboard_default_processor_share(30)
