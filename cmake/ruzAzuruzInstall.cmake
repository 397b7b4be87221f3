# What `cmake --install` puts into the prefix, in two components:
#   library  the library (static, or shared with BUILD_SHARED_LIBS), the public
#            headers in include/ruzAzuruz/, a CMake package and a pkg-config file
#   ruzxml   the command-line tool
# The demo program is this project's own and is not installed. Other projects
# use the library with
#   find_package(ruzAzuruz CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ruzAzuruz::ruzAzuruz)
# or with `pkg-config --cflags --libs ruzAzuruz`. The headers need C++20.
include(CMakePackageConfigHelpers)

set(RUZ_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruzAzuruz)

install(TARGETS ruzAzuruz EXPORT ruzAzuruzTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT library
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
if(TARGET ruzxml)
    install(TARGETS ruzxml RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ruzxml)
endif()

# The public headers, and only they: the XML library's and the values, errors
# and streams of the run time that its interface uses.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/ruzAzuruz
                  ${PROJECT_SOURCE_DIR}/xml/include/ruzAzuruz
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library
        FILES_MATCHING PATTERN "*.h")

install(EXPORT ruzAzuruzTargets NAMESPACE ruzAzuruz:: DESTINATION ${RUZ_PACKAGE_DIR}
        COMPONENT library)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ruzAzuruzConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ruzAzuruzConfig.cmake
                              INSTALL_DESTINATION ${RUZ_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ruzAzuruzConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ruzAzuruzConfig.cmake
              ${PROJECT_BINARY_DIR}/ruzAzuruzConfigVersion.cmake
        DESTINATION ${RUZ_PACKAGE_DIR} COMPONENT library)

# pkg-config: paths relative to the .pc file, so that the prefix may move
# (cmake --install --prefix). A shared library's clients need RUZ_SHARED (the
# Windows import marks); a static one's also link what the library uses.
set(RUZ_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
function(ruz_pc_path variable dir)
    if(IS_ABSOLUTE "${dir}")
        set(${variable} "${dir}" PARENT_SCOPE)
    else()
        file(RELATIVE_PATH up /prefix/${RUZ_PC_DIR} /prefix)
        set(${variable} "\${pcfiledir}/${up}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
ruz_pc_path(RUZ_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
ruz_pc_path(RUZ_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
if(BUILD_SHARED_LIBS)
    set(RUZ_PC_CFLAGS " -DRUZ_SHARED")
    set(RUZ_PC_LIBS "")
    set(RUZ_PC_LIBS_PRIVATE "-pthread")
else()
    set(RUZ_PC_CFLAGS "")
    set(RUZ_PC_LIBS " -pthread")
    set(RUZ_PC_LIBS_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ruzAzuruz.pc.in ${PROJECT_BINARY_DIR}/ruzAzuruz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ruzAzuruz.pc DESTINATION ${RUZ_PC_DIR} COMPONENT library)
