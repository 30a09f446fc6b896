// Runs host commands in the JSON format and reads every record back with a JSON reader, for the
// JSON tests of both registries: each case is a command line and what its record must say.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ZelHostExecutor.hpp"
#include "ZelISRAdapter.hpp"

struct ZelHostJsonCase {
    const char* line;
    const char* type;           // the result's type when the command succeeds; null when it fails
    const char* errorKind;      // when it fails: recoverable, fatal, usage, input, check, host
    const char* messageNumber;  // a registry failure's message number; null for none
    std::function<void(const nlohmann::json&)> more;  // further checks of the record, or empty
};

// Runs the cases' lines as one script, in order, and checks each record against its case: one
// record a line, each a JSON object that a JSON reader takes, with line, command, arguments, ok,
// and the result (typed) or the error (kind, message; number, function and inserts for the
// registry's own). Returns the run's status.
inline int zelHostExpectJsonRecords(ZelISRAdapter& adapter, const std::vector<ZelHostJsonCase>& cases) {
    std::string script;
    for (const ZelHostJsonCase& c : cases) script += std::string(c.line) + '\n';
    std::ostringstream out;
    std::ostringstream errors;
    ZelHostExecutorOptions options;
    options.format = ZelHostExecutorOptions::Format::Json;
    options.errors = &errors;
    ZelHostExecutor executor(adapter, out, options);
    std::istringstream in(script);
    const int status = executor.run(in);
    EXPECT_EQ(errors.str(), "") << "the JSON format writes every failure into its record";

    std::istringstream records(out.str());
    std::size_t index = 0;
    for (std::string text; std::getline(records, text); ++index) {
        if (index >= cases.size()) {
            ADD_FAILURE() << "a record too many: " << text;
            break;
        }
        const ZelHostJsonCase& c = cases[index];
        SCOPED_TRACE(std::string("line: ") + c.line + "\nrecord: " + text);
        nlohmann::json record;
        try {
            record = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            ADD_FAILURE() << "not JSON: " << e.what();
            continue;
        }
        if (!record.is_object() || !record.contains("arguments") || !record.at("arguments").is_array()) {
            ADD_FAILURE() << "not a record with arguments";
            continue;
        }
        EXPECT_EQ(record.at("line"), index + 1);
        const bool ok = c.type != nullptr;
        EXPECT_EQ(record.at("ok"), ok);
        if (ok) {
            EXPECT_EQ(record.at("result").at("type"), std::string(c.type));
            EXPECT_FALSE(record.contains("error"));
        } else {
            const nlohmann::json& error = record.at("error");
            EXPECT_EQ(error.at("kind"), std::string(c.errorKind));
            EXPECT_TRUE(error.at("message").is_string());
            if (c.messageNumber != nullptr) {
                EXPECT_EQ(error.at("messageNumber"), std::string(c.messageNumber));
                EXPECT_TRUE(error.at("function").is_string());
                EXPECT_TRUE(error.at("inserts").is_array());
            } else {
                EXPECT_FALSE(error.contains("messageNumber"));
            }
        }
        if (c.more) c.more(record);
    }
    EXPECT_EQ(index, cases.size()) << "one record a command";
    return status;
}
