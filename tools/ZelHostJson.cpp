/*
 * Turns the record of one host command into a single line of JSON. The record's result or error
 * goes through a helper for its kind, each returning a JSON value that its caller moves into a
 * larger one, and the finished tree is written out once at the end. The helpers share no state and
 * only read what they are given. Keys appear in the order the code adds them, because the JSON
 * type is the ordered one, so moving an assignment changes the output.
 */
#include "ZelHostJson.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "ZelException.hpp"
#include "ZelHostCheck.hpp"
#include "ZelISRStats.hpp"

namespace {

using json = nlohmann::ordered_json;

std::string hex(std::uint32_t number) {
    // The text is at most 10 characters and a terminator, as in 0xC0000840, since 32 bits never
    // need more than 8 hex digits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(number));
    return text;
}

// Calls itself for nested exceptions, so the depth of the output follows the depth of nesting. The
// result has no kind or message key, which lets the caller merge it into an error object that
// already holds both.
json exceptionJson(const ZelException& exception, bool withTraceText) {
    const ZelExceptionDetails& details = exception.details();
    json error = json::object();
    error["messageNumber"] = hex(details.messageNumber());
    error["function"] = details.functionName();
    json inserts = json::array();
    for (const ZelWstring& insert : details.inserts()) inserts.push_back(insert.toUtf8());
    error["inserts"] = std::move(inserts);
    if (!details.nested().empty()) {
        json nested = json::array();
        for (const std::shared_ptr<const ZelException>& item : details.nested()) {
            // Null items are skipped, so the array can be shorter than the list, or even empty.
            // Nested exceptions never show their trace text, whatever the caller asked for.
            if (item) nested.push_back(exceptionJson(*item, false));
        }
        error["nested"] = std::move(nested);
    }
    if (withTraceText && !details.traceText().empty()) error["traceText"] = details.traceText().toUtf8();
    return error;
}

json checkJson(const ZelHostCheckReport& report) {
    json classes = json::array();
    for (const ZelHostCheckClass& checked : report.classes) {
        json methods = json::array();
        for (const ZelHostCheckMethod& method : checked.methods) {
            // The library makes an object of a braced list only when every element is a pair
            // starting with a string; an element of another shape would turn the whole into an
            // array.
            json entry = {{"name", method.name},
                          {"signature", method.signature},
                          {"static", method.isStatic},
                          {"found", method.found}};
            // Candidates appear only when the class was found but the method was not; for a
            // missing class, the reason on the class entry stands instead.
            if (checked.found && !method.found) entry["candidates"] = method.candidates;
            methods.push_back(std::move(entry));
        }
        json entry = {{"path", checked.path}, {"found", checked.found}};
        if (!checked.found) entry["reason"] = checked.reason;
        entry["methods"] = std::move(methods);
        classes.push_back(std::move(entry));
    }
    json adapter = {{"checked", report.adapterChecked}, {"given", report.adapterGiven}};
    // One string serves two meanings: with given true it is written under "class", with given
    // false under "reason". An unchecked adapter gets neither key.
    if (report.adapterChecked) adapter[report.adapterGiven ? "class" : "reason"] = report.adapter;
    return {{"classPath", report.classPath},
            {"javaVersion", report.javaVersion},
            {"javaHome", report.javaHome},
            {"classes", std::move(classes)},
            {"adapter", std::move(adapter)},
            {"missingClasses", report.missingClasses()},
            {"missingMethods", report.missingMethods()},
            {"complete", report.complete()},
            {"summary", report.summary()}};
}

json statsJson(const ZelISRStats& stats) {
    // Indexed like the first dimension of the operations table, so the order must match. If the
    // registry count grows without a new name here, the extra entries are null pointers.
    static constexpr const char* kRegistries[kZelISRRegistries] = {"inMemory", "jvmBacked"};
    json operations = json::array();
    for (unsigned r = 0; r < kZelISRRegistries; ++r) {
        for (unsigned o = 0; o < kZelISROperations; ++o) {
            const ZelISROperationStats& op = stats.operations[r][o];
            // A pair of registry and operation without calls is left out, so a reader must take a
            // missing entry as zero calls.
            if (op.calls == 0) continue;
            json failures = json::object();
            for (unsigned f = 0; f < kZelISRFailures; ++f) {
                // Zero counts are written too, so each listed operation has the same failure keys.
                failures[zelisrFailureName(static_cast<ZelISRFailure>(f))] = op.failures[f];
            }
            operations.push_back({{"registry", kRegistries[r]},
                                  {"operation", zelisrOperationName(static_cast<ZelISROperation>(o))},
                                  {"calls", op.calls},
                                  {"successes", op.successes},
                                  {"failures", std::move(failures)},
                                  {"inFlight", op.inFlight},
                                  {"timedCalls", op.timedCalls},
                                  {"totalNs", op.totalNanoseconds},
                                  {"p50Ns", op.p50Nanoseconds},
                                  {"p90Ns", op.p90Nanoseconds},
                                  {"p99Ns", op.p99Nanoseconds},
                                  {"p999Ns", op.p999Nanoseconds},
                                  {"maxNs", op.maxNanoseconds}});
        }
    }
    const ZelISRProcessStats& p = stats.process;
    return {{"operations", std::move(operations)},
            {"process",
             {{"threadsAttached", p.threadsAttached},
              {"threadsDetached", p.threadsDetached},
              {"liveGlobalReferences", p.liveGlobalReferences},
              {"jvmConstructions", p.jvmConstructions},
              {"jvmConstructionFailures", p.jvmConstructionFailures}}}};
}

json resultJson(const ZelHostResult& result) {
    json out = {{"type", zelHostResultTypeName(result.type)}};
    switch (result.type) {
        case ZelHostResult::Type::Bool:
            out["value"] = result.value;
            break;
        case ZelHostResult::Type::List:
            out["items"] = result.items;
            break;
        case ZelHostResult::Type::Services: {
            // An absent key means the result does not say whether something was found, which
            // differs from false.
            if (result.hasFound) out["found"] = result.found;
            json services = json::array();
            for (const ZelHostResult::Service& service : result.services) {
                services.push_back({{"name", service.name},
                                    {"namespace", service.nameSpace},
                                    {"document", service.document}});
            }
            out["services"] = std::move(services);
            break;
        }
        case ZelHostResult::Type::Text:
            out["text"] = result.text;
            break;
        case ZelHostResult::Type::Check:
            if (result.check) out["check"] = checkJson(*result.check);
            break;
        case ZelHostResult::Type::Stats:
            if (result.stats) out["stats"] = statsJson(*result.stats);
            break;
        case ZelHostResult::Type::None:
        case ZelHostResult::Type::String:
            break;
    }
    // Runs for every type and after the switch, so a label equal to an earlier key, such as
    // "type", would replace its value.
    for (const auto& [label, value] : result.fields) out[label] = value;
    return out;
}

}  // namespace

std::string zelHostJsonRecord(const ZelHostCommandRecord& record) {
    json object = json::object();
    if (record.line != 0) object["line"] = record.line;
    object["command"] = record.command.empty() ? json(nullptr) : json(record.command);
    object["arguments"] = record.arguments;
    object["ok"] = !record.failed;
    // Does not depend on failure: a failed command that still gave a result shows both result and
    // error.
    if (record.result != nullptr) object["result"] = resultJson(*record.result);
    if (record.failed) {
        json error = {{"kind", record.kind}, {"message", record.message}};
        // Adds the exception's keys after kind and message in the same object, rather than nesting
        // them.
        if (record.exception != nullptr) error.update(exceptionJson(*record.exception, record.withTraceText));
        object["error"] = std::move(error);
    }
    // Indent -1 gives the compact form, and line breaks inside strings are escaped, so the record
    // stays on one line. Valid non-ASCII text is kept as it is. With the default strict handler, a
    // bad byte would throw instead of being replaced.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}
