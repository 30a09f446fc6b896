// ZelHostCommands: the commands of the host program and how each one calls the adapter.
//
// Every adapter operation is a command of the same name taking the operation's input arguments in
// the interface's order; it gives back its results typed (ZelHostResult), which the executor
// writes as text or JSON. check, stats, reset, help and quit belong to the host itself.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZelHostResult.hpp"

class ZelISRAdapter;

// What a command works on.
struct ZelHostContext {
    ZelISRAdapter& adapter;
    bool quit = false;  // set by quit: no further line is read
};

// Arguments given in a way the command cannot take (a flag that is not true or false, a number
// that is not an int). The executor reports it with the command's usage.
class ZelHostUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Tab completion offers for an argument of a command.
enum class ZelHostCompletes { None, Command, BTDName, PolicyType, PolicyName };

struct ZelHostCommand {
    const char* name;
    const char* arguments;  // as shown in the usage: "type name content [uri]"
    std::size_t minArguments;
    std::size_t maxArguments;
    const char* summary;
    const char* details;  // what each argument is, for help COMMAND; lines end with \n
    const char* example;  // one line that runs the command
    // Runs the command with its arguments (UTF-8), which number between min and max, and gives
    // back its result; a failure is an exception.
    ZelHostResult (*run)(ZelHostContext& context, const std::vector<std::string>& arguments);
    // What Tab offers for the first and the second argument. createBTD and the name of
    // createPolicy name a record that does not exist yet: nothing to offer.
    ZelHostCompletes first = ZelHostCompletes::None;
    ZelHostCompletes second = ZelHostCompletes::None;
};

// Every command, in the order help lists them.
const std::vector<ZelHostCommand>& zelHostCommands();

// The command of that name (names are case-sensitive), or null.
const ZelHostCommand* zelHostFindCommand(const std::string& name);

// Whether a command of that name, in any case, carries settings that can be credentials
// (setRepositoryDetails): the host masks them wherever it shows a line and never keeps the line
// in its history. Any case, since a line in another case is shown and kept all the same.
bool zelHostCarriesSecrets(const std::string& name);

// "usage: createBTD name content [uri]"
std::string zelHostUsage(const ZelHostCommand& command);

// help COMMAND: the usage, the summary, what each argument is, and an example.
void zelHostWriteCommandHelp(std::ostream& out, const ZelHostCommand& command);

// The command list with arguments and summaries, one command a line.
void zelHostWriteCommandList(std::ostream& out);
