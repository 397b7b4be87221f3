# Installs this build into a fresh prefix and builds the example consumer
# against that copy alone, as another project would: only what the package
# installs can be found. Then runs the consumer and the installed ruzxml.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       -DBUILD_TYPE=... [-DSANITIZE_FLAGS=...] -P install_and_consume.cmake
foreach(var IN ITEMS BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER BUILD_TYPE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

function(run_step name)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${name} failed (${code}):\n${out}\n${err}")
    endif()
endfunction()

function(expect_run expected_code expected_out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code STREQUAL "${expected_code}" OR NOT out STREQUAL "${expected_out}")
        message(FATAL_ERROR "${ARGN}: exit ${code}, output '${out}', errors '${err}'; "
                            "expected exit ${expected_code}, output '${expected_out}'")
    endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Normally already built; an install of stale or missing files would prove
# nothing.
run_step("build" ${CMAKE_COMMAND} --build ${BUILD_DIR} --target velapluginDemoCube ruzxml
         ruzAzuruz velaRuntime)
run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file IN ITEMS bin/ruzxml bin/velapluginDemoCube include/xml/ruzAzuruz.h
                      include/runtime/exception.h)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(GLOB_RECURSE config ${prefix}/*/ruzAzuruzConfig.cmake)
file(GLOB_RECURSE version ${prefix}/*/ruzAzuruzConfigVersion.cmake)
if(NOT config OR NOT version)
    message(FATAL_ERROR "no package config in ${prefix}")
endif()
if(EXISTS ${prefix}/include/xml/internal)
    message(FATAL_ERROR "internal headers were installed")
endif()

run_step("configure consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer
         -B ${WORK_DIR}/consumer -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
         -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
         "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
run_step("build consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

file(WRITE ${WORK_DIR}/doc.xml "<?xml version=\"1.0\"?>\n<!-- c -->\n<config><a/></config>\n")
expect_run(0 "config\n" ${WORK_DIR}/consumer/rootname ${WORK_DIR}/doc.xml)
expect_run(1 "" ${WORK_DIR}/consumer/rootname ${WORK_DIR}/missing.xml)
expect_run(0 "" ${prefix}/bin/ruzxml check ${WORK_DIR}/doc.xml)

file(REMOVE_RECURSE ${WORK_DIR})
