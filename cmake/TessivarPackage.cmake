# The development package: the analytics client and the crash reporter as
# static libraries, their public headers under include/tessivar, and a CMake
# package that imports them as Tessivar::<library>, the target's name without
# its "tessivar_" (Tessivar::zerazov_client, Tessivar::crash_reporter). It is
# the "development" install component, left out of a plain install and of the
# Debian package, which hold the program alone.
#
# The libraries are those two and what they link, none with Qt: a program
# without Qt takes no Qt from them. The application's libraries (Qt, X11, the
# shortcut package, the windows) are not offered.
include(CMakePackageConfigHelpers)

set(TESSIVAR_PACKAGE_LIBRARIES
    tessivar_foundation tessivar_network
    tessivar_zerazov_core tessivar_zerazov_delivery tessivar_zerazov_integrations tessivar_zerazov_client
    tessivar_crash_platform tessivar_crash_async tessivar_crash_log_schema tessivar_crash_reporter)
set(TESSIVAR_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tessivar")

foreach(library IN LISTS TESSIVAR_PACKAGE_LIBRARIES)
  string(REGEX REPLACE "^tessivar_" "" exported "${library}")
  set_target_properties(${library} PROPERTIES EXPORT_NAME "${exported}")
  # The headers need C++20 wherever they are included, not only here.
  target_compile_features(${library} INTERFACE cxx_std_20)
  target_include_directories(${library} INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tessivar>")
  # The crash log's schema has none: its generated header is included by sources only.
  get_target_property(headers ${library} TESSIVAR_PUBLIC_HEADERS)
  if(NOT headers)
    continue()
  endif()
  foreach(header IN LISTS headers)
    cmake_path(GET header PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
    install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tessivar/${folder}"
            COMPONENT development EXCLUDE_FROM_ALL)
  endforeach()
endforeach()

install(TARGETS ${TESSIVAR_PACKAGE_LIBRARIES} EXPORT TessivarTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development EXCLUDE_FROM_ALL)
install(EXPORT TessivarTargets NAMESPACE Tessivar:: DESTINATION "${TESSIVAR_PACKAGE_DIR}"
        COMPONENT development EXCLUDE_FROM_ALL)
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TessivarConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/package/TessivarConfig.cmake"
                              INSTALL_DESTINATION "${TESSIVAR_PACKAGE_DIR}")
# A program written against 1.x builds against every later 1.x: a change that
# breaks one waits for the next major version.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/TessivarConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/package/TessivarConfig.cmake"
              "${PROJECT_BINARY_DIR}/package/TessivarConfigVersion.cmake"
        DESTINATION "${TESSIVAR_PACKAGE_DIR}" COMPONENT development EXCLUDE_FROM_ALL)
