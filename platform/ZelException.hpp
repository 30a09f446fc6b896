// Native exceptions of the support layer: details (where, what, inserts) and the recoverable and
// fatal exception types that carry them.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ZelLog.hpp"
#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZelException;

/// \file
/// Native exceptions: their details and the recoverable and fatal types.

/// What a native exception says: where it was raised, by which function, its message number
/// (ZelMessageNumbers), the trace id of the failing call, its inserts in order, nested exceptions
/// and a trace text from elsewhere (a Java stack trace).
class ZEL_PLATFORM_API ZelExceptionDetails {
public:
    /// Details without inserts.
    /// \param[in] sourceFile the raise site's file ("registry/ZelISRAdapterImpl").
    /// \param[in] line the raise site's line.
    /// \param[in] functionName the failing function ("ZelISRAdapterImpl::createBTD").
    /// \param[in] logSource the log source's name (ZelLog::iDefaultLogSource).
    /// \param[in] messageNumber the message number.
    /// \param[in] traceId the failing call's trace id; 0 when it wrote no entry record.
    ZelExceptionDetails(const char* sourceFile, int line, const char* functionName, const char* logSource,
                        std::uint32_t messageNumber, ZelTraceId traceId);

    /// Adds a value as the next insert and returns these details. Values are kept as wide text
    /// (numbers in decimal, bool as true/false).
    ///@{
    ZelExceptionDetails& operator<<(const char* text);
    ZelExceptionDetails& operator<<(const wchar_t* text);
    ZelExceptionDetails& operator<<(const std::string& text);
    ZelExceptionDetails& operator<<(const ZelWstring& text);
    ZelExceptionDetails& operator<<(bool value);
    ZelExceptionDetails& operator<<(int value);
    ZelExceptionDetails& operator<<(unsigned value);
    ZelExceptionDetails& operator<<(long value);
    ZelExceptionDetails& operator<<(unsigned long value);
    ZelExceptionDetails& operator<<(long long value);
    ZelExceptionDetails& operator<<(unsigned long long value);
    ///@}
    /// Nests a copy of an exception (an add-context item).
    /// \param[in] nested the exception.
    /// \return these details.
    ZelExceptionDetails& operator<<(const ZelException& nested);

    /// \return the raise site's source file.
    const std::string& sourceFile() const noexcept { return iSourceFile; }
    /// \return the raise site's line.
    int line() const noexcept { return iLine; }
    /// \return the failing function, "Class::member".
    const std::string& functionName() const noexcept { return iFunctionName; }
    /// \return the log source's name.
    const std::string& logSource() const noexcept { return iLogSource; }
    /// \return the message number (ZelMessageNumbers, or a Java side's own).
    std::uint32_t messageNumber() const noexcept { return iMessageNumber; }
    /// \return the failing call's trace id; 0 when it wrote no entry record.
    ZelTraceId traceId() const noexcept { return iTraceId; }
    /// \return the inserts, in order.
    const std::vector<ZelWstring>& inserts() const noexcept { return iInserts; }
    /// \return the nested exceptions, in order.
    const std::vector<std::shared_ptr<const ZelException>>& nested() const noexcept { return iNested; }

    /// \return diagnostic text that came with the failure from elsewhere (a Java exception's
    ///         stack or trace text); empty when none.
    const ZelWstring& traceText() const noexcept { return iTraceText; }
    /// Sets the trace text.
    /// \param[in] text the text.
    void setTraceText(const ZelWstring& text) { iTraceText = text; }

private:
    std::string iSourceFile;
    int iLine;
    std::string iFunctionName;
    std::string iLogSource;
    std::uint32_t iMessageNumber;
    ZelTraceId iTraceId;
    std::vector<ZelWstring> iInserts;
    std::vector<std::shared_ptr<const ZelException>> iNested;
    ZelWstring iTraceText;
};

/// Base of the native exceptions: catch `const ZelException&` (or `std::exception`).
class ZEL_PLATFORM_API ZelException : public std::exception {
public:
    ~ZelException() override;

    /// \return the details: message number, function, raise site, inserts, nested items.
    const ZelExceptionDetails& details() const noexcept { return iDetails; }
    /// \return 4 for a recoverable exception, 3 for a fatal one.
    int itemType() const noexcept { return iItemType; }
    /// One line, for a host's log: message number ("0xC0000841L"), function, inserts, raise site,
    /// trace id, nested items; never the trace text.
    /// \return the text, valid as long as the exception.
    const char* what() const noexcept override;

    /// Throws this exception as its own type. Never returns.
    virtual void raise() const = 0;
    /// \return a copy of this exception, of its own type.
    virtual std::unique_ptr<ZelException> clone() const = 0;

protected:
    /// An exception of the derived type.
    /// \param[in] details the details, copied.
    /// \param[in] itemType 4 for recoverable, 3 for fatal.
    ZelException(const ZelExceptionDetails& details, int itemType);
    /// Copies details and item type.
    ///@{
    ZelException(const ZelException&) = default;
    ZelException& operator=(const ZelException&) = default;
    ///@}

private:
    ZelExceptionDetails iDetails;
    int iItemType;
    std::string iWhat;
};

/// A failure of one call: the adapter works on.
class ZEL_PLATFORM_API ZelRecoverableException : public ZelException {
public:
    /// \param[in] details the details, copied.
    /// \param[in] itemType 4.
    ZelRecoverableException(const ZelExceptionDetails& details, int itemType);
    ~ZelRecoverableException() override;
    void raise() const override;
    std::unique_ptr<ZelException> clone() const override;
};

/// A failure of the JVM or the bridge (a `java.lang.Error`, no JVM, a failed setup).
class ZEL_PLATFORM_API ZelFatalException : public ZelException {
public:
    /// \param[in] details the details, copied.
    /// \param[in] itemType 3.
    ZelFatalException(const ZelExceptionDetails& details, int itemType);
    ~ZelFatalException() override;
    void raise() const override;
    std::unique_ptr<ZelException> clone() const override;
};
