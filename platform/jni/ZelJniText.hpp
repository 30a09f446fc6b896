// Java strings and wide text: the bridge's one conversion each way, exact through the UTF-16 codec
// (ZelUtf16.hpp), for the catalogue's strings, the Java exceptions' texts and the class names of
// the lookup alike. Internal to zelplatform.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

#include "ZelUtf16.hpp"

namespace zel {

// Why a text did not become a Java string.
enum class JavaStringError {
    None,
    NoUtf16Form,  // a unit above U+10FFFF, or a lone high surrogate directly followed by a lone low one
    TooLong,      // more UTF-16 units than a Java string holds
    JvmFailed,    // NewString failed (out of memory): its exception is left pending
};

// A new local reference to the Java string of the first length characters of text: characters
// above U+FFFF become surrogate pairs, U+0000 and unpaired surrogates are kept. Null with the
// reason in error when the text has no such form, is too long or the JVM fails. Throws
// std::bad_alloc when no buffer can be had for a long text.
jstring toJavaString(JNIEnv* env, const wchar_t* text, std::size_t length, JavaStringError& error);

// The text of a Java string into out, replacing what it held; null gives the empty text. False
// when the JVM fails (GetStringLength), with its exception cleared.
bool fromJavaString(JNIEnv* env, jstring text, std::wstring& out);

// Reads the first count units of text (count at most its length) into out, replacing what it
// held; where wchar_t has 32 bits, surrogate pairs become one character and unpaired surrogates
// stay as they are. A failed read leaves its Java exception pending for the caller.
inline void readJavaUnits(JNIEnv* env, jstring text, std::size_t count, std::wstring& out) {
    if constexpr (sizeof(wchar_t) == 2) {
        out.resize(count);
        env->GetStringRegion(text, 0, static_cast<jsize>(count), reinterpret_cast<jchar*>(out.data()));
    } else {
        // Read in pieces through the stack. A failed read stops before the next piece; the last
        // piece is left to the caller's check.
        utf16::readUtf16(
            count,
            [env, text, count](std::size_t position, std::size_t units, jchar* into) {
                env->GetStringRegion(text, static_cast<jsize>(position), static_cast<jsize>(units), into);
                return position + units == count || !env->ExceptionCheck();
            },
            out);
    }
}

}  // namespace zel
