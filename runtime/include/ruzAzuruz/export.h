// What the library's shared form exports: the classes and functions marked
// RUZ_API, and nothing else (everything is built with hidden visibility).
// A static library needs no definition; a client of the shared library gets
// RUZ_SHARED from the CMake target or from pkg-config, which on Windows turns
// the marks into imports from the DLL.
#pragma once

#if defined(_WIN32)
#if defined(RUZ_BUILDING_SHARED)
#define RUZ_API __declspec(dllexport)
#elif defined(RUZ_SHARED)
#define RUZ_API __declspec(dllimport)
#else
#define RUZ_API
#endif
#else
#define RUZ_API __attribute__((visibility("default")))
#endif
