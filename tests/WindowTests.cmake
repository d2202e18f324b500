# The tests of a folder of windows: every .cpp of the folder, the fixture database, and the widget
# tests' main (an application object, offscreen) unless the folder brings its own; run offscreen.
include(GoogleTest)

function(add_window_tests name library)
  if(NOT TARGET ${library})
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/platform/ui/main.cpp)
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/server/fixture.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/server
                             ${PROJECT_SOURCE_DIR}/tests/platform/ui ${PROJECT_SOURCE_DIR}/tests/platform/db)
  target_link_libraries(${name} PRIVATE ${library} Qt6::Test GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
