# Installation: the library with its SONAME, the public header, the host kit
# (liblzhkit and its header), pkg-config and CMake package files, lzhview and
# its manual page.
include(CMakePackageConfigHelpers)

set_target_properties(lzhfilter PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(brelvin PROPERTIES PUBLIC_HEADER "")
set_target_properties(lzhview PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(lzhfilter PROPERTIES PUBLIC_HEADER include/lzhfilter/host_interface.h)
target_include_directories(lzhfilter INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(lzhkit PROPERTIES PUBLIC_HEADER include/lzhfilter/lzhkit.h INSTALL_RPATH "$ORIGIN")
target_include_directories(lzhkit INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS lzhfilter EXPORT lzhfilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lzhfilter)
install(TARGETS lzhkit EXPORT lzhfilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lzhfilter)
install(TARGETS brelvin EXPORT lzhfilterTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS lzhview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/cli/lzhview.1)
  install(FILES cli/lzhview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/lzhfilter.pc.in ${CMAKE_BINARY_DIR}/lzhfilter.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/lzhkit.pc.in ${CMAKE_BINARY_DIR}/lzhkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lzhfilter.pc ${CMAKE_BINARY_DIR}/lzhkit.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT lzhfilterTargets NAMESPACE lzhfilter:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/lzhfilter)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/lzhfilterConfig.cmake.in
  ${CMAKE_BINARY_DIR}/lzhfilterConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/lzhfilter)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/lzhfilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/lzhfilterConfig.cmake ${CMAKE_BINARY_DIR}/lzhfilterConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/lzhfilter)
