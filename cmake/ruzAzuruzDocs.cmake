# The library's reference: `cmake --build --preset default --target docs`
# writes build/default/docs/html/index.html from the public headers'
# comments, and fails on an undocumented public member (Doxygen, which
# scripts/setup.sh installs).
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
    set(RUZ_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
    configure_file(${PROJECT_SOURCE_DIR}/docs/reference/Doxyfile.in ${RUZ_DOCS_OUTPUT}/Doxyfile
                   @ONLY)
    add_custom_target(docs COMMAND Doxygen::doxygen ${RUZ_DOCS_OUTPUT}/Doxyfile
                      WORKING_DIRECTORY ${RUZ_DOCS_OUTPUT}
                      COMMENT "The ruzAzuruz reference in ${RUZ_DOCS_OUTPUT}/html" VERBATIM)
endif()
