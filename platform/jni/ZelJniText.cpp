#include "jni/ZelJniText.hpp"

#include <limits>
#include <memory>
#include <type_traits>

#include "jni/ZelJniScope.hpp"
#include "jni/ZelJniThread.hpp"

// The codec's UTF-16 units are the JVM's.
static_assert(std::is_same_v<jchar, zel::utf16::Unit>, "jchar must be a 16-bit unsigned integer");

namespace zel {
namespace {

// Strings up to half this many characters convert through a buffer on the stack.
constexpr std::size_t kStackUnits = 256;
constexpr auto kMaxUnits = static_cast<std::size_t>(std::numeric_limits<jsize>::max());

}  // namespace

jstring toJavaString(JNIEnv* env, const wchar_t* text, std::size_t length, JavaStringError& error) {
    error = JavaStringError::None;
    jstring result = nullptr;
    if constexpr (sizeof(wchar_t) == 2) {
        // UTF-16 already: handed over as it is.
        if (length > kMaxUnits) {
            error = JavaStringError::TooLong;
            return nullptr;
        }
        result = env->NewString(reinterpret_cast<const jchar*>(text), static_cast<jsize>(length));
    } else {
        jchar stackBuffer[kStackUnits];
        std::unique_ptr<jchar[]> oneOff;
        jchar* buffer = stackBuffer;
        std::size_t units = 0;
        if (length <= kStackUnits / 2) {
            // At most two units per character: written in one pass, checked on the way.
            units = utf16::toUtf16(text, length, length, buffer);
        } else if (length <= kKeptBufferUnits / 2) {
            buffer = conversionBuffer(2 * length, oneOff);
            units = utf16::toUtf16(text, length, length, buffer);
        } else {
            // A long text is measured (and checked) first, so that its buffer is no larger than
            // needed.
            units = utf16::utf16Length(text, length);
            if (units <= kMaxUnits) {
                buffer = conversionBuffer(units, oneOff);
                utf16::toUtf16(text, length, length, buffer);
            }
        }
        if (units == utf16::kNoUtf16Form) {
            error = JavaStringError::NoUtf16Form;
            return nullptr;
        }
        if (units > kMaxUnits) {
            error = JavaStringError::TooLong;
            return nullptr;
        }
        result = env->NewString(buffer, static_cast<jsize>(units));
    }
    // NewString answers null exactly when it fails (an OutOfMemoryError is then pending).
    if (result == nullptr) error = JavaStringError::JvmFailed;
    return result;
}

bool fromJavaString(JNIEnv* env, jstring text, std::wstring& out) {
    out.clear();
    if (text == nullptr) return true;
    const jsize length = env->GetStringLength(text);
    if (length <= 0) return !clearPending(env) && length == 0;

    // GetStringRegion fails only for a range outside the string, and a Java string's length is
    // fixed: a read of the units that GetStringLength has just counted cannot fail, so it is not
    // followed by an exception check (a JVM transition, as dear as the read of a short string).
    readJavaUnits(env, text, static_cast<std::size_t>(length), out);
    return true;
}

}  // namespace zel
