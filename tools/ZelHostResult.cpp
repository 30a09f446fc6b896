#include "ZelHostResult.hpp"

#include "ZelHostCheck.hpp"
#include "ZelHostTokenizer.hpp"

namespace {

bool hasLineControl(const std::string& text) {
    return text.find_first_of("\n\r\t") != std::string::npos;
}

// A value after "label: ": quoted only when it would break the line.
std::string showValue(const std::string& text) {
    return hasLineControl(text) ? zelHostQuote(text) : text;
}

// A list item or one field of a service line: quoted when it is empty or holds blanks, so that
// every item stays visible and the fields of a line stay apart.
std::string showWord(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_of(" \n\r\t") == std::string::npos && text[0] != '"';
    return plain ? text : zelHostQuote(text);
}

void writeFields(std::ostream& out, const ZelHostResult& result) {
    for (const auto& [label, value] : result.fields) {
        out << label << ':';
        if (!value.empty()) out << ' ' << showValue(value);
        out << '\n';
    }
}

}  // namespace

const char* zelHostResultTypeName(ZelHostResult::Type type) {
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
            out << result.text;
            break;
        case ZelHostResult::Type::Check:
            if (result.check) zelHostWriteCheckReport(out, *result.check);
            break;
    }
}
