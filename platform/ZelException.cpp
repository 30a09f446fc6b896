/*
 * Collects what is known about a failure and turns it into a throwable object with a ready
 * one-line description. A raise site builds the details, streams inserts and nested exceptions
 * into them, and passes them to a recoverable or fatal exception, which copies them and formats
 * its text at once. Inserts added to the caller's details after that do not reach the exception.
 * Copies made by cloning or throwing carry the finished text along.
 */
#include "ZelException.hpp"

#include <charconv>

#include "ZelTextEscape.hpp"

namespace {

// Formats an integer without locale or allocation of its own, then widens the characters one by
// one, which is enough because only ASCII digits and a minus sign occur.
template <typename Integer>
ZelWstring decimal(Integer value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so the
    // conversion cannot run out of room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    ZelWstring text;
    // The loop stops at the returned end pointer because to_chars writes no terminating null.
    for (const char* c = buffer; c != result.ptr; ++c) text += static_cast<wchar_t>(*c);
    return text;
}

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    zelAppendEscaped(out, text);
    out += '"';
}

// "0xC0000841L Class::member: "insert" ... (file:line, trace N); nested: ...". The trace text is
// left out: a host prints what() on one line, and a Java stack trace is long and may repeat what
// the caller passed in; it stays in the details.
std::string describe(const ZelExceptionDetails& details) {
    std::string text = ZelLog::messageNumberText(details.messageNumber());
    text += ' ';
    text += details.functionName();
    // The colon appears only when inserts follow, so a failure without them reads as number,
    // function, then the parenthesis.
    if (!details.inserts().empty()) text += ':';
    for (const ZelWstring& insert : details.inserts()) {
        text += ' ';
        appendQuoted(text, insert.toUtf8());
    }
    text += " (";
    text += details.sourceFile();
    text += ':';
    text += std::to_string(details.line());
    text += ", trace ";
    text += std::to_string(details.traceId());
    text += ')';
    for (const auto& nested : details.nested()) {
        text += "; nested: ";
        // The nested text was completed when that exception was built and already includes its own
        // nested items, so deeper levels appear without recursion here.
        text += nested->what();
    }
    return text;
}

// Building a std::string from a null pointer is undefined, so null names and texts become empty
// ones first.
const char* orEmpty(const char* text) noexcept {
    return text != nullptr ? text : "";
}

}  // namespace

// ---- ZelExceptionDetails ------------------------------------------------------------------

ZelExceptionDetails::ZelExceptionDetails(const char* sourceFile, int line, const char* functionName,
                                         const char* logSource, std::uint32_t messageNumber,
                                         ZelTraceId traceId)
    : iSourceFile(orEmpty(sourceFile)),
      iLine(line),
      iFunctionName(orEmpty(functionName)),
      iLogSource(orEmpty(logSource)),
      iMessageNumber(messageNumber),
      iTraceId(traceId) {}

// Narrow text is UTF-8; a null pointer adds an empty insert.
ZelExceptionDetails& ZelExceptionDetails::operator<<(const char* text) {
    iInserts.push_back(ZelWstring::fromUtf8(orEmpty(text)));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(const wchar_t* text) {
    iInserts.emplace_back(text);
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(const std::string& text) {
    iInserts.push_back(ZelWstring::fromUtf8(text));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(const ZelWstring& text) {
    iInserts.push_back(text);
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(bool value) {
    iInserts.emplace_back(value ? L"true" : L"false");
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(int value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(unsigned value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(long value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(unsigned long value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(long long value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(unsigned long long value) {
    iInserts.push_back(decimal(value));
    return *this;
}

ZelExceptionDetails& ZelExceptionDetails::operator<<(const ZelException& nested) {
    // The clone keeps the derived type and outlives the caller's exception. Copies of these
    // details share this one nested object, which is why it is held as const.
    iNested.push_back(std::shared_ptr<const ZelException>(nested.clone()));
    return *this;
}

// ---- Exceptions ---------------------------------------------------------------------------

// The details are copied here and never change afterwards, so the description is built once.
ZelException::ZelException(const ZelExceptionDetails& details, int itemType)
    // NOLINTNEXTLINE(bugprone-throw-keyword-missing): a member copied, not an exception made
    : iDetails(details), iItemType(itemType), iWhat(describe(iDetails)) {}

ZelException::~ZelException() = default;

const char* ZelException::what() const noexcept {
    // Only hands out the stored text, so nothing is allocated or can throw here. The pointer dies
    // with this exception object, so a handler that keeps the text must copy it.
    return iWhat.c_str();
}

ZelRecoverableException::ZelRecoverableException(const ZelExceptionDetails& details, int itemType)
    : ZelException(details, itemType) {}
ZelRecoverableException::~ZelRecoverableException() = default;
void ZelRecoverableException::raise() const {
    // A throw expression uses the static type of its operand, so each concrete class needs its own
    // override for handlers of that class to match. What is thrown is a copy, so the original may
    // be a temporary or a stored clone.
    throw *this;
}
std::unique_ptr<ZelException> ZelRecoverableException::clone() const {
    // Copies through the concrete type, so a later raise() on the result throws the same type
    // again.
    return std::make_unique<ZelRecoverableException>(*this);
}

ZelFatalException::ZelFatalException(const ZelExceptionDetails& details, int itemType)
    : ZelException(details, itemType) {}
ZelFatalException::~ZelFatalException() = default;
void ZelFatalException::raise() const {
    // Fatal and recoverable exceptions are siblings, so a handler for the recoverable type lets
    // this one pass, while one for the base catches both.
    throw *this;
}
std::unique_ptr<ZelException> ZelFatalException::clone() const {
    return std::make_unique<ZelFatalException>(*this);
}
