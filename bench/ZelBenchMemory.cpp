// The in-memory registry against a bare std::map of std::wstring that does the same store work,
// and the cost of tracing: one operation at trace levels 2, 3 and 4 with a sink that discards
// records, with the heap allocations and records of each operation counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZelBenchCommon.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterStub.hpp"
#include "ZelLog.hpp"
#include "ZelWstring.hpp"

namespace {

// ---- the baseline: the same store in plain standard containers ---------------------------

class BareStore {
public:
    // The uri parameter works both ways: an empty one is filled with the default path, a non-empty
    // one is stored as given. A name already present under the type throws before uri or the store
    // is changed, unlike createBTD, which overwrites.
    void createPolicy(const std::wstring& type, const std::wstring& name, const std::wstring& content,
                      std::wstring& uri) {
        // operator[] adds an empty group for a new type. Holding the reference lets the duplicate
        // check and the insert below share one lookup of the type.
        auto& group = iPolicies[type];
        if (group.find(name) != group.end()) throw std::runtime_error("policy exists");
        if (uri.empty()) {
            static const std::wstring prefix = L"/apiv1/policy/";
            // Reserving the final length up front lets the appends below run without growing the
            // buffer. For type BenchType and name rec-0000500+ that is 14 + 9 + 1 + 12 = 36
            // characters.
            uri.reserve(prefix.size() + type.size() + 1 + name.size());
            uri = prefix;
            uri += type;
            uri += L'/';
            uri += name;
        }
        group.emplace(name, Policy{type, name, content, uri});
    }
    bool policyExists(const std::wstring& type, const std::wstring& name) const {
        return find(type, name) != nullptr;
    }
    // A missing type or name throws before either output is assigned, so the caller's strings keep
    // their old values.
    void getPolicy(const std::wstring& type, const std::wstring& name, std::wstring& content,
                   std::wstring& uri) const {
        const Policy* policy = find(type, name);
        if (policy == nullptr) throw std::runtime_error("no policy");
        // Copy assignment can reuse the buffer the caller's string already has. runBare passes the
        // same two strings on each pass, so the cost of growing them need not recur.
        content = policy->content;
        uri = policy->uri;
    }
    void deletePolicy(const std::wstring& type, const std::wstring& name) {
        auto group = iPolicies.find(type);
        // The end() test must come first, because the right-hand side dereferences group. Erasing
        // the last name leaves an empty group behind for the type, which lookups treat the same as
        // a missing one.
        if (group == iPolicies.end() || group->second.erase(name) == 0) throw std::runtime_error("no policy");
    }
    // Returns the names in key order and also appends them to names, separated by spaces. names is
    // not cleared here, so a caller that wants only this type's names passes an empty string. An
    // unknown type gives an empty vector and leaves names as it was.
    std::vector<std::wstring> getPolicyNames(const std::wstring& type, std::wstring& names) const {
        std::vector<std::wstring> result;
        auto group = iPolicies.find(type);
        if (group != iPolicies.end()) {
            result.reserve(group->second.size());
            for (const auto& entry : group->second) {
                appendName(names, entry.first);
                result.push_back(entry.first);
            }
        }
        return result;
    }

    // Creating a name that exists is an update: the content is replaced, the stored URI is kept,
    // and uri is overwritten with it whatever the caller passed. Only a new name uses the caller's
    // uri or the default path.
    void createBTD(const std::wstring& name, const std::wstring& content, std::wstring& uri) {
        auto found = iBTDs.find(name);
        if (found != iBTDs.end()) {
            found->second.content = content;
            uri = found->second.uri;
            return;
        }
        if (uri.empty()) {
            static const std::wstring prefix = L"/apiv1/business/businesstransactions/";
            uri.reserve(prefix.size() + name.size());
            uri = prefix;
            uri += name;
        }
        iBTDs.emplace(name, BTD{name, content, uri});
    }
    bool btdExists(const std::wstring& name) const { return iBTDs.find(name) != iBTDs.end(); }
    void getBTD(const std::wstring& name, std::wstring& content, std::wstring& uri) const {
        auto found = iBTDs.find(name);
        if (found == iBTDs.end()) throw std::runtime_error("no BTD");
        content = found->second.content;
        uri = found->second.uri;
    }
    void deleteBTD(const std::wstring& name) {
        // erase by key returns the number of entries removed, 0 or 1 in a map, so one lookup both
        // deletes the entry and detects a missing name.
        if (iBTDs.erase(name) == 0) throw std::runtime_error("no BTD");
    }
    std::vector<std::wstring> getBTDNames(std::wstring& names) const {
        std::vector<std::wstring> result;
        result.reserve(iBTDs.size());
        // Whatever the caller had in names is dropped, so the joined string holds just the BTD
        // names, in key order.
        names.clear();
        for (const auto& entry : iBTDs) {
            result.push_back(entry.first);
            appendName(names, entry.first);
        }
        return result;
    }

private:
    struct Policy {
        std::wstring type, name, content, uri;
    };
    struct BTD {
        std::wstring name, content, uri;
    };

