include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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
target_include_directories(korvel INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_options(korvel PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/korvel.map
    -Wl,-z,nodelete -Wl,-z,defs)
set_property(TARGET korvel APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/korvel.map)

# Installing: the library with its soname link and development link, the
# public headers (the generated korvel.h among them), korvel.pc for
# pkg-config and a CMake package exporting Korvel::korvel. Libraries the
# module links from outside the system folders keep their run path.
set_target_properties(korvel PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE EXPORT_NAME korvel)
install(TARGETS korvel EXPORT KorvelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/korvel ${PROJECT_BINARY_DIR}/include/korvel
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT KorvelTargets NAMESPACE Korvel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KorvelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KorvelConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KorvelConfig.cmake ${PROJECT_BINARY_DIR}/KorvelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Korvel)
# The Python bridge and its example: PREFIX/share/korvel/python/korvel.py
# finds the library and korvel.h of its own prefix.
install(FILES ${PROJECT_SOURCE_DIR}/examples/python/korvel.py ${PROJECT_SOURCE_DIR}/examples/python/world_map.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel/python)
# The .pc file finds its prefix from its own place, so that an install with
# --prefix (or a copied tree) stays right.
file(RELATIVE_PATH KORVEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/korvel.pc.in ${PROJECT_BINARY_DIR}/korvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/korvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
