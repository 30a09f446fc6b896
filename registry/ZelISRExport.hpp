// Export macro of the registry adapter library (zelisr).
#pragma once

#if defined(_WIN32)
#if defined(ZEL_ISR_BUILD)
#define ZEL_ISR_API __declspec(dllexport)
#else
#define ZEL_ISR_API __declspec(dllimport)
#endif
#else
#define ZEL_ISR_API __attribute__((visibility("default")))
#endif
