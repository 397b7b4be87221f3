# The library used by another project, every way such a project gets it:
#   1. this build (static) installed into a fresh prefix, whole and by
#      component, and examples/consumer built against that copy alone, with
#      CMake and with pkg-config;
#   2. (FULL) a shared build of the same sources installed likewise, its
#      SONAME and exported symbols checked, the consumer built both ways;
#   3. (FULL) the consumer building the library from its source tree, with
#      add_subdirectory and with FetchContent from an archive of the sources.
# Every consumer built is run on a document and on a missing file.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       -DBUILD_TYPE=... [-DSANITIZE_FLAGS=...] [-DFULL=ON] -P install_and_consume.cmake
cmake_minimum_required(VERSION 3.25)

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

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(document ${WORK_DIR}/doc.xml)
file(WRITE ${document} "<?xml version=\"1.0\"?>\n<!-- c -->\n<config><a/></config>\n")

# The consumer's programs, wherever they were built, run as a user runs them:
# rootname, and walk, which saves the document with the root's walks counted.
function(expect_consumer_runs dir)
    expect_run(0 "config\n" ${dir}/rootname ${document})
    expect_run(1 "" ${dir}/rootname ${WORK_DIR}/missing.xml)
    expect_run(0 "config\n  a\n2 elements, walk 1\n" ${dir}/walk ${document} ${dir}/walked.xml)
    expect_run(0 "config walks=\"1\"\n  a\n2 elements, walk 2\n" ${dir}/walk ${dir}/walked.xml
               ${dir}/walked-again.xml)
endfunction()

# examples/consumer configured with the given arguments and built.
function(build_consumer name)
    set(dir ${WORK_DIR}/consumer-${name})
    run_step("configure consumer (${name})" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer
             -B ${dir} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
             -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}"
             "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}" ${ARGN})
    run_step("build consumer (${name})" ${CMAKE_COMMAND} --build ${dir})
    expect_consumer_runs(${dir})
endfunction()

