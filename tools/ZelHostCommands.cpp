#include "ZelHostCommands.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "ZelHostTokenizer.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRService.hpp"
#include "ZelWstring.hpp"

namespace {

using Arguments = std::vector<std::string>;

ZelWstring wide(const std::string& utf8) {
    return ZelWstring::fromUtf8(utf8);
}

bool hasLineControl(const std::string& text) {
    return text.find_first_of("\n\r\t") != std::string::npos;
}

// A value after "label: ": quoted only when it would break the line.
std::string showValue(const ZelWstring& value) {
    std::string text = value.toUtf8();
    return hasLineControl(text) ? zelHostQuote(text) : text;
}

// A list item or one field of a service line: quoted when it is empty or holds blanks, so that
// every item stays visible and the fields of a line stay apart.
std::string showWord(const ZelWstring& value) {
    std::string text = value.toUtf8();
    const bool plain = !text.empty() && text.find_first_of(" \n\r\t") == std::string::npos && text[0] != '"';
    return plain ? text : zelHostQuote(text);
}

void writeField(std::ostream& out, const char* label, const ZelWstring& value) {
    out << label << ':';
    if (!value.empty()) out << ' ' << showValue(value);
    out << '\n';
}

void writeBool(std::ostream& out, bool value) {
    out << (value ? "true" : "false") << '\n';
}

void writeOk(std::ostream& out) {
    out << "ok\n";
}

void writeList(std::ostream& out, const std::vector<ZelWstring>& items) {
    if (items.empty()) out << "(none)\n";
    for (const ZelWstring& item : items) out << showWord(item) << '\n';
}

void writeService(std::ostream& out, const ZelISRService& service) {
    out << showWord(service.iName) << ' ' << showWord(service.iNamespace) << ' '
        << showWord(service.iDocument) << '\n';
}

bool parseFlag(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw ZelHostUsageError("flag must be true or false, not '" + text + "'");
}

int parseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw ZelHostUsageError("number must be a whole number from -2147483648 to 2147483647, not '" + text +
                                "'");
    }
    return value;
}

