# Shared settings for the project's own targets. Third-party headers come in as SYSTEM
# includes, so -Werror judges only our code.

# Off by default: a newer compiler's new warning must not break a user's build. The project's
# test command turns it on.
option(VELMARIN_WERROR "Treat warnings in the project's own code as errors" OFF)

function(velmarin_warnings target)
  # For C++ only: resource scripts go through the resource compiler, which takes none of them.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
    -Wimplicit-fallthrough $<$<BOOL:${VELMARIN_WERROR}>:-Werror>>)
endfunction()

# A library made of every source file in the calling folder (and the listed subfolders),
# less the files named by EXCLUDE (adapters of another platform).
function(velmarin_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    velmarin_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One test executable per *Test.cpp file in the calling folder, each registered with CTest.
# ENVIRONMENT NAME=value adds one variable to the tests' environment (gtest_discover_tests
# cannot pass a list through to its properties, so it is one). EXCLUDE names files that this
# build leaves out (tests of another platform's adapters). PROPERTIES adds CTest properties
# (a fixture the tests need, say).
function(velmarin_tests)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "DEPENDS;EXCLUDE;PROPERTIES" ${ARGN})
  set(properties ENVIRONMENT "VELMARIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
                 ${ARG_PROPERTIES})
  if(ARG_ENVIRONMENT)
    string(REPLACE "=" "=set:" modification "${ARG_ENVIRONMENT}")
    list(APPEND properties ENVIRONMENT_MODIFICATION "${modification}")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  foreach(file IN LISTS tests)
    get_filename_component(name ${file} NAME_WE)
    add_executable(${name} ${file})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    velmarin_warnings(${name})
    if(CMAKE_CROSSCOMPILING)
      # Under the emulator each start costs most of a second, so a test program is one CTest
      # test, and the build never runs the emulator.
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES ${properties})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                           PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()
