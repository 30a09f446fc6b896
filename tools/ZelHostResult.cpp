/*
 * Writes a command's result as plain text for people and line-based tools. The type of the result
 * decides which of its members are read, and strings pass through small helpers that quote them
 * where they would otherwise upset the layout of lines and words. Statistics get a table with
 * fixed column widths. Write errors are not looked at here; they stay with the stream, for the
 * caller to find.
 */
#include "ZelHostResult.hpp"

#include <cstdint>
#include <cstdio>

#include "ZelHostCheck.hpp"
#include "ZelHostTokenizer.hpp"
#include "ZelISRStats.hpp"

namespace {

// One line per operation called so far: calls, successes, failures, in flight and the latency
// percentiles in microseconds; then the bridge's counts.
void writeStatsTable(std::ostream& out, const ZelISRStats& stats) {
    // Indexed like the first dimension of stats.operations, so the order must match. A further
    // registry needs its name here, since a missing entry would be a null pointer handed to %s.
    static constexpr const char* kRegistries[kZelISRRegistries] = {"in-memory", "jvm"};
    // The header fills 118 characters and a line break, so 200 leaves room for counts wider than
    // their columns; snprintf would cut a longer line rather than overrun.
    char line[200];
    // The widths must equal those in the row formats below, or the columns drift apart.
    std::snprintf(line, sizeof line, "%-9s %-22s %9s %9s %8s %6s %9s %9s %9s %9s %9s\n", "registry",
                  "operation", "calls", "ok", "failed", "active", "p50 us", "p90 us", "p99 us", "p99.9 us",
                  "max us");
    out << line;
    bool any = false;
    // 1500 ns is shown as 1.5 and 40 ns as 0.0, given the single decimal of the format.
    const auto us = [](std::uint64_t ns) { return static_cast<double>(ns) / 1000.0; };
    for (unsigned r = 0; r < kZelISRRegistries; ++r) {
        for (unsigned o = 0; o < kZelISROperations; ++o) {
            const ZelISROperationStats& op = stats.operations[r][o];
            if (op.calls == 0) continue;
            any = true;
            std::uint64_t failed = 0;
            // Failures are counted in several slots; the table shows only their sum.
            for (const std::uint64_t count : op.failures) failed += count;
            // Leaves the row open for the five time cells. The casts are needed because uint64_t
            // is not unsigned long long on every platform, while %llu demands it.
            std::snprintf(
                line, sizeof line, "%-9s %-22s %9llu %9llu %8llu %6llu", kRegistries[r],
                zelisrOperationName(static_cast<ZelISROperation>(o)),
                static_cast<unsigned long long>(op.calls), static_cast<unsigned long long>(op.successes),
                static_cast<unsigned long long>(failed), static_cast<unsigned long long>(op.inFlight));
            out << line;
            // Same order as the last five headings.
            for (const std::uint64_t ns : {op.p50Nanoseconds, op.p90Nanoseconds, op.p99Nanoseconds,
                                           op.p999Nanoseconds, op.maxNanoseconds}) {
                // No time until a call of the operation has been timed.
                if (op.timedCalls == 0) {
                    std::snprintf(line, sizeof line, " %9s", "-");
                } else {
                    std::snprintf(line, sizeof line, " %9.1f", us(ns));
                }
                out << line;
            }
            out << '\n';
        }
    }
    // The process counts below are still printed in this case.
    if (!any) out << "(no operation called)\n";
    const ZelISRProcessStats& p = stats.process;
    out << "threads attached " << p.threadsAttached << ", detached " << p.threadsDetached
        << "; global references " << p.liveGlobalReferences << "; JVM-backed constructions "
        << p.jvmConstructions << ", failed " << p.jvmConstructionFailures << '\n';
}

bool hasLineControl(const std::string& text) {
    return text.find_first_of("\n\r\t") != std::string::npos;
}

// A value after "label: ": quoted only when it would break the line.
std::string showValue(const std::string& text) {
    // Blanks and a leading quote may stay, unlike in showWord, because the value runs to the end
    // of its line.
    return hasLineControl(text) ? zelHostQuote(text) : text;
}

// A list item or one field of a service line: quoted when it is empty or holds blanks, so that
// every item stays visible and the fields of a line stay apart.
std::string showWord(const std::string& text) {
    // A leading quote forces quoting, so that raw text is not mistaken for a quoted word; a"b
    // stays as it is.
    const bool plain = !text.empty() && text.find_first_of(" \n\r\t") == std::string::npos && text[0] != '"';
    return plain ? text : zelHostQuote(text);
}

void writeFields(std::ostream& out, const ZelHostResult& result) {
    for (const auto& [label, value] : result.fields) {
        out << label << ':';
        // The blank belongs to the value, so an empty one gives "uri:" without a trailing space.
        if (!value.empty()) out << ' ' << showValue(value);
        out << '\n';
    }
}

}  // namespace

const char* zelHostResultTypeName(ZelHostResult::Type type) {
    // Without a default label, compilers can warn when a new type is not handled.
    switch (type) {
        case ZelHostResult::Type::None:
            return "none";
        case ZelHostResult::Type::String:
            return "string";
        case ZelHostResult::Type::Bool:
            return "bool";
        case ZelHostResult::Type::List:
            return "list";
        case ZelHostResult::Type::Services:
            return "services";
        case ZelHostResult::Type::Text:
            return "text";
        case ZelHostResult::Type::Check:
            return "check";
        case ZelHostResult::Type::Stats:
            return "stats";
    }
    return "none";
}

void zelHostWriteResult(std::ostream& out, const ZelHostResult& result) {
    if (result.quiet) return;
    switch (result.type) {
        case ZelHostResult::Type::None:
            out << "ok\n";
            break;
        case ZelHostResult::Type::String:
            writeFields(out, result);
            break;
        case ZelHostResult::Type::Bool:
            out << (result.value ? "true" : "false") << '\n';
            break;
        case ZelHostResult::Type::List:
            if (result.items.empty()) out << "(none)\n";
            for (const std::string& item : result.items) out << showWord(item) << '\n';
            writeFields(out, result);
            break;
        case ZelHostResult::Type::Services:
            // With a found flag, true or false already answers, so "(none)" is kept for results
            // without one.
            if (result.hasFound) {
                out << (result.found ? "true" : "false") << '\n';
            } else if (result.services.empty()) {
                out << "(none)\n";
            }
            for (const ZelHostResult::Service& service : result.services) {
                out << showWord(service.name) << ' ' << showWord(service.nameSpace) << ' '
                    << showWord(service.document) << '\n';
            }
            break;
        case ZelHostResult::Type::Text:
            // Written as it stands, so the text has to bring its own final line break.
            out << result.text;
            break;
        case ZelHostResult::Type::Check:
            if (result.check) zelHostWriteCheckReport(out, *result.check);
            break;
        case ZelHostResult::Type::Stats:
            if (result.stats) writeStatsTable(out, *result.stats);
            break;
    }
}