const std::vector<ZelHostCommand> kCommands = {
    // Policies.
    {"createPolicy", "type name content [uri]", 3, 4, "create a policy; prints its URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring uri = a.size() > 3 ? wide(a[3]) : ZelWstring();
         c.adapter.createPolicy(wide(a[0]), wide(a[1]), wide(a[2]), uri);
         writeField(c.out, "uri", uri);
     }},
    {"updatePolicy", "type name content", 3, 3, "replace a policy's content; prints its URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring uri;
         c.adapter.updatePolicy(wide(a[0]), wide(a[1]), wide(a[2]), uri);
         writeField(c.out, "uri", uri);
     }},
    {"policyExists", "type name", 2, 2, "true when the policy exists",
     [](ZelHostContext& c, const Arguments& a) {
         writeBool(c.out, c.adapter.policyExists(wide(a[0]), wide(a[1])));
     }},
    {"getPolicy", "type name", 2, 2, "print a policy's content and URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring content;
         ZelWstring uri;
         c.adapter.getPolicy(wide(a[0]), wide(a[1]), content, uri);
         writeField(c.out, "content", content);
         writeField(c.out, "uri", uri);
     }},
    {"deletePolicy", "type name", 2, 2, "delete a policy",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deletePolicy(wide(a[0]), wide(a[1]));
         writeOk(c.out);
     }},
    {"getPolicyNames", "type", 1, 1, "names of the policies of one type, then joined",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring names;
         writeList(c.out, c.adapter.getPolicyNames(wide(a[0]), names));
         writeField(c.out, "names", names);
     }},
    // Business transaction definitions.
    {"createBTD", "name content [uri]", 2, 3, "create a BTD; prints its URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring uri = a.size() > 2 ? wide(a[2]) : ZelWstring();
         c.adapter.createBTD(wide(a[0]), wide(a[1]), uri);
         writeField(c.out, "uri", uri);
     }},
    {"updateBTD", "name content", 2, 2, "replace a BTD's content; prints its URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring uri;
         c.adapter.updateBTD(wide(a[0]), wide(a[1]), uri);
         writeField(c.out, "uri", uri);
     }},
    {"btdExists", "name", 1, 1, "true when the BTD exists",
     [](ZelHostContext& c, const Arguments& a) { writeBool(c.out, c.adapter.btdExists(wide(a[0]))); }},
    {"getBTD", "name", 1, 1, "print a BTD's content and URI",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring content;
         ZelWstring uri;
         c.adapter.getBTD(wide(a[0]), content, uri);
         writeField(c.out, "content", content);
         writeField(c.out, "uri", uri);
     }},
    {"deleteBTD", "name", 1, 1, "delete a BTD",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deleteBTD(wide(a[0]));
         writeOk(c.out);
     }},
    {"listBTDs", "", 0, 0, "list the URIs of all BTDs",
     [](ZelHostContext& c, const Arguments&) {
         std::vector<ZelWstring> uris;
         c.adapter.listBTDs(uris);
         writeList(c.out, uris);
     }},
    {"getBTDNames", "", 0, 0, "names of all BTDs, then joined",
     [](ZelHostContext& c, const Arguments&) {
         ZelWstring names;
         writeList(c.out, c.adapter.getBTDNames(names));
         writeField(c.out, "names", names);
     }},
    // Integration services.
    {"createService", "s1 s2 s3", 3, 3, "create a service: name, namespace, document",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.createService(wide(a[0]), wide(a[1]), wide(a[2]));
         writeOk(c.out);
     }},
    {"getServices", "", 0, 0, "list services as 'name namespace document'",
     [](ZelHostContext& c, const Arguments&) {
         const std::vector<ZelISRService> services = c.adapter.getServices();
         if (services.empty()) c.out << "(none)\n";
         for (const ZelISRService& service : services) writeService(c.out, service);
     }},
    {"getService", "id", 1, 1, "true and the service, or false",
     [](ZelHostContext& c, const Arguments& a) {
         ZelISRService service{ZelWstring(), ZelWstring(), ZelWstring()};
         const bool found = c.adapter.getService(wide(a[0]), service);
         writeBool(c.out, found);
         if (found) writeService(c.out, service);
     }},
    {"serviceExists", "s1 s2", 2, 2, "true when the service (name, namespace) exists",
     [](ZelHostContext& c, const Arguments& a) {
         writeBool(c.out, c.adapter.serviceExists(wide(a[0]), wide(a[1])));
     }},
    {"deleteService", "id", 1, 1, "delete a service",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deleteService(wide(a[0]));
         writeOk(c.out);
     }},
    // Settings, migration and message flows.
    {"setRepositoryDetails", "s1 s2 s3 flag s4 s5 number", 7, 7,
     "repository settings; flag true/false, number an int",
     [](ZelHostContext& c, const Arguments& a) {
         const bool flag = parseFlag(a[3]);
         const int number = parseInt(a[6]);
         c.adapter.setRepositoryDetails(wide(a[0]), wide(a[1]), wide(a[2]), flag, wide(a[4]), wide(a[5]),
                                        number);
         writeOk(c.out);
     }},
    {"migratePoliciesFromISR", "", 0, 0, "run the policy migration",
     [](ZelHostContext& c, const Arguments&) {
         c.adapter.migratePoliciesFromISR();
         writeOk(c.out);
     }},
    {"stopMessageFlow", "s1 s2 s3 s4", 4, 4, "ask for a message flow to be stopped",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.stopMessageFlow(wide(a[0]), wide(a[1]), wide(a[2]), wide(a[3]));
         writeOk(c.out);
     }},
    // The host's own.
    {"reset", "", 0, 0, "empty the in-memory registry (kind 1 only)",
     [](ZelHostContext& c, const Arguments&) {
         auto* stub = dynamic_cast<ZelISRAdapterStub*>(&c.adapter);
         if (stub == nullptr) {
             throw std::runtime_error("reset works only on the in-memory registry (--container-kind 1)");
         }
         stub->reset();
         writeOk(c.out);
     }},
    {"help", "[command]", 0, 1, "list the commands, or one command's usage",
     [](ZelHostContext& c, const Arguments& a) {
         if (a.empty()) {
             zelHostWriteCommandList(c.out);
             return;
         }
         const ZelHostCommand* command = zelHostFindCommand(a[0]);
         if (command == nullptr) throw ZelHostUsageError("no command named '" + a[0] + "'");
         c.out << zelHostUsage(*command) << "\n  " << command->summary << '\n';
     }},
    {"quit", "", 0, 0, "stop reading commands", [](ZelHostContext& c, const Arguments&) { c.quit = true; }},
};

}  // namespace

const std::vector<ZelHostCommand>& zelHostCommands() {
    return kCommands;
}

const ZelHostCommand* zelHostFindCommand(const std::string& name) {
    for (const ZelHostCommand& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string zelHostUsage(const ZelHostCommand& command) {
    std::string usage = std::string("usage: ") + command.name;
    if (*command.arguments != '\0') usage += std::string(" ") + command.arguments;
    return usage;
}

void zelHostWriteCommandList(std::ostream& out) {
    std::vector<std::string> synopses;
    std::size_t width = 0;
    for (const ZelHostCommand& command : kCommands) {
        std::string synopsis = command.name;
        if (*command.arguments != '\0') synopsis += std::string(" ") + command.arguments;
        width = std::max(width, synopsis.size());
        synopses.push_back(std::move(synopsis));
    }
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        out << "  " << synopses[i] << std::string(width - synopses[i].size() + 2, ' ') << kCommands[i].summary
            << '\n';
    }
}
