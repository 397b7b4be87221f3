# The fuzz targets' functions as a library, built by the fuzz preset for the
# libFuzzer programs and by the ordinary build for the replay test.
if(NOT TARGET velaFuzzTargets)
    # Included from another folder (tests/): the paths are this file's.
    set(VELA_FUZZ_TARGET_SOURCES cube_table_target.cpp fuzz_check.cpp fuzz_targets.cpp
        fuzz_values.cpp named_params_target.cpp xml_binary_target.cpp xml_round_trip_target.cpp
        xml_text_target.cpp xml_tree.cpp xml_values_target.cpp)
    list(TRANSFORM VELA_FUZZ_TARGET_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/targets/)
    add_library(velaFuzzTargets STATIC ${VELA_FUZZ_TARGET_SOURCES})
    target_include_directories(velaFuzzTargets PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(velaFuzzTargets PUBLIC velaApp velaCube velaCore
                          PRIVATE vela_warnings)
endif()

# One libFuzzer program per target; the names are the registry's
# (targets/fuzz_targets.cpp) and the folders under corpus/ and regressions/.
set(VELA_FUZZ_TARGETS named_params xml_values cube_table xml_text xml_binary xml_round_trip)
