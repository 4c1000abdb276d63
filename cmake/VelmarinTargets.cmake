# Shared settings for the project's own targets. Third-party headers come in as SYSTEM
# includes, so -Werror judges only our code.

function(velmarin_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
    -Wimplicit-fallthrough -Werror)
endfunction()

# A library made of every source file in the calling folder (and the listed subfolders).
function(velmarin_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${more})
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
# cannot pass a list through to its properties, so it is one).
function(velmarin_tests)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "DEPENDS" ${ARGN})
  set(properties ENVIRONMENT "VELMARIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_ENVIRONMENT)
    string(REPLACE "=" "=set:" modification "${ARG_ENVIRONMENT}")
    list(APPEND properties ENVIRONMENT_MODIFICATION "${modification}")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(file IN LISTS tests)
    get_filename_component(name ${file} NAME_WE)
    add_executable(${name} ${file})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    velmarin_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES PROPERTIES ${properties})
  endforeach()
endfunction()
