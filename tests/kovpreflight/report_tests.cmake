# The preflight's JUnit file and HTML page from a small document.
file(GLOB KOVPREFLIGHT_REPORT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/report_*_test.cpp)
add_executable(test_kovpreflight_report ${KOVPREFLIGHT_REPORT_TESTS})
target_link_libraries(test_kovpreflight_report PRIVATE kovpreflight_report GTest::gtest_main)
# g++ 12 warns falsely about std::function inside <regex> at -O1 with the
# sanitizers; the page test reads the verdict element with a regular expression.
target_compile_options(test_kovpreflight_report PRIVATE -Wno-maybe-uninitialized)
gtest_discover_tests(test_kovpreflight_report DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

# kovpreflight's --junit and --html files from real preflights, and the page
# in headless Chromium (skipped, exit status 77, only on a machine without
# chromium and outside CI; see browser_report_test.py).
if(TARGET kovpreflight)
  find_program(KOVROM_REPORT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(KOVROM_REPORT_PYTHON python3)
  foreach(case junit browser paths)
    add_test(NAME kovpreflight_report.${case}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/report_cli_test.sh $<TARGET_FILE:kovpreflight>
                     ${KOVROM_REPORT_PYTHON} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/demo
                     ${case})
    set_tests_properties(kovpreflight_report.${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
