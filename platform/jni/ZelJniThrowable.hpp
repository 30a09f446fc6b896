// The description of a Java throwable that a Java call has left pending: taken off the thread
// and read in one step, so that nothing is pending once the description exists.
#pragma once

#include <jni.h>

#include <functional>

#include "ZelWstring.hpp"
#include "jni/ZelJniScope.hpp"

namespace zel {

struct JavaThrowable {
    LocalRef<jthrowable> reference;  // null when the JVM names none
    bool fatal = false;              // an instance of java.lang.Error
    bool known = false;              // recognised by the catalogue
    ZelWstring className;            // "java.lang.IllegalStateException"; "<unknown>" when unread
    ZelWstring message;              // empty when null, "<unknown>" when unread; cut at the limit
    ZelWstring stackTrace;           // as printStackTrace prints it, causes included; empty when
                                     // unread, and for a known exception
};

// Takes the pending Java exception off the calling thread and describes it: fatal or not, class
// name, message, then whether isKnown recognises it, then, for one it does not, the stack trace.
// A known exception brings its own trace text from the catalogue, so its stack trace is not read.
// A text that cannot be read is cleared without a word; the JVM's error stream is never written;
// isKnown is to leave nothing pending, and what it leaves is cleared. A text beyond
// ZelJniReturn::iStackTraceLimit UTF-16 units is cut there, never inside a surrogate pair, with
// a note of the number kept (" ... (cut at N characters)"; for the stack trace on a line of its
// own).
JavaThrowable takePendingThrowable(JNIEnv* env, const std::function<bool(jthrowable)>& isKnown);

}  // namespace zel
