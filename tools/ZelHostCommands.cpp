/*
 * Holds the table that ties each command name to its argument limits, help texts, completion hints
 * and a function that runs it. A run function converts its UTF-8 words to wide strings, calls the
 * adapter in the context, and packs what comes back into a typed result through the small builders
 * ahead of the table. Failures leave as exceptions, with a usage error kept for words that cannot
 * be parsed. The lookup and help functions after the table read the same rows, so a new row shows
 * up in them without further code. The test for credentials is the exception: it has its own copy
 * of one name.
 */
#include "ZelHostCommands.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

#include "ZelHostCheck.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelISRService.hpp"
#include "ZelISRStats.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using Arguments = std::vector<std::string>;

ZelWstring wide(const std::string& utf8) {
    return ZelWstring::fromUtf8(utf8);
}

// Builds a result of labelled texts. The pairs keep the order in which they are given, so
// getPolicy yields content first and then uri.
ZelHostResult strings(std::vector<std::pair<std::string, std::string>> fields) {
    ZelHostResult result;
    result.type = ZelHostResult::Type::String;
    result.fields = std::move(fields);
    return result;
}

ZelHostResult boolean(bool value) {
    ZelHostResult result;
    result.type = ZelHostResult::Type::Bool;
    result.value = value;
    return result;
}

ZelHostResult list(const std::vector<ZelWstring>& items) {
    ZelHostResult result;
    result.type = ZelHostResult::Type::List;
    for (const ZelWstring& item : items) result.items.push_back(item.toUtf8());
    return result;
}

// Filled by position: name, namespace, document. All three are strings, so a swapped pair would
// still compile and come out under the wrong heading.
ZelHostResult::Service record(const ZelISRService& service) {
    return {service.iName.toUtf8(), service.iNamespace.toUtf8(), service.iDocument.toUtf8()};
}

ZelHostResult text(std::string content) {
    ZelHostResult result;
    result.type = ZelHostResult::Type::Text;
    result.text = std::move(content);
    return result;
}

// Exact and case-sensitive: "True", "1" and an empty text all end in the usage error rather than
// counting as false.
bool parseFlag(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw ZelHostUsageError("flag must be true or false, not '" + text + "'");
}

// Accepts the text only if from_chars consumes all of it. "12x" stops at the x, so stop differs
// from end; "2147483648" sets the out-of-range error; "+5" and " 5" fail because from_chars takes
// neither a plus sign nor leading blanks. "-7" gives -7.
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

