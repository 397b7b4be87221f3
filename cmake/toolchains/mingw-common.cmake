# What the mingw-w64 toolchain files share: set VELA_MINGW_TRIPLE, then
# include this file.
#
# The "-posix" compilers are preferred: their C++ run time has std::thread and
# std::mutex on every GCC version (the "-win32" ones lack them before GCC 13),
# and the watchdog runs on a std::thread.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${VELA_MINGW_TRIPLE}-g++-posix ${VELA_MINGW_TRIPLE}-g++
             REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${VELA_MINGW_TRIPLE}-gcc-posix ${VELA_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELA_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VELA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
