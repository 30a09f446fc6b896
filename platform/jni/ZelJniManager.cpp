#include "ZelJniManager.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "ZelException.hpp"
#include "ZelJNI.hpp"
#include "ZelJVM.hpp"
#include "ZelJniScope.hpp"
#include "ZelJniThread.hpp"
#include "ZelLog.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports them: a program that binds them to a reference
// (as EXPECT_EQ does) imports them from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr std::uint32_t ZelJniManager::iConversionMessage;
constexpr std::uint32_t ZelJniManager::iSetupMessage;
#endif

namespace {

constexpr const char* kSourceFile = "platform/ZelJniManager";
constexpr int kRecoverableItemType = 4;
constexpr int kFatalItemType = 3;
// Strings up to half this many characters convert through a buffer on the stack.
constexpr std::size_t kStackUnits = 256;
constexpr auto kMaxUnits = static_cast<std::size_t>(std::numeric_limits<jsize>::max());

[[noreturn]] void raise(int line, const char* function, std::uint32_t messageNumber, int itemType,
                        const std::string& name, const char* what) {
    ZelExceptionDetails details(kSourceFile, line, function, ZelLog::iDefaultLogSource, messageNumber, 0);
    details << what;
    if (!name.empty()) details << name;
    if (itemType == kFatalItemType) {
        ZelFatalException(details, itemType).raise();
    } else {
        ZelRecoverableException(details, itemType).raise();
    }
    std::terminate();  // not reached: raise() throws
}

constexpr bool isHighSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xD800u && unit <= 0xDBFFu;
}
constexpr bool isLowSurrogate(std::uint32_t unit) noexcept {
    return unit >= 0xDC00u && unit <= 0xDFFFu;
}

// Units are converted in blocks of this many; a block without surrogates (or characters above
// U+FFFF) goes through a plain widening or narrowing step.
constexpr std::size_t kBlock = 8;
// Java strings are read in pieces of this many units.
constexpr std::size_t kReadUnits = 1024;
constexpr std::size_t kNoUtf16Form = std::numeric_limits<std::size_t>::max();

// Narrows a block when every unit is below U+D800 (one UTF-16 unit each, nothing to check);
// false, with nothing written, otherwise.
inline bool narrowPlainBlock(const wchar_t* data, jchar* out) noexcept {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (sizeof(wchar_t) == 4) {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i limit = _mm_set1_epi32(static_cast<int>(0x80000000u + 0xD800u));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 4));
        // Unsigned compare through the sign flip: every unit below U+D800.
        const __m128i below = _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(low, flip), limit),
                                            _mm_cmplt_epi32(_mm_xor_si128(high, flip), limit));
        if (_mm_movemask_epi8(below) != 0xFFFF) return false;
        // Below U+D800, each unit less 0x8000 fits a signed 16-bit lane.
        const __m128i bias = _mm_set1_epi32(0x8000);
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(packed, _mm_set1_epi16(-0x8000)));
        return true;
    }
#endif
    bool plain = true;
    for (std::size_t k = 0; k < kBlock; ++k) plain &= static_cast<std::uint32_t>(data[k]) < 0xD800u;
    if (!plain) return false;
    for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<jchar>(data[k]);
    return true;
}

// Widens a block when it holds no surrogate; false, with nothing written, otherwise.
inline bool widenPlainBlock(const jchar* units, wchar_t* out) noexcept {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (sizeof(wchar_t) == 4) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xF800))),
                                                  _mm_set1_epi16(static_cast<short>(0xD800)));
        if (_mm_movemask_epi8(surrogate) != 0) return false;
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(block, zero));
        return true;
    }
#endif
    bool plain = true;
    for (std::size_t k = 0; k < kBlock; ++k) plain &= (units[k] & 0xF800u) != 0xD800u;
    if (!plain) return false;
    for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<wchar_t>(units[k]);
    return true;
}

// Four characters above U+FFFF become four surrogate pairs (eight units); false, with nothing
// written, when any of the four is not such a character.
inline bool narrowSupplementaryBlock(const wchar_t* data, jchar* out) noexcept {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (sizeof(wchar_t) == 4) {
        const __m128i offset = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)),
                                             _mm_set1_epi32(0x10000));
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i inRange =
            _mm_cmplt_epi32(_mm_xor_si128(offset, flip), _mm_set1_epi32(static_cast<int>(0x80000000u + 0x100000u)));
        if (_mm_movemask_epi8(inRange) != 0xFFFF) return false;
        const __m128i high = _mm_add_epi32(_mm_srli_epi32(offset, 10), _mm_set1_epi32(0xD800));
        const __m128i low = _mm_add_epi32(_mm_and_si128(offset, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00));
        // Each 32-bit lane holds a pair: the high surrogate first in memory, then the low one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(high, _mm_slli_epi32(low, 16)));
        return true;
    }
#endif
    (void)data;
    (void)out;
    return false;
}

