#include "ZelUnreachable.hpp"

#include "ZelLog.hpp"

namespace {
constexpr std::uint32_t kUnreachableMessage = 0xC0000840;
}

ZelUnreachable::ZelUnreachable(int line, const std::string& file) : iLine(line), iFile(file) {
    ZelLog::ErrorItem(iFile.c_str(), line, "ZelUnreachable", "", kUnreachableMessage, 0)
        << "ZelUnreachable thrown" << iFile << static_cast<std::uint64_t>(iLine);
}
