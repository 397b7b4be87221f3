# 32-bit Windows programs built with mingw-w64: the platform the host runs
# on. Built and linked only here; running them needs a 32-bit capable Wine
# and kernel.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELA_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
