#pragma once
// How the library's binary interface is spelt on each platform: the export
// of its one entry point, and the convention of callbacks that the
// platform's own code calls (on 32-bit Windows, __stdcall).

#if defined(_WIN32)
#define SONQUET_EXPORT __declspec(dllexport)
#define SONQUET_PLATFORM_CALLBACK __stdcall
#else
#define SONQUET_EXPORT __attribute__((visibility("default")))
#define SONQUET_PLATFORM_CALLBACK
#endif