// Four surrogate pairs (eight units, each pair in order) become four characters; false, with
// nothing written, otherwise.
inline bool widenPairBlock(const jchar* units, wchar_t* out) noexcept {
#if defined(__SSE2__) || defined(_M_X64)
    if constexpr (sizeof(wchar_t) == 4) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i shape = _mm_cmpeq_epi32(_mm_and_si128(block, _mm_set1_epi32(static_cast<int>(0xFC00FC00u))),
                                              _mm_set1_epi32(static_cast<int>(0xDC00D800u)));
        if (_mm_movemask_epi8(shape) != 0xFFFF) return false;
        const __m128i high = _mm_and_si128(block, _mm_set1_epi32(0xFFFF));
        const __m128i low = _mm_srli_epi32(block, 16);
        // 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00), in wrapping 32-bit arithmetic.
        const __m128i bias = _mm_set1_epi32(static_cast<int>(0x10000u - (0xD800u << 10) - 0xDC00u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(high, 10), low), bias));
        return true;
    }
#endif
    (void)units;
    (void)out;
    return false;
}

// Writes the UTF-16 form of the first count characters of a text of length characters (at most
// two units per character) and returns the number of units, or kNoUtf16Form. Two texts have no
// UTF-16 form that reads back as the same units: a unit above U+10FFFF, and a lone high surrogate
// unit followed by a lone low one (in UTF-16 they make one character). They are refused rather
// than changed.
std::size_t toUtf16(const wchar_t* data, std::size_t count, std::size_t length, jchar* out) noexcept {
    jchar* target = out;
    std::size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count && narrowPlainBlock(data + i, target)) {
            target += kBlock;
            i += kBlock;
            continue;
        }
        if (i + kBlock / 2 <= count && narrowSupplementaryBlock(data + i, target)) {
            target += kBlock;
            i += kBlock / 2;
            continue;
        }
        // A block with something to check: unit by unit, up to the block's end.
        const std::size_t end = std::min(i + kBlock, count);
        for (; i < end; ++i) {
            const auto value = static_cast<std::uint32_t>(data[i]);
            if (value <= 0xFFFFu) {
                if (isHighSurrogate(value) && i + 1 < length &&
                    isLowSurrogate(static_cast<std::uint32_t>(data[i + 1])))
                    return kNoUtf16Form;
                *target++ = static_cast<jchar>(value);  // U+0000 and lone surrogates as they are
            } else {
                if (value > 0x10FFFFu) return kNoUtf16Form;
                target[0] = static_cast<jchar>(0xD800u + ((value - 0x10000u) >> 10));
                target[1] = static_cast<jchar>(0xDC00u + ((value - 0x10000u) & 0x3FFu));
                target += 2;
            }
        }
    }
    return static_cast<std::size_t>(target - out);
}

// The number of UTF-16 units of the text, or kNoUtf16Form: converted piece by piece into a
// scratch buffer on the stack.
std::size_t utf16Length(const wchar_t* data, std::size_t length) noexcept {
    constexpr std::size_t kPiece = 512;
    jchar scratch[2 * kPiece];
    std::size_t units = 0;
    for (std::size_t position = 0; position < length; position += kPiece) {
        const std::size_t count = std::min(kPiece, length - position);
        const std::size_t piece = toUtf16(data + position, count, length - position, scratch);
        if (piece == kNoUtf16Form) return kNoUtf16Form;
        units += piece;
    }
    return units;
}

// Widens count UTF-16 units, pairing surrogates; unpaired surrogates are kept as they are. With
// more set, a high surrogate that ends the units is left for the next piece. Returns the number of
// characters written and sets consumed to the number of units used.
std::size_t fromUtf16(const jchar* units, std::size_t count, bool more, wchar_t* out,
                      std::size_t& consumed) noexcept {
    wchar_t* target = out;
    std::size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count) {
            if (widenPlainBlock(units + i, target)) {
                target += kBlock;
                i += kBlock;
                continue;
            }
            if (widenPairBlock(units + i, target)) {
                target += kBlock / 2;
                i += kBlock;
                continue;
            }
        }
        // A block with a surrogate: unit by unit, up to the block's end.
        const std::size_t end = std::min(i + kBlock, count);
        for (; i < end; ++i) {
            const std::uint32_t unit = units[i];
            if (isHighSurrogate(unit)) {
                if (i + 1 < count) {
                    const std::uint32_t next = units[i + 1];
                    if (isLowSurrogate(next)) {
                        *target++ = static_cast<wchar_t>(0x10000u + ((unit - 0xD800u) << 10) + (next - 0xDC00u));
                        ++i;
                        continue;
                    }
                } else if (more) {
                    consumed = i;
                    return static_cast<std::size_t>(target - out);
                }
            }
            *target++ = static_cast<wchar_t>(unit);
        }
    }
    consumed = count;
    return static_cast<std::size_t>(target - out);
}

}  // namespace

