# The page in headless Chromium, driven through the DevTools protocol (tests/web/harness). Each
# script serves its own copy of the built site on a free port of 127.0.0.1 to a browser of its
# own with its own profile, so the scripts may run side by side. They run on the build machine,
# with Debian's Python (python3-websocket is installed for it, not for another python3 on PATH).
set(WEB_TEST_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_TEST_PYTHON /usr/bin/python3)
file(GLOB WEB_TEST_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(script ${WEB_TEST_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME web_${name} COMMAND ${WEB_TEST_PYTHON} ${script} ${WEB_TEST_SITE} ${CMAKE_SOURCE_DIR})
  # Mostly real time: pages load, keys are held, frames pass at the browser's 60 Hz.
  set_tests_properties(web_${name} PROPERTIES LABELS "e2e;web" TIMEOUT 300)
endforeach()
# A whole match (6001 frames, about 100 s at 60 Hz, more on a loaded machine) and a few seconds
# hidden.
set_tests_properties(web_test_full_match PROPERTIES TIMEOUT 600)
