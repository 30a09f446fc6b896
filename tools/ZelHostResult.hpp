// ZelHostResult: what one host command gives back, typed, and how the text format writes it.
// The executor writes it as text lines or as part of a JSON object (ZelHostJson).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct ZelHostCheckReport;
struct ZelISRStats;

struct ZelHostResult {
    enum class Type {
        None,      // the operation gives nothing back: "ok"
        String,    // named strings (fields): uri, content
        Bool,      // value
        List,      // items, then named strings (the joined names)
        Services,  // services; with hasFound, found first (getService)
        Text,      // text for a person to read (help)
        Check,     // the report of check
        Stats,     // the operation statistics (stats)
    };
    struct Service {
        std::string name;
        std::string nameSpace;
        std::string document;
    };

    Type type = Type::None;
    // Writes nothing in the text format (quit).
    bool quiet = false;
    std::vector<std::pair<std::string, std::string>> fields;
    bool value = false;
    std::vector<std::string> items;
    bool hasFound = false;
    bool found = false;
    std::vector<Service> services;
    std::string text;
    std::shared_ptr<const ZelHostCheckReport> check;
    std::shared_ptr<const ZelISRStats> stats;
    // A command that ran and has a result but failed all the same (check found something
    // missing): the reason, reported as its error after the result.
    std::string failure;
};

// The JSON name of a result type: "none", "string", "bool", "list", "services", "text", "check",
// "stats".
const char* zelHostResultTypeName(ZelHostResult::Type type);

// The text format: strings as "label: value" lines, booleans as true or false, lists one item a
// line ((none) when empty), services as "name namespace document", ok for none. A value that
// would break the line is quoted; list items and service fields are quoted when empty or when
// they hold blanks.
void zelHostWriteResult(std::ostream& out, const ZelHostResult& result);
