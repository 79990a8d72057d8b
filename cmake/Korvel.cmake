# Helpers shared by every folder.

# Where the tests find the real data sets scripts/fetch-test-data unpacks.
# Kept in the cache, so that a later reconfigure from a shell without the
# variable does not quietly turn the real-data tests into skips.
if(NOT "$ENV{KORVEL_TEST_DATA}" STREQUAL "")
  set(KORVEL_TEST_DATA "$ENV{KORVEL_TEST_DATA}" CACHE PATH "Folder of the real test data" FORCE)
elseif(NOT KORVEL_TEST_DATA)
  if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(default_data "$ENV{XDG_CACHE_HOME}/korvel-test-data")
  else()
    set(default_data "$ENV{HOME}/.cache/korvel-test-data")
  endif()
  set(KORVEL_TEST_DATA "${default_data}" CACHE PATH "Folder of the real test data")
endif()

# korvel_library(NAME SOURCES... [DEPS targets...])
# A static library of the module. Every module library joins libkorvel.so
# whole, so objects that register themselves are kept.
set_property(GLOBAL PROPERTY KORVEL_MODULE_LIBRARIES "")
function(korvel_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC
      ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include ${PROJECT_BINARY_DIR})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVEL_MODULE_LIBRARIES ${name})
endfunction()

# korvel_test(NAME SOURCES... [DEPS targets...])
# One GoogleTest program; each test case is registered with CTest.
function(korvel_test name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
      KORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KORVEL_TEST_DATA=${KORVEL_TEST_DATA}")
endfunction()

# korvel_folder_library(NAME [DEPS targets...])
# A library of every .cpp below the calling folder.
function(korvel_folder_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    korvel_library(${name} SOURCES ${srcs} DEPS ${K_DEPS})
  else()
    # Nothing built here yet: an interface library keeps dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
        ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include ${PROJECT_BINARY_DIR})
    if(K_DEPS)
      target_link_libraries(${name} INTERFACE ${K_DEPS})
    endif()
  endif()
endfunction()

# korvel_test_folders(PREFIX [DEPS targets...])
# One test program per sub-folder of the calling folder (and one for the .cpp
# files directly in it), named PREFIX_<sub-folder>.
function(korvel_test_folders prefix)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB top CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(top)
    korvel_test(${prefix} SOURCES ${top} DEPS ${K_DEPS})
  endif()
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${child}/*.cpp)
      if(srcs)
        get_filename_component(leaf ${child} NAME)
        korvel_test(${prefix}_${leaf} SOURCES ${srcs} DEPS ${K_DEPS})
      endif()
    endif()
  endforeach()
endfunction()
