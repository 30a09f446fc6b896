/*
 * Writes an error record naming the raise site while the guard object is still being built.
 */
#include "ZelUnreachable.hpp"

#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"

ZelUnreachable::ZelUnreachable(int line, const std::string& file) : iLine(line), iFile(file) {
    ZelLog::ErrorItem(iFile.c_str(), line, "ZelUnreachable", "", ZelMessageNumbers::iUnreachable, 0)
        << "ZelUnreachable thrown" << iFile << static_cast<std::uint64_t>(iLine);
}
