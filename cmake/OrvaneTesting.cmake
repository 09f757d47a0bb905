# GoogleTest for every configuration, and orvane_add_test().
enable_testing()

if(WIN32)
  # No GoogleTest is packaged for mingw: build Debian's sources with the cross
  # compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(ORVANE_GTEST_MAIN GTest::gtest_main)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/cmake/run-under-wine.sh;${ORVANE_WINE};${CMAKE_BINARY_DIR}/wineprefix)
  get_filename_component(wine_name ${ORVANE_WINE} NAME)
  set(ORVANE_TEST_SUFFIX " (${wine_name})")
else()
  find_package(GTest REQUIRED)
  set(ORVANE_TEST_SUFFIX "")
endif()

# orvane_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                 [RESOURCE_LOCK <names...>])
# One executable, registered as one test: under Wine a test executable costs a
# process start, so the cases of a file run together.
function(orvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  add_test(NAME "${name}${ORVANE_TEST_SUFFIX}" COMMAND ${name} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(T_LABELS)
    set_tests_properties("${name}${ORVANE_TEST_SUFFIX}" PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties("${name}${ORVANE_TEST_SUFFIX}" PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
