# The tests of a folder of windows: the sources given after the library (listed, so that a misspelt
# file fails the build), the fixture database and the Qt test main; run offscreen.
include(GoogleTest)

function(add_window_tests name library)
  if(NOT TARGET ${library})
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE solicitacao_test_support ${library} solicitacao_test_main Qt6::Test GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
