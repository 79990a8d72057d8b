# libkorvel.so.1: every module library, whole, behind a version script that
# exports the four entry points and the automation functions a host needs.
get_property(korvel_libs GLOBAL PROPERTY KORVEL_MODULE_LIBRARIES)
add_library(korvel SHARED cmake/empty.cpp)
set_target_properties(korvel PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
set(whole)
foreach(lib ${korvel_libs})
  list(APPEND whole $<TARGET_FILE:${lib}>)
endforeach()
add_dependencies(korvel ${korvel_libs})
# The archives once whole, then as ordinary libraries so that their own
# dependencies (GEOS, PROJ, ...) follow them onto the link line.
target_link_libraries(korvel PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${korvel_libs})
target_include_directories(korvel INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
target_link_options(korvel PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/korvel.map
    -Wl,-z,nodelete -Wl,-z,defs)
set_property(TARGET korvel APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/korvel.map)