ZelJniManager::ZelJniManager(const char* name, const std::string* description) {
    if (name != nullptr) iName = name;
    if (description != nullptr && !description->empty()) {
        iName += iName.empty() ? *description : " (" + *description + ")";
    }

    JNIEnv* env = ZelJVM::getEnvironment();
    jclass throwable = env->FindClass("java/lang/Throwable");
    if (zel::describeAndClear(env) || throwable == nullptr) {
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, kFatalItemType, iName,
              "FindClass(java/lang/Throwable) failed");
    }
    iExceptionHolderClass = static_cast<jclass>(ZelJNI::newGlobalRef(env, throwable));
    env->DeleteLocalRef(throwable);
    if (zel::describeAndClear(env) || iExceptionHolderClass == nullptr) {
        iExceptionHolderClass = nullptr;
        raise(__LINE__, "ZelJniManager::ZelJniManager", iSetupMessage, kFatalItemType, iName,
              "NewGlobalRef(java/lang/Throwable) failed");
    }
}

ZelJniManager::~ZelJniManager() {
    if (iExceptionHolderClass == nullptr || ZelJVM::javaVM() == nullptr) return;
    try {
        const ZelJVM::Environment env;
        ZelJNI::deleteGlobalRef(env.get(), iExceptionHolderClass);
    } catch (...) {
        // No environment for this thread: the reference goes with the JVM.
    }
}

bool ZelJniManager::processKnownException(JNIEnv*, jobject, std::uint32_t&, ZelWstring&,
                                          std::vector<ZelWstring>&) const {
    return false;
}

bool ZelJniManager::checkForKnownExceptions(JNIEnv*, jobject, ZelJniReturn&) const {
    return false;
}

jstring ZelJniManager::ZelWstringTojavaString(JNIEnv* env, const ZelWstring& text) const {
    static constexpr const char* kFunction = "ZelJniManager::ZelWstringTojavaString";
    jstring result = nullptr;
    if constexpr (sizeof(wchar_t) == 2) {
        // UTF-16 already: handed over as it is.
        if (text.length() > kMaxUnits)
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "String too long for Java");
        result =
            env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.length()));
    } else {
        const wchar_t* data = text.data();
        const std::size_t length = text.length();
        jchar stackBuffer[kStackUnits];
        std::unique_ptr<jchar[]> oneOff;
        jchar* buffer = stackBuffer;
        std::size_t units = 0;
        if (length <= kStackUnits / 2) {
            // At most two units per character: written in one pass, checked on the way.
            units = toUtf16(data, length, length, buffer);
        } else if (length <= zel::kKeptBufferUnits / 2) {
            buffer = zel::conversionBuffer(2 * length, oneOff);
            units = toUtf16(data, length, length, buffer);
        } else {
            // A long text is measured (and checked) first, so that its buffer is no larger than
            // needed.
            units = utf16Length(data, length);
            if (units <= kMaxUnits) {
                buffer = zel::conversionBuffer(units, oneOff);
                toUtf16(data, length, length, buffer);
            }
        }
        if (units == kNoUtf16Form)
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "String has no UTF-16 form");
        if (units > kMaxUnits)
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "String too long for Java");
        result = env->NewString(buffer, static_cast<jsize>(units));
    }
    // NewString answers null exactly when it fails (an OutOfMemoryError is then pending).
    if (result == nullptr) {
        zel::describeAndClear(env);
        raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName, "NewString failed");
    }
    return result;
}

ZelWstring ZelJniManager::javaStringToZelWstring(JNIEnv* env, jstring text, bool releaseLocalRef) const {
    struct Release {
        JNIEnv* iEnv;
        jstring iText;
        ~Release() {
            if (iText != nullptr) iEnv->DeleteLocalRef(iText);
        }
    } release{env, releaseLocalRef ? text : nullptr};
    return javaStringToZelWstringInternal(env, text);
}

ZelWstring ZelJniManager::javaStringToZelWstringInternal(JNIEnv* env, jstring text) const {
    static constexpr const char* kFunction = "ZelJniManager::javaStringToZelWstring";
    if (text == nullptr) return ZelWstring();
    const jsize length = env->GetStringLength(text);
    if (length <= 0) {
        if (zel::describeAndClear(env) || length < 0) {
            raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName,
                  "GetStringLength failed");
        }
        return ZelWstring();
    }

    std::wstring out;
    if constexpr (sizeof(wchar_t) == 2) {
        out.resize(static_cast<std::size_t>(length));
        env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(&out[0]));
    } else {
        // Read in pieces through the stack; a surrogate pair split by a piece's end is read again
        // with the next piece. Code points never outnumber the units.
        jchar units[kReadUnits];
        wchar_t wide[kReadUnits];
        const auto total = static_cast<std::size_t>(length);
        if (total > kReadUnits) out.reserve(total);
        std::size_t position = 0;
        while (position < total) {
            const std::size_t count = std::min(kReadUnits, total - position);
            env->GetStringRegion(text, static_cast<jsize>(position), static_cast<jsize>(count), units);
            const bool more = position + count < total;
            if (more && env->ExceptionCheck()) break;
            std::size_t consumed = 0;
            const std::size_t written = fromUtf16(units, count, more, wide, consumed);
            out.append(wide, written);
            position += consumed;
        }
    }
    if (zel::describeAndClear(env)) {
        raise(__LINE__, kFunction, iConversionMessage, kRecoverableItemType, iName, "GetStringRegion failed");
    }
    return ZelWstring(std::move(out));
}

bool ZelJniManager::verbose() const noexcept {
    return ZelJNI::verbose();
}
