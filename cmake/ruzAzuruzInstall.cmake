# What `cmake --install` puts into the prefix: the two programs, the library
# with the run-time library it needs, the public headers, and a package
# config so that other projects use the library with
#   find_package(ruzAzuruz CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ruzAzuruz::ruzAzuruz)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RUZ_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruzAzuruz)

# Installed headers keep their folders, so "xml/ruzAzuruz.h" includes the
# same way inside and outside this project. The public headers use C++20.
foreach(target IN ITEMS velaRuntime ruzAzuruz)
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} INTERFACE cxx_std_20)
endforeach()

install(TARGETS velapluginDemoCube ruzxml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ruzAzuruz velaRuntime EXPORT ruzAzuruzTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The library's public headers (none of xml/internal/, text/ or binary/), and the run-time headers
# they include, plus the error kinds the library raises, which a client needs
# to catch them.
set(RUZ_PUBLIC_HEADERS ruzAzuruz.h xml_interfaces.h xml_library.h xml_markup.h xml_ref.h
                       xml_types.h xml_values.h)
list(TRANSFORM RUZ_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/xml/)
install(FILES ${RUZ_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xml)
install(FILES ${PROJECT_SOURCE_DIR}/runtime/exception.h ${PROJECT_SOURCE_DIR}/runtime/stream.h
              ${PROJECT_SOURCE_DIR}/runtime/variant.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/runtime)

install(EXPORT ruzAzuruzTargets NAMESPACE ruzAzuruz:: DESTINATION ${RUZ_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ruzAzuruzConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ruzAzuruzConfig.cmake
                              INSTALL_DESTINATION ${RUZ_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ruzAzuruzConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ruzAzuruzConfig.cmake
              ${PROJECT_BINARY_DIR}/ruzAzuruzConfigVersion.cmake
        DESTINATION ${RUZ_PACKAGE_DIR})
