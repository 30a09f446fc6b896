// Export macro of the support and JVM bridge layer (zelplatform).
#pragma once

#if defined(_WIN32)
#if defined(ZEL_PLATFORM_BUILD)
#define ZEL_PLATFORM_API __declspec(dllexport)
#else
#define ZEL_PLATFORM_API __declspec(dllimport)
#endif
#else
#define ZEL_PLATFORM_API __attribute__((visibility("default")))
#endif