// Rows are filled by position, in the order of ZelHostCommand's members; a row that ends early
// leaves its completion hints at None. The run functions index their arguments without a check, so
// the caller must compare the count with the row's minimum and maximum first, and those limits
// must change together with the indexes used. The lambdas capture nothing, since run is a plain
// function pointer. The vector is filled during static initialisation, so a static initialiser in
// another source file must not rely on it.
const std::vector<ZelHostCommand> kCommands = {
    // Policies.
    {"createPolicy", "type name content [uri]", 3, 4, "create a policy; prints its URI",
     "type: the policy type; name: the policy name; content: the policy document;\n"
     "uri: the URI to store it under (the registry's default when left out)",
     "createPolicy workload p1 @examples/workload-policy.xml",
     [](ZelHostContext& c, const Arguments& a) {
         // The URI travels both ways: it goes in as the fourth word, or empty when only three were
         // given, and is read again after the call for the printed result. Reading it before the
         // call would show the user's own input.
         ZelWstring uri = a.size() > 3 ? wide(a[3]) : ZelWstring();
         c.adapter.createPolicy(wide(a[0]), wide(a[1]), wide(a[2]), uri);
         return strings({{"uri", uri.toUtf8()}});
     },
     ZelHostCompletes::PolicyType},
    {"updatePolicy", "type name content", 3, 3, "replace a policy's content; prints its URI",
     "type, name: the policy; content: its new document", "updatePolicy workload p1 \"<policy/>\"",
     [](ZelHostContext& c, const Arguments& a) {
         // Starts empty and serves only to receive the URI; this command has no word for one.
         ZelWstring uri;
         c.adapter.updatePolicy(wide(a[0]), wide(a[1]), wide(a[2]), uri);
         return strings({{"uri", uri.toUtf8()}});
     },
     ZelHostCompletes::PolicyType, ZelHostCompletes::PolicyName},
    {"policyExists", "type name", 2, 2, "true when the policy exists", "type, name: the policy",
     "policyExists workload p1",
     [](ZelHostContext& c, const Arguments& a) {
         // A false answer is an ordinary result here, not a failure: only an exception counts as
         // one.
         return boolean(c.adapter.policyExists(wide(a[0]), wide(a[1])));
     },
     ZelHostCompletes::PolicyType, ZelHostCompletes::PolicyName},
    {"getPolicy", "type name", 2, 2, "print a policy's content and URI", "type, name: the policy",
     "getPolicy workload p1",
     [](ZelHostContext& c, const Arguments& a) {
         // Both are filled by the call, so the result must be built after it.
         ZelWstring content;
         ZelWstring uri;
         c.adapter.getPolicy(wide(a[0]), wide(a[1]), content, uri);
         return strings({{"content", content.toUtf8()}, {"uri", uri.toUtf8()}});
     },
     ZelHostCompletes::PolicyType, ZelHostCompletes::PolicyName},
    {"deletePolicy", "type name", 2, 2, "delete a policy", "type, name: the policy",
     "deletePolicy workload p1",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deletePolicy(wide(a[0]), wide(a[1]));
         // Nothing to hand back: returning without an exception is what tells the caller that the
         // deletion went through.
         return ZelHostResult();
     },
     ZelHostCompletes::PolicyType, ZelHostCompletes::PolicyName},
    {"getPolicyNames", "type", 1, 1, "names of the policies of one type, then joined",
     "type: the policy type", "getPolicyNames workload",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring names;
         // One call gives the names twice: as the returned list, which becomes the items, and
         // joined in the argument, which becomes an extra field. The field is added in a later
         // statement because names is filled only once the call has run.
         ZelHostResult result = list(c.adapter.getPolicyNames(wide(a[0]), names));
         result.fields.emplace_back("names", names.toUtf8());
         return result;
     },
     ZelHostCompletes::PolicyType},
    // Business transaction definitions.
    {"createBTD", "name content [uri]", 2, 3, "create a BTD; prints its URI",
     "name: the BTD name; content: its document;\n"
     "uri: the URI to store it under (the registry's default when left out)",
     "createBTD orders \"<btd name='orders'/>\"",
     [](ZelHostContext& c, const Arguments& a) {
         // Same two-way URI as in createPolicy, one place earlier since a BTD has no type: two
         // words leave it empty, a third sets it.
         ZelWstring uri = a.size() > 2 ? wide(a[2]) : ZelWstring();
         c.adapter.createBTD(wide(a[0]), wide(a[1]), uri);
         return strings({{"uri", uri.toUtf8()}});
     }},
    {"updateBTD", "name content", 2, 2, "replace a BTD's content; prints its URI",
     "name: the BTD; content: its new document", "updateBTD orders @orders.xml",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring uri;
         c.adapter.updateBTD(wide(a[0]), wide(a[1]), uri);
         return strings({{"uri", uri.toUtf8()}});
     },
     ZelHostCompletes::BTDName},
    {"btdExists", "name", 1, 1, "true when the BTD exists", "name: the BTD", "btdExists orders",
     [](ZelHostContext& c, const Arguments& a) { return boolean(c.adapter.btdExists(wide(a[0]))); },
     ZelHostCompletes::BTDName},
    {"getBTD", "name", 1, 1, "print a BTD's content and URI", "name: the BTD", "getBTD orders",
     [](ZelHostContext& c, const Arguments& a) {
         ZelWstring content;
         ZelWstring uri;
         c.adapter.getBTD(wide(a[0]), content, uri);
         return strings({{"content", content.toUtf8()}, {"uri", uri.toUtf8()}});
     },
     ZelHostCompletes::BTDName},
    {"deleteBTD", "name", 1, 1, "delete a BTD", "name: the BTD", "deleteBTD orders",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deleteBTD(wide(a[0]));
         return ZelHostResult();
     },
     ZelHostCompletes::BTDName},
    {"listBTDs", "", 0, 0, "list the URIs of all BTDs", "", "listBTDs",
     [](ZelHostContext& c, const Arguments&) {
         // This listing comes back through the argument, unlike getBTDNames, which returns its
         // list.
         std::vector<ZelWstring> uris;
         c.adapter.listBTDs(uris);
         return list(uris);
     }},
    {"getBTDNames", "", 0, 0, "names of all BTDs, then joined", "", "getBTDNames",
     [](ZelHostContext& c, const Arguments&) {
         ZelWstring names;
         // Built like getPolicyNames: the list first, then the joined form that the same call left
         // in names.
         ZelHostResult result = list(c.adapter.getBTDNames(names));
         result.fields.emplace_back("names", names.toUtf8());
         return result;
     }},
    // Integration services.
    {"createService", "s1 s2 s3", 3, 3, "create a service: name, namespace, document",
     "s1: the service name; s2: its namespace; s3: its document (the in-memory registry keeps\n"
     "no services)",
     "createService billing urn:billing \"<service/>\"",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.createService(wide(a[0]), wide(a[1]), wide(a[2]));
         return ZelHostResult();
     }},
    {"getServices", "", 0, 0, "list services as 'name namespace document'", "", "getServices",
     [](ZelHostContext& c, const Arguments&) {
         ZelHostResult result;
         result.type = ZelHostResult::Type::Services;
         for (const ZelISRService& service : c.adapter.getServices())
             result.services.push_back(record(service));
         return result;
     }},
    {"getService", "id", 1, 1, "true and the service, or false", "id: the service's name",
     "getService billing",
     [](ZelHostContext& c, const Arguments& a) {
         ZelISRService service{ZelWstring(), ZelWstring(), ZelWstring()};
         ZelHostResult result;
         result.type = ZelHostResult::Type::Services;
         // Marks the result as the answer to a lookup. Without it, a service that was not found
         // would look the same as a listing with no services.
         result.hasFound = true;
         result.found = c.adapter.getService(wide(a[0]), service);
         // The record is added only on success; otherwise service may still hold the empty strings
         // it was built with.
         if (result.found) result.services.push_back(record(service));
         return result;
     }},
    {"serviceExists", "s1 s2", 2, 2, "true when the service (name, namespace) exists",
     "s1: the service name; s2: its namespace", "serviceExists billing urn:billing",
     [](ZelHostContext& c, const Arguments& a) {
         return boolean(c.adapter.serviceExists(wide(a[0]), wide(a[1])));
     }},
    {"deleteService", "id", 1, 1, "delete a service", "id: the service's name", "deleteService billing",
     [](ZelHostContext& c, const Arguments& a) {
         c.adapter.deleteService(wide(a[0]));
         return ZelHostResult();
     }},
    // Settings, migration and message flows.
    {"setRepositoryDetails", "s1 s2 s3 flag s4 s5 number", 7, 7,
     "repository settings; flag true/false, number an int",
     "s1 to s5: the repository's settings, handed to the Java side in this order with the flag\n"
     "after s3; flag: true or false; number: a whole number from -2147483648 to 2147483647.\n"
     "They may be credentials: the echo and the JSON format show them masked",
     "setRepositoryDetails https://repo.example user secret true store main 30",
     [](ZelHostContext& c, const Arguments& a) {
         // The flag and the number are parsed before the adapter is called, so a word that does
         // not parse raises the usage error with no setting handed over. When both are bad, the
         // flag is the one reported.
         const bool flag = parseFlag(a[3]);
         const int number = parseInt(a[6]);
         // Five of the seven values are plain texts, so the compiler cannot notice two that change
         // places. The order has to stay that of the words: a[3] is the flag between the third and
         // fourth text, a[6] the number at the end.
         c.adapter.setRepositoryDetails(wide(a[0]), wide(a[1]), wide(a[2]), flag, wide(a[4]), wide(a[5]),
                                        number);
         return ZelHostResult();
     }},
    {"migratePoliciesFromISR", "", 0, 0, "run the policy migration", "", "migratePoliciesFromISR",
     [](ZelHostContext& c, const Arguments&) {
         c.adapter.migratePoliciesFromISR();
         return ZelHostResult();
     }},
    {"stopMessageFlow", "s1 s2 s3 s4", 4, 4, "ask for a message flow to be stopped",
     "s1 to s4: the four texts that name the message flow, handed to the Java side in this order",
     "stopMessageFlow server1 app1 flow1 now",
     [](ZelHostContext& c, const Arguments& a) {
         // Four texts of one type: their order is the only thing that tells them apart.
         c.adapter.stopMessageFlow(wide(a[0]), wide(a[1]), wide(a[2]), wide(a[3]));
         return ZelHostResult();
     }},
    // The host's own.
    {"check", "", 0, 0, "is the Java side what the library needs? (JVM-backed registry only)",
     "Looks up every class and method of the library's catalogue in the running JVM and reports\n"
     "each as found or missing (a missing method with the methods of that name the class has),\n"
     "the class path, the Java version, and whether ISRAdapter.getInstance gives an adapter.\n"
     "Fails when anything is missing",
     "check",
     [](ZelHostContext& c, const Arguments&) {
         // The in-memory registry is turned away before an environment is requested, so on that
         // registry this command never turns to ZelJVM.
         if (dynamic_cast<ZelISRAdapterStub*>(&c.adapter) != nullptr) {
             throw std::runtime_error("check works only on the JVM-backed registry (--container-kind 2)");
         }
         // A named local, so that it lives until the check has returned its report. The report
         // holds strings and flags, no JNI references, and can therefore outlast it.
         const ZelJVM::Environment environment;
         return zelHostCheckResult(zelHostCheckJavaSide(environment.get()));
     }},
    {"reset", "", 0, 0, "empty the in-memory registry (kind 1 only)", "", "reset",
     [](ZelHostContext& c, const Arguments&) {
         // The pointer form of dynamic_cast gives null for another kind of adapter, where the
         // reference form would throw std::bad_cast instead of the message below.
         auto* stub = dynamic_cast<ZelISRAdapterStub*>(&c.adapter);
         if (stub == nullptr) {
             throw std::runtime_error("reset works only on the in-memory registry (--container-kind 1)");
         }
         stub->reset();
         return ZelHostResult();
     }},
    {"stats", "", 0, 0, "calls, failures and latency of the operations called so far",
     "One line per operation that has been called: calls, successes, failures, calls in flight\n"
     "and latency percentiles; then the threads attached to the JVM, global references and\n"
     "constructions. --format json gives the failures by kind and the times in nanoseconds\n",
     "stats",
     [](ZelHostContext&, const Arguments&) {
         ZelHostResult result;
         result.type = ZelHostResult::Type::Stats;
         // The figures are taken once, when the command runs, and the result holds them through a
         // shared pointer to const: copies of the result share one set that nobody can alter
         // through it.
         result.stats = std::make_shared<const ZelISRStats>(zelisrStats());
         return result;
     }},
    {"help", "[command]", 0, 1, "list the commands, or one command's arguments and an example",
     "command: the command to explain", "help createBTD",
     [](ZelHostContext&, const Arguments& a) {
         // Collected in a string rather than printed, so that help goes back as a result like the
         // other commands' output.
         std::ostringstream out;
         if (a.empty()) {
             zelHostWriteCommandList(out);
         } else {
             const ZelHostCommand* command = zelHostFindCommand(a[0]);
             // A usage error, not a plain failure, so it is reported along with help's own usage.
             // The name must match exactly: "help createbtd" ends here.
             if (command == nullptr) throw ZelHostUsageError("no command named '" + a[0] + "'");
             zelHostWriteCommandHelp(out, *command);
         }
         return text(out.str());
     },
     ZelHostCompletes::Command},
    {"quit", "", 0, 0, "stop reading commands", "", "quit",
     [](ZelHostContext& c, const Arguments&) {
         // Only raises the flag; the command itself returns normally, and whoever reads the lines
         // has to look at the flag afterwards.
         c.quit = true;
         ZelHostResult result;
         result.quiet = true;
         return result;
     }},
};

}  // namespace

