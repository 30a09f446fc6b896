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

class ZEL_PLATFORM_API ZelExceptionDetails {
public:
    ZelExceptionDetails(const char* sourceFile, int line, const char* functionName, const char* logSource,
                        std::uint32_t messageNumber, ZelTraceId traceId);

    // Inserts, in order. Values are kept as wide text (numbers in decimal, bool as true/false).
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
    // Inserting an exception nests a copy of it.
    ZelExceptionDetails& operator<<(const ZelException& nested);

    const std::string& sourceFile() const noexcept { return iSourceFile; }
    int line() const noexcept { return iLine; }
    const std::string& functionName() const noexcept { return iFunctionName; }
    const std::string& logSource() const noexcept { return iLogSource; }
    std::uint32_t messageNumber() const noexcept { return iMessageNumber; }
    ZelTraceId traceId() const noexcept { return iTraceId; }
    const std::vector<ZelWstring>& inserts() const noexcept { return iInserts; }
    const std::vector<std::shared_ptr<const ZelException>>& nested() const noexcept { return iNested; }

    // Diagnostic text that came with the failure from elsewhere (a Java exception's trace text).
    const ZelWstring& traceText() const noexcept { return iTraceText; }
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

// Base of the support layer's exceptions.
class ZEL_PLATFORM_API ZelException : public std::exception {
public:
    ~ZelException() override;

    const ZelExceptionDetails& details() const noexcept { return iDetails; }
    int itemType() const noexcept { return iItemType; }
    // One line: message number ("0xC0000841L"), function, inserts, raise site, trace id, nested
    // items; never the trace text.
    const char* what() const noexcept override;

    // Throws this exception as its own type. Never returns.
    virtual void raise() const = 0;
    virtual std::unique_ptr<ZelException> clone() const = 0;

protected:
    ZelException(const ZelExceptionDetails& details, int itemType);
    ZelException(const ZelException&) = default;
    ZelException& operator=(const ZelException&) = default;

private:
    ZelExceptionDetails iDetails;
    int iItemType;
    std::string iWhat;
};

class ZEL_PLATFORM_API ZelRecoverableException : public ZelException {
public:
    ZelRecoverableException(const ZelExceptionDetails& details, int itemType);
    ~ZelRecoverableException() override;
    void raise() const override;
    std::unique_ptr<ZelException> clone() const override;
};

class ZEL_PLATFORM_API ZelFatalException : public ZelException {
public:
    ZelFatalException(const ZelExceptionDetails& details, int itemType);
    ~ZelFatalException() override;
    void raise() const override;
    std::unique_ptr<ZelException> clone() const override;
};
