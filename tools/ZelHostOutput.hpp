// ZelHostOutput: the stream buffer through which the host writes its results to a C stream
// (standard output). It keeps the error number of the first write or flush that failed and
// writes nothing after it, so that the host can stop there and say once why.
#pragma once

#include <cstdio>
#include <streambuf>

class ZelHostOutputBuffer : public std::streambuf {
public:
    // Writes through file, and so in turn with anything else written to it (by the registry,
    // say); the caller keeps file open while the buffer is in use.
    explicit ZelHostOutputBuffer(std::FILE* file) noexcept : iFile(file) {}

    // The error number of the first write or flush that failed (EIO when the system gave none);
    // 0 while every one has succeeded.
    int error() const noexcept { return iError; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // Records the failure of the call just made; a stream buffer's way to say it failed.
    void fail() noexcept;

    std::FILE* iFile;
    int iError = 0;
};