const std::vector<ZelHostCommand>& zelHostCommands() {
    return kCommands;
}

// Compares without regard to ASCII case by lowering each letter of name by hand, independent of
// the locale. kSecret must therefore stay in lower case, and must follow if the command is renamed
// in the table.
bool zelHostCarriesSecrets(const std::string& name) {
    static constexpr char kSecret[] = "setrepositorydetails";
    // sizeof counts the closing zero, hence the minus one: 20 bytes for this name. The test also
    // keeps the index into kSecret within bounds in the loop, and turns away mere prefixes such as
    // "setRepo".
    if (name.size() != sizeof kSecret - 1) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSecret[i]) return false;
    }
    return true;
}

// Walks the table and compares whole names, so an abbreviation finds nothing. The pointer leads
// into kCommands, which is const and never grows, so it stays valid while the program runs.
const ZelHostCommand* zelHostFindCommand(const std::string& name) {
    for (const ZelHostCommand& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string zelHostUsage(const ZelHostCommand& command) {
    std::string usage = std::string("usage: ") + command.name;
    // The blank is added only along with arguments, so a command without them gives "usage:
    // getServices" with nothing trailing.
    if (*command.arguments != '\0') usage += std::string(" ") + command.arguments;
    return usage;
}

void zelHostWriteCommandHelp(std::ostream& out, const ZelHostCommand& command) {
    out << zelHostUsage(command) << "\n  " << command.summary << '\n';
    // Each line of the argument text indented under the usage.
    if (*command.details != '\0') {
        const std::string details = command.details;
        std::size_t start = 0;
        // Cuts the text at each line break. For "a\nb", of size 3, the first round finds the break
        // at 1, writes "a" and sets start to 2; the second finds none, takes 3 as the end, writes
        // "b" and sets start to 4, which ends the loop.
        while (start <= details.size()) {
            std::size_t end = details.find('\n', start);
            if (end == std::string::npos) end = details.size();
            out << "  " << details.substr(start, end - start) << '\n';
            start = end + 1;
        }
    }
    out << "example:\n  " << command.example << '\n';
}

// Needs two passes, because the column where the summaries begin depends on the longest synopsis.
// The first builds the synopses and finds the width, the second writes them in the same order, so
// index i means the same command in both vectors.
void zelHostWriteCommandList(std::ostream& out) {
    std::vector<std::string> synopses;
    std::size_t width = 0;
    for (const ZelHostCommand& command : kCommands) {
        std::string synopsis = command.name;
        if (*command.arguments != '\0') synopsis += std::string(" ") + command.arguments;
        // Must come before the move below, which may leave synopsis empty.
        width = std::max(width, synopsis.size());
        synopses.push_back(std::move(synopsis));
    }
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        // Pads to the longest synopsis plus two blanks. That of setRepositoryDetails has 47
        // characters, so "check" with 5 gets 44 blanks. The subtraction is unsigned and cannot
        // wrap, since width is the maximum over these same strings.
        out << "  " << synopses[i] << std::string(width - synopses[i].size() + 2, ' ') << kCommands[i].summary
            << '\n';
    }
}
