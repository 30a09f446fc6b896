// Reading the UTF-16 units of a Java string into wide text: the one reader behind the bridge's
// conversions, for a whole string or for its first units only. Internal to zelplatform.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

#include "ZelUtf16.hpp"

namespace zel {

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