# The consumer compiled by hand with what pkg-config says, as a Makefile
# would; the shared library is found through the run path it is given.
function(build_with_pkg_config name prefix)
    find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
    file(GLOB_RECURSE pc_file ${prefix}/*/pkgconfig/ruzAzuruz.pc)
    if(NOT pc_file)
        message(FATAL_ERROR "no ruzAzuruz.pc in ${prefix}")
    endif()
    get_filename_component(pc_dir ${pc_file} DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    foreach(what IN ITEMS cflags libs)
        execute_process(COMMAND ${PKG_CONFIG} --${what} ruzAzuruz RESULT_VARIABLE code
                        OUTPUT_VARIABLE ${what} OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT code EQUAL 0)
            message(FATAL_ERROR "pkg-config --${what} ruzAzuruz failed (${code})")
        endif()
        separate_arguments(${what} UNIX_COMMAND "${${what}}")
    endforeach()
    if(NOT "-std=c++20" IN_LIST cflags)
        message(FATAL_ERROR "pkg-config's flags do not ask for C++20: ${cflags}")
    endif()
    separate_arguments(sanitize UNIX_COMMAND "${SANITIZE_FLAGS}")
    set(dir ${WORK_DIR}/pkg-config-${name})
    file(MAKE_DIRECTORY ${dir})
    foreach(program IN ITEMS rootname:main walk:walk)
        string(REPLACE ":" ";" program "${program}")
        list(GET program 0 target)
        list(GET program 1 source)
        run_step("compile ${target} with pkg-config (${name})" ${CXX_COMPILER} ${sanitize}
                 ${cflags} ${SOURCE_DIR}/examples/consumer/${source}.cpp -o ${dir}/${target}
                 ${libs} -Wl,-rpath,${prefix}/lib)
    endforeach()
    expect_consumer_runs(${dir})
endfunction()

# Only the public headers, under one prefix, are installed.
function(expect_public_headers prefix)
    file(GLOB installed RELATIVE ${prefix}/include ${prefix}/include/*)
    if(NOT installed STREQUAL "ruzAzuruz")
        message(FATAL_ERROR "include/ holds ${installed}, not ruzAzuruz/ alone")
    endif()
    file(GLOB_RECURSE headers RELATIVE ${prefix}/include/ruzAzuruz ${prefix}/include/ruzAzuruz/*)
    list(SORT headers)
    set(expected exception.h export.h ruzAzuruz.h stream.h variant.h xml_interfaces.h
                 xml_library.h xml_markup.h xml_ref.h xml_types.h xml_values.h)
    if(NOT headers STREQUAL expected)
        message(FATAL_ERROR "installed headers: ${headers}; expected ${expected}")
    endif()
endfunction()

# ---- 1. This build, static ---------------------------------------------------
set(prefix ${WORK_DIR}/static)
# Normally already built; an install of stale or missing files would prove
# nothing.
run_step("build" ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ruzAzuruz ruzxml)
run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
expect_public_headers(${prefix})
file(GLOB_RECURSE archive ${prefix}/*/libruzAzuruz.a)
file(GLOB_RECURSE config ${prefix}/*/cmake/ruzAzuruz/ruzAzuruzConfig.cmake)
if(NOT archive OR NOT config OR NOT EXISTS ${prefix}/bin/ruzxml)
    message(FATAL_ERROR "missing from ${prefix}: library '${archive}', package '${config}' "
                        "or bin/ruzxml")
endif()
if(EXISTS ${prefix}/bin/velapluginDemoCube)
    message(FATAL_ERROR "the demo program was installed")
endif()
expect_run(0 "" ${prefix}/bin/ruzxml check ${document})

# The components: the library without the tool, the tool alone.
run_step("install library" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/library
         --component library)
run_step("install ruzxml" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/tool
         --component ruzxml)
expect_public_headers(${WORK_DIR}/library)
file(GLOB_RECURSE tool_files RELATIVE ${WORK_DIR}/tool ${WORK_DIR}/tool/*)
if(EXISTS ${WORK_DIR}/library/bin OR NOT tool_files STREQUAL "bin/ruzxml")
    message(FATAL_ERROR "components: the library installed ruzxml, or the tool installed "
                        "${tool_files}")
endif()

build_consumer(static -DCMAKE_PREFIX_PATH=${prefix})
build_with_pkg_config(static ${prefix})

if(NOT FULL)
    file(REMOVE_RECURSE ${WORK_DIR})
    return()
endif()

# ---- 2. A shared build of the same sources --------------------------------------
set(shared_build ${WORK_DIR}/shared-build)
set(prefix ${WORK_DIR}/shared)
run_step("configure shared" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${shared_build} -G ${GENERATOR}
         -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
         -DBUILD_SHARED_LIBS=ON -DVELA_BUILD_TESTS=OFF -DVELA_BUILD_PROGRAMS=OFF)
run_step("build shared" ${CMAKE_COMMAND} --build ${shared_build})
run_step("install shared" ${CMAKE_COMMAND} --install ${shared_build} --prefix ${prefix})
expect_public_headers(${prefix})
file(GLOB library ${prefix}/lib/libruzAzuruz.so.*.*.*)
if(NOT library OR NOT EXISTS ${prefix}/lib/libruzAzuruz.so.1
   OR NOT EXISTS ${prefix}/lib/libruzAzuruz.so)
    message(FATAL_ERROR "no versioned shared library with its links in ${prefix}/lib")
endif()
find_program(OBJDUMP objdump REQUIRED)
execute_process(COMMAND ${OBJDUMP} -p ${library} OUTPUT_VARIABLE headers)
if(NOT headers MATCHES "SONAME +libruzAzuruz\\.so\\.1\n")
    message(FATAL_ERROR "${library} has no SONAME libruzAzuruz.so.1")
endif()

# What the shared library exports: the public API (ruz:: and rt::, and what
# the compiler makes for its classes), nothing of the internals, which are
# the library's own classes (TXml...), files and helpers.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only -C ${library} OUTPUT_VARIABLE symbols)
string(REPLACE "\n" ";" symbols "${symbols}")
set(public 0)
foreach(line IN LISTS symbols)
    string(REGEX REPLACE "^[0-9a-f]* [A-Za-z] " "" name "${line}")
    if(name MATCHES "(^|[ (<,])(ruz|rt)::")
        if(name MATCHES "ruz::TXml(Heap|NodeList|Objects|NodeState|Element|Document|Text)\\b"
           OR name MATCHES "ruz::(text|binary|detail)::")
            message(FATAL_ERROR "${library} exports an internal symbol: ${name}")
        endif()
        math(EXPR public "${public} + 1")
    endif()
endforeach()
if(public LESS 100)
    message(FATAL_ERROR "${library} exports only ${public} symbols of the public API")
endif()

build_consumer(shared -DCMAKE_PREFIX_PATH=${prefix})
build_with_pkg_config(shared ${prefix})

# ---- 3. From the source tree ----------------------------------------------------
build_consumer(subdirectory -DRUZAZURUZ_SOURCE_DIR=${SOURCE_DIR})

# FetchContent unpacks an archive of the tracked sources, elsewhere and under
# another name, as it would a release.
find_package(Git REQUIRED)
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} ls-files OUTPUT_VARIABLE tracked
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" tracked "${tracked}")
list(FILTER tracked EXCLUDE REGEX "^$|^(tests|bench|fuzz|docs)/")
file(WRITE ${WORK_DIR}/files.txt "")
foreach(file IN LISTS tracked)
    if(EXISTS ${SOURCE_DIR}/${file})
        file(APPEND ${WORK_DIR}/files.txt "${file}\n")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${WORK_DIR}/ruzAzuruz-src.tar.gz
                        --files-from=${WORK_DIR}/files.txt
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "could not pack the sources")
endif()
build_consumer(fetchcontent -DRUZAZURUZ_URL=${WORK_DIR}/ruzAzuruz-src.tar.gz)

file(REMOVE_RECURSE ${WORK_DIR})