    // The separator goes in front of a name, and only when something is already there: "a" then
    // "b" gives "a b", with no space at either end. A name that itself contains a space can't be
    // told apart in the joined string, but it stays whole in the returned vector.
    static void appendName(std::wstring& names, const std::wstring& name) {
        if (!names.empty()) names += L' ';
        names += name;
    }
    // Uses map::find on both levels, so a lookup doesn't create a group for an unknown type. The
    // returned pointer refers to the map's own entry and is valid until that entry is erased;
    // inserting others doesn't move it.
    const Policy* find(const std::wstring& type, const std::wstring& name) const {
        auto group = iPolicies.find(type);
        if (group == iPolicies.end()) return nullptr;
        auto found = group->second.find(name);
        return found == group->second.end() ? nullptr : &found->second;
    }

    // Keyed by type, then by name, so a name need only be unique within its type.
    std::map<std::wstring, std::map<std::wstring, Policy>> iPolicies;
    std::map<std::wstring, BTD> iBTDs;
};

// ---- the stores -----------------------------------------------------------------------------

const std::wstring kType = L"BenchType";

// Zero padding to seven digits makes string order match numeric order for indexes below
// 10,000,000: 500 gives rec-0000500, which sorts after rec-0000499. The buffer of 32 also holds a
// 20-digit index with its prefix and terminator.
std::wstring recordName(std::size_t index) {
    wchar_t text[32];
    std::swprintf(text, 32, L"rec-%07zu", index);
    return text;
}

// Both stores filled with count policies (all of kType) and count BTDs, built on first use.
struct Stores {
    // A null pointer also marks an entry that stores() has not filled yet.
    std::unique_ptr<ZelISRAdapterStub> adapter;
    BareStore bare;
};

// Keeps one filled pair per count for the life of the process, so benchmarks with the same count
// share it and must leave its records as they found them. The returned reference stays good when
// another count is added, since std::map doesn't move its elements.
Stores& stores(std::size_t count) {
    static std::map<std::size_t, Stores> all;
    Stores& s = all[count];
    if (!s.adapter) {
        s.adapter = std::make_unique<ZelISRAdapterStub>();
        const ZelWstring type(kType);
        for (std::size_t i = 0; i < count; ++i) {
            const std::wstring name = recordName(i);
            const std::wstring policy = L"<policy>" + name + L"</policy>";
            const std::wstring btd = L"<btd>" + name + L"</btd>";
            ZelWstring zelUri;
            std::wstring uri;
            s.adapter->createPolicy(type, ZelWstring(name), ZelWstring(policy), zelUri);
            s.bare.createPolicy(kType, name, policy, uri);
            // createPolicy has filled the URIs. Without clearing them, the bare createBTD would
            // take the policy's path as a caller-supplied URI and store it with the BTD.
            zelUri.clear();
            uri.clear();
            s.adapter->createBTD(ZelWstring(name), ZelWstring(btd), zelUri);
            s.bare.createBTD(name, btd, uri);
        }
    }
    return s;
}

// ---- benchmarks ---------------------------------------------------------------------------
//
// A create gets a new, empty uri each time, as a caller that wants the default URI passes one.

using benchmark::State;
using zelbench::OperationCounters;

// Creation is paired with deletion so that each iteration starts with the same number of records,
// however many iterations the library chooses.
enum class Op {
    CreateDeletePolicy,
    GetPolicy,
    PolicyExists,
    GetPolicyNames,
    CreateDeleteBTD,
    GetBTD,
    BtdExists,
    GetBTDNames
};

// The store is filled and the arguments are converted to ZelWstring before the loop, and the
// switch sits outside it, so neither is part of the measured time. runBare mirrors this case by
// case; a change to one needs the same change in the other to keep the pair comparable.
void runAdapter(State& state, Op op, std::size_t count) {
    ZelISRAdapter& a = *stores(count).adapter;
    const ZelWstring type(kType);
    // Takes a record from the middle of the filled range: a count of 1000 gives rec-0000500.
    const ZelWstring existing(recordName(count / 2));
    const ZelWstring fresh(recordName(count / 2) + L"+");
    const ZelWstring text(L"<policy>new</policy>");
    ZelWstring content;
    ZelWstring uri;
    OperationCounters counters(state);
    switch (op) {
        case Op::CreateDeletePolicy:
            for (auto _ : state) {
                ZelWstring created;
                a.createPolicy(type, fresh, text, created);
                a.deletePolicy(type, fresh);
            }
            break;
        case Op::GetPolicy:
            for (auto _ : state) a.getPolicy(type, existing, content, uri);
            break;
        case Op::PolicyExists:
            // DoNotOptimize makes the result count as used, so the compiler can't discard it as
            // dead.
            for (auto _ : state) benchmark::DoNotOptimize(a.policyExists(type, existing));
            break;
        case Op::GetPolicyNames:
            for (auto _ : state) {
                ZelWstring names;
                benchmark::DoNotOptimize(a.getPolicyNames(type, names));
            }
            break;
        case Op::CreateDeleteBTD:
            for (auto _ : state) {
                ZelWstring created;
                a.createBTD(fresh, text, created);
                a.deleteBTD(fresh);
            }
            break;
        case Op::GetBTD:
            for (auto _ : state) a.getBTD(existing, content, uri);
            break;
        case Op::BtdExists:
            for (auto _ : state) benchmark::DoNotOptimize(a.btdExists(existing));
            break;
        case Op::GetBTDNames:
            for (auto _ : state) {
                ZelWstring names;
                benchmark::DoNotOptimize(a.getBTDNames(names));
            }
            break;
    }
}

void runBare(State& state, Op op, std::size_t count) {
    BareStore& b = stores(count).bare;
    const std::wstring existing = recordName(count / 2);
    // The suffix gives a name the fill didn't create. In the bare map rec-0000500+ sorts between
    // rec-0000500 and rec-0000501, so the insert lands in the middle of the tree and not at an
    // end.
    const std::wstring fresh = recordName(count / 2) + L"+";
    const std::wstring text(L"<policy>new</policy>");
    std::wstring content;
    std::wstring uri;
    OperationCounters counters(state);
    switch (op) {
        case Op::CreateDeletePolicy:
            for (auto _ : state) {
                std::wstring created;
                b.createPolicy(kType, fresh, text, created);
                b.deletePolicy(kType, fresh);
            }
            break;
        case Op::GetPolicy:
            for (auto _ : state) b.getPolicy(kType, existing, content, uri);
            break;
        case Op::PolicyExists:
            for (auto _ : state) benchmark::DoNotOptimize(b.policyExists(kType, existing));
            break;
        case Op::GetPolicyNames:
            for (auto _ : state) {
                // Must be new in each iteration, because the bare getPolicyNames appends; a string
                // kept across iterations would grow with each pass.
                std::wstring names;
                benchmark::DoNotOptimize(b.getPolicyNames(kType, names));
            }
            break;
        case Op::CreateDeleteBTD:
            for (auto _ : state) {
                std::wstring created;
                b.createBTD(fresh, text, created);
                b.deleteBTD(fresh);
            }
            break;
        case Op::GetBTD:
            for (auto _ : state) b.getBTD(existing, content, uri);
            break;
        case Op::BtdExists:
            for (auto _ : state) benchmark::DoNotOptimize(b.btdExists(existing));
            break;
        case Op::GetBTDNames:
            for (auto _ : state) {
                std::wstring names;
                benchmark::DoNotOptimize(b.getBTDNames(names));
            }
            break;
    }
}

// The same in-memory getBTD at a given trace level, with the discarding sink.
void runTraced(State& state, int level) {
    ZelISRAdapter& a = *stores(1000).adapter;
    // The same record that runAdapter reads for a count of 1000, so these figures can be set
    // beside that getBTD run.
    const ZelWstring existing(recordName(500));
    ZelWstring content;
    ZelWstring uri;
    // Created after stores(), so a first-use fill runs before this level is set. It needs a name:
    // an unnamed temporary would be destroyed before the loop starts.
    zelbench::TraceLevel trace(level);
    OperationCounters counters(state);
    for (auto _ : state) a.getBTD(existing, content, uri);
}

// One key comparison, as the ordered maps make it: ZelWstring::compare (through ZelWstringLess)
// against std::wstring's operator<.
void partCompare(State& state, bool adapter) {
    // rec-0000500 and rec-0000499 share their first eight characters and differ at the ninth, 5
    // against 4, so the comparison has to walk the common prefix before it can answer false.
    const std::wstring a = recordName(500);
    const std::wstring b = recordName(499);
    if (adapter) {
        const ZelWstring za(a);
        const ZelWstring zb(b);
        const ZelWstringLess less;
        for (auto _ : state) {
            benchmark::DoNotOptimize(less(za, zb));
            // Makes the compiler assume memory has changed, so it must read the characters again
            // and can't compute the comparison once ahead of the loop.
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(a < b);
            benchmark::ClobberMemory();
        }
    }
}

// Each group runs all its rounds before the next; in a round the adapter runs right before its
// baseline.
void registerBenchmarks(int rounds) {
    struct Named {
        const char* name;
        Op op;
    };
    const Named ops[] = {{"createPolicy+deletePolicy", Op::CreateDeletePolicy},
                         {"getPolicy", Op::GetPolicy},
                         {"policyExists", Op::PolicyExists},
                         {"getPolicyNames", Op::GetPolicyNames},
                         {"createBTD+deleteBTD", Op::CreateDeleteBTD},
                         {"getBTD", Op::GetBTD},
                         {"btdExists", Op::BtdExists},
                         {"getBTDNames", Op::GetBTDNames}};
    using zelbench::inRound;
    for (const std::size_t count : {1000u, 100000u}) {
        for (int r = 0; r < rounds; ++r) {
            for (const Named& named : ops) {
                const std::string base = std::string("BM_mem_") + named.name + "/" + std::to_string(count);
                // Copied so that the lambdas can capture op and count by value. They run from
                // RunSpecifiedBenchmarks, after this function has returned and the ops array is
                // gone. For the same reason no store is filled during registration, and a count
                // that is filtered out costs nothing.
                const Op op = named.op;
                benchmark::RegisterBenchmark(inRound(base + "/adapter", r).c_str(),
                                             [op, count](State& s) { runAdapter(s, op, count); });
                benchmark::RegisterBenchmark(inRound(base + "/bare", r).c_str(),
                                             [op, count](State& s) { runBare(s, op, count); });
            }
        }
    }
    for (int r = 0; r < rounds; ++r) {
        benchmark::RegisterBenchmark(inRound("BM_mem_part_compare/adapter", r).c_str(),
                                     [](State& s) { partCompare(s, true); });
        benchmark::RegisterBenchmark(inRound("BM_mem_part_compare/bare", r).c_str(),
                                     [](State& s) { partCompare(s, false); });
        for (const int level : {2, 3, 4}) {
            benchmark::RegisterBenchmark(
                inRound("BM_trace_mem_getBTD/level:" + std::to_string(level), r).c_str(),
                [level](State& s) { runTraced(s, level); });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ZelLog::iEffectiveLogFilter.store(2);
    ZelLog::setSink(&zelbench::discardingSink());
    // Rounds are taken from the command line before Initialize parses it, because the number is
    // needed to register the benchmarks, and they must be registered before
    // RunSpecifiedBenchmarks.
    registerBenchmarks(zelbench::takeRounds(argc, argv));
    benchmark::Initialize(&argc, argv);
    // An argument still left after both parsers have run ends the program with status 1 before
    // anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
