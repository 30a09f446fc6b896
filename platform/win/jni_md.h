/*
 * Machine-dependent part of the JNI headers for Windows x86-64, written from the JNI type
 * definitions. jni.h (platform-neutral, taken from the host JDK's include/ directory) includes
 * "jni_md.h"; the Windows build puts this directory before the JDK's linux/ directory, so this
 * file is found instead of the Linux one.
 */
#ifndef ZEL_WIN_JNI_MD_H
#define ZEL_WIN_JNI_MD_H

#if !defined(_WIN32) || !defined(_WIN64)
#error "platform/win/jni_md.h is for Windows x86-64 builds only"
#endif

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
/* Ignored on x86-64, where there is one calling convention; kept for the declarations. */
#define JNICALL __stdcall

/* long is 32 bits on Windows (LLP64), so jint is long as the JNI types for Windows define it. */
typedef long jint;
#if defined(__GNUC__)
typedef long long jlong;
#else
typedef __int64 jlong;
#endif
typedef signed char jbyte;

/* A wrong size here would break every call through the JNI function table. */
typedef char zel_jni_md_jint_is_32_bits[sizeof(jint) == 4 ? 1 : -1];
typedef char zel_jni_md_jlong_is_64_bits[sizeof(jlong) == 8 ? 1 : -1];

#endif /* ZEL_WIN_JNI_MD_H */
