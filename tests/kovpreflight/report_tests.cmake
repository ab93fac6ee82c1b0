# The preflight's JUnit file and HTML page from a small document.
file(GLOB KOVPREFLIGHT_REPORT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/report_*_test.cpp)
add_executable(test_kovpreflight_report ${KOVPREFLIGHT_REPORT_TESTS})
target_link_libraries(test_kovpreflight_report PRIVATE kovpreflight_report GTest::gtest_main)
# g++ 12 warns falsely about std::function inside <regex> at -O1 with the
# sanitizers; the page test reads the verdict element with a regular expression.
target_compile_options(test_kovpreflight_report PRIVATE -Wno-maybe-uninitialized)
gtest_discover_tests(test_kovpreflight_report DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
