# 64-bit Windows programs built with mingw-w64. Tests run under Wine when it
# is installed (ctest starts every test program through it).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELA_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

find_program(VELA_WINE NAMES wine64 wine)
if(VELA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELA_WINE})
endif()
