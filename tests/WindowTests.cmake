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

# The same tests of a binary built on the dataset fixture (dbtest::DatabaseTest) once more on
# PostgreSQL: each test gets a database of the run's cluster holding the fixture's rows. Named
# "pg." followed by the test's name; they need the cluster fixture (pg.cluster.start/stop).
function(add_postgres_tests name)
  if(NOT TARGET ${name})
    return()
  endif()
  # One variable per property: the discovered tests' properties take no lists. The test main runs
  # offscreen unless told otherwise.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "pg."
                       PROPERTIES ${SOLICITACAO_PG_TEST_PROPERTIES}
                       ENVIRONMENT_MODIFICATION "SOLICITACAO_TEST_ENGINE=set:postgresql" TIMEOUT 300)
endfunction()
