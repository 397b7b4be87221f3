# Program resources: files whose bytes are built into a program and found at
# run time by type and name (runtime/resources.h).
#
#   vela_embed_resource(<target> TYPE <type> NAME <name> FILE <path>)
#
# generates, at build time, a source holding the file's bytes that registers
# them while the program starts, and adds it to <target>. The source is part
# of the target itself rather than of a static library, so the linker keeps
# the registration even though nothing refers to it by name. On Windows it
# adds the resource to the program's resource script instead, and the OS
# finds the resource in the image.
#
# The same file, run as a script (cmake -P) with VELA_EMBED_INPUT set, writes
# that source.

if(DEFINED VELA_EMBED_INPUT)
    file(READ "${VELA_EMBED_INPUT}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    set(bytes "")
    set(offset 0)
    while(offset LESS digits)
        string(SUBSTRING "${hex}" ${offset} 32 line)
        string(REGEX REPLACE "(..)" "0x\\1," line "${line}")
        string(APPEND bytes "    ${line}\n")
        math(EXPR offset "${offset} + 32")
    endwhile()
    # A trailing zero keeps the array non-empty for an empty file; the size
    # handed over leaves it out.
    file(WRITE "${VELA_EMBED_OUTPUT}"
"// Generated from ${VELA_EMBED_INPUT}; do not edit.
#include \"runtime/resources.h\"

namespace {

const unsigned char kBytes[] = {
${bytes}    0};
const rt::TResourceRegistration kRegistration(\"${VELA_EMBED_TYPE}\", \"${VELA_EMBED_NAME}\", kBytes,
                                              ${size});

} // namespace
")
    return()
endif()

function(vela_embed_resource target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TYPE;NAME;FILE" "")
    if(NOT ARG_TYPE OR NOT ARG_NAME OR NOT ARG_FILE)
        message(FATAL_ERROR "vela_embed_resource: TYPE, NAME and FILE are required")
    endif()
    foreach(text ${ARG_TYPE} ${ARG_NAME})
        if(NOT text MATCHES "^[A-Za-z0-9_.-]+$")
            message(FATAL_ERROR "vela_embed_resource: \"${text}\" is no plain resource name")
        endif()
    endforeach()
    get_filename_component(input ${ARG_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${target}_${ARG_TYPE}_${ARG_NAME}" id)
    if(WIN32)
        # Windows keeps resources in the image itself: the resource compiler
        # puts the file's bytes there and the OS finds them by type and name.
        # A program has one resource script, holding every resource the
        # calls for it collected: GNU ld cannot merge the resource sections
        # of two compiled scripts (it reports a corrupt .rsrc section). The
        # script is written once the calls are done, and only when it
        # changes, so that a new configure compiles and links nothing again.
        get_target_property(binary_dir ${target} BINARY_DIR)
        string(MAKE_C_IDENTIFIER "${target}" script)
        set(output ${binary_dir}/resources/${script}.rc)
        get_target_property(lines ${target} VELA_RESOURCE_SCRIPT)
        if(NOT lines)
            set(lines "")
            file(GENERATE OUTPUT ${output}
                 CONTENT "$<TARGET_PROPERTY:${target},VELA_RESOURCE_SCRIPT>")
            target_sources(${target} PRIVATE ${output})
        endif()
        string(APPEND lines "${ARG_NAME} ${ARG_TYPE} \"${input}\"\n")
        set_target_properties(${target} PROPERTIES VELA_RESOURCE_SCRIPT "${lines}")
        set_property(SOURCE ${output} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                     ${input})
        return()
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/resources/${id}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DVELA_EMBED_INPUT=${input} -DVELA_EMBED_OUTPUT=${output}
                -DVELA_EMBED_TYPE=${ARG_TYPE} -DVELA_EMBED_NAME=${ARG_NAME} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${input} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Embedding ${ARG_FILE} as resource ${ARG_TYPE}/${ARG_NAME}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
