/*
 * Keeps policies and business transaction definitions in two member containers: policies nested by
 * type and then name, definitions by name alone. A record carries its content and a URI, which is
 * either supplied at creation or built from a fixed prefix; later updates replace the content and
 * hand the stored URI back to the caller. The store operations run as a lambda under zel::counted
 * and open an InMemoryTrace, which storeFailure needs to raise a recoverable exception when a
 * lookup goes the wrong way. Service, repository, migration and message flow calls are counted but
 * leave the stores alone and return nothing, false or an empty list.
 */
#include "ZelISRAdapterStub.hpp"

#include <cstdint>
#include <cwchar>
#include <utility>

#include "ZelLog.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelNameList.hpp"
#include "ZelOperationStats.hpp"
#include "ZelOperationTrace.hpp"
#include "ZelRaise.hpp"
#include "ZelTrace.hpp"

namespace {

constexpr const char* kRaiseFile = "registry/ZelISRAdapterStub";

using ZelMessageNumbers::iBTDReadFailure;
using ZelMessageNumbers::iPolicyOrBTDUpdateFailure;

constexpr const char* kPolicyExists = "The specified policy already exists";
constexpr const char* kPolicyMissing = "The specified policy does not exist";
constexpr const char* kBTDToUpdateMissing = "The specified business transaction definition does not exist";
constexpr const char* kBTDMissing = "Business transation definition does not exist";

// Both prefixes end in a slash, so the code that builds a URI appends the next part directly. With
// type "T1" and name "gold" the policy URI becomes /apiv1/policy/T1/gold.
constexpr const wchar_t* kPolicyUriPrefix = L"/apiv1/policy/";
constexpr const wchar_t* kBTDUriPrefix = L"/apiv1/business/businesstransactions/";

// A store failure: the "Throwing exception" record, then a recoverable exception carrying the
// message text twice and the identifying arguments of the record.
template <typename... Ids>
[[noreturn]] void storeFailure(const zel::InMemoryTrace& trace, int line, std::uint32_t messageNumber,
                               const char* text, const Ids&... ids) {
    // The line number comes in as a parameter because __LINE__ written here would give the same
    // value for all callers; passed from the call site, it tells which check failed. Since the
    // function never returns, callers may use the iterator or pointer they just tested without an
    // else branch.
    zel::raise(zel::RaiseRequest::traced(zel::ExceptionKind::Recoverable, trace.function(), trace.id(),
                                         {kRaiseFile, line}, messageNumber, text),
               text, text, ids...);
}

}  // namespace

ZelISRAdapterStub::ZelISRAdapterStub() = default;

// The base is named explicitly because a hand-written copy constructor would otherwise
// default-construct it. The containers hold their records by value, so later changes to one
// adapter's records do not show in the other.
ZelISRAdapterStub::ZelISRAdapterStub(const ZelISRAdapterStub& other)
    : ZelISRAdapter(other), iPolicies(other.iPolicies), iBTDs(other.iBTDs) {}

ZelISRAdapterStub& ZelISRAdapterStub::operator=(const ZelISRAdapterStub& other) {
    if (this != &other) {
        iPolicies = other.iPolicies;
        iBTDs = other.iBTDs;
    }
    return *this;
}

ZelISRAdapterStub::~ZelISRAdapterStub() {
    clearRegistration();
}

ZelISRAdapterStub::PolicyRecord* ZelISRAdapterStub::findPolicy(const ZelWstring& type,
                                                               const ZelWstring& name) {
    // Uses find instead of operator[] so that asking about an unknown type does not leave an empty
    // group behind.
    auto group = iPolicies.find(type);
    if (group == iPolicies.end()) return nullptr;
    auto record = group->second.find(name);
    // An unknown type and an unknown name both give nullptr, so callers cannot tell them apart.
    // The pointer refers to the stored record itself: writing through it changes the store, and it
    // must not be used after that record is erased or the store is cleared.
    return record == group->second.end() ? nullptr : &record->second;
}

// ---- policies ----

void ZelISRAdapterStub::createPolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    // The lambda's result becomes the method's result, so void and value-returning operations
    // share this form. Capturing by reference is what lets assignments to uri inside the lambda
    // reach the caller.
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::createPolicy, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::createPolicy", type, name, content, uri);
        // operator[] adds the group when this is the first policy of its type. A group added here
        // is empty, so the duplicate check below can fail only for a group that was there before.
        PolicyGroup& group = iPolicies[type];
        if (group.find(name) != group.end()) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kPolicyExists, type, name);
        }
        // Works on a copy so that the caller's uri changes only after the record has been stored.
        // A non-empty uri is kept as given; an empty one asks for a generated URI.
        ZelWstring storedUri = uri;
        if (storedUri.empty()) {
            // Reserves the exact final length, the extra 1 being the slash between type and name.
            // For "T1" and "gold" that is 14 + 2 + 1 + 4 = 21 characters.
            storedUri.reserve(std::wcslen(kPolicyUriPrefix) + type.length() + 1 + name.length());
            storedUri = kPolicyUriPrefix;
            storedUri += type;
            storedUri += L"/";
            storedUri += name;
        }
        // The record must get its copy of storedUri before the next line moves the string out to
        // the caller.
        group.emplace(name, PolicyRecord{type, name, content, storedUri});
        uri = std::move(storedUri);
    });
}

void ZelISRAdapterStub::updatePolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::updatePolicy, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::updatePolicy", type, name, content, uri);
        PolicyRecord* record = findPolicy(type, name);
        if (record == nullptr) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
        }
        // Only the content changes. A uri passed in by the caller is not stored but overwritten
        // with the one fixed at creation, so a policy keeps its URI across updates.
        record->content = content;
        uri = record->uri;
    });
}

bool ZelISRAdapterStub::policyExists(const ZelWstring& type, const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::policyExists, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::policyExists", type, name);
        const bool exists = findPolicy(type, name) != nullptr;
        trace.result(exists);
        return exists;
    });
}

void ZelISRAdapterStub::getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                                  ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getPolicy, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::getPolicy", type, name);
        PolicyRecord* record = findPolicy(type, name);
        if (record == nullptr) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
        }
        // Both outputs are assigned after the check, so a missing policy leaves the caller's
        // strings as they were.
        content = record->content;
        uri = record->uri;
    });
}

void ZelISRAdapterStub::deletePolicy(const ZelWstring& type, const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::deletePolicy, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::deletePolicy", type, name);
        // Does its own two-step lookup instead of calling findPolicy, because erasing needs the
        // group and an iterator into it, not just a pointer to the record.
        auto group = iPolicies.find(type);
        if (group == iPolicies.end()) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
        }
        auto record = group->second.find(name);
        if (record == group->second.end()) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
        }
        group->second.erase(record);  // the type group stays, even when empty
    });
}

std::vector<ZelWstring> ZelISRAdapterStub::getPolicyNames(const ZelWstring& type, ZelWstring& names) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getPolicyNames, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::getPolicyNames", type, names);
        std::vector<ZelWstring> result;
        auto group = iPolicies.find(type);
        // A type without a group is not an error: the result is empty and names is left as the
        // caller passed it. A type whose policies were all deleted still has its group, so it
        // takes this branch with zero entries.
        if (group != iPolicies.end()) {
            result.reserve(group->second.size());
            for (const auto& entry : group->second) result.push_back(entry.first);
            zel::joinNames(names, result);
        }
        trace.result(static_cast<std::uint64_t>(result.size()));
        return result;
    });
}

// ---- business transaction definitions ----

void ZelISRAdapterStub::createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::createBTD, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::createBTD", name, content, uri);
        auto record = iBTDs.find(name);
        // Unlike createPolicy, creating a name that already exists is not a failure but an update.
        // The stored URI wins over one supplied by the caller, which is replaced by it.
        if (record != iBTDs.end()) {
            record->second.content = content;
            uri = record->second.uri;
            trace.trace("Updated existing business transaction definition", uri);
        } else {
            ZelWstring storedUri = uri;
            if (storedUri.empty()) {
                // No separator is counted because the name follows the prefix directly: "pay"
                // needs 37 + 3 = 40 characters.
                storedUri.reserve(std::wcslen(kBTDUriPrefix) + name.length());
                storedUri = kBTDUriPrefix;
                storedUri += name;
            }
            iBTDs.emplace(name, BTDRecord{name, content, storedUri});
            uri = std::move(storedUri);
            trace.trace("Created new business transaction definition", uri);
        }
    });
}

void ZelISRAdapterStub::updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::updateBTD, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::updateBTD", name, content, uri);
        auto record = iBTDs.find(name);
        // This is where updateBTD differs from createBTD: an unknown name raises and nothing is
        // added.
        if (record == iBTDs.end()) {
            storeFailure(trace, __LINE__, iPolicyOrBTDUpdateFailure, kBTDToUpdateMissing, name);
        }
        record->second.content = content;
        uri = record->second.uri;
        trace.trace("Updated existing business transaction definition", uri);
    });
}

bool ZelISRAdapterStub::btdExists(const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::btdExists, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::btdExists", name);
        const bool exists = iBTDs.find(name) != iBTDs.end();
        trace.result(exists);
        return exists;
    });
}

void ZelISRAdapterStub::getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getBTD, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::getBTD", name, content, uri);
        auto record = iBTDs.find(name);
        // Raises before either output is assigned. The message number is iBTDReadFailure, which
        // deleteBTD shares, while updateBTD reports a missing definition under
        // iPolicyOrBTDUpdateFailure.
        if (record == iBTDs.end()) storeFailure(trace, __LINE__, iBTDReadFailure, kBTDMissing, name);
        content = record->second.content;
        uri = record->second.uri;
    });
}

void ZelISRAdapterStub::deleteBTD(const ZelWstring& name) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::deleteBTD, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::deleteBTD", name);
        auto record = iBTDs.find(name);
        if (record == iBTDs.end()) storeFailure(trace, __LINE__, iBTDReadFailure, kBTDMissing, name);
        iBTDs.erase(record);
    });
}

void ZelISRAdapterStub::listBTDs(std::vector<ZelWstring>& uris) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::listBTDs, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::listBTDs");
        // Results are appended, so URIs already in the caller's vector stay in front. With 2
        // entries present and 3 definitions stored, room is made for 5.
        uris.reserve(uris.size() + iBTDs.size());
        for (const auto& entry : iBTDs) {
            trace.trace("Adding URI to result", entry.second.uri);
            uris.push_back(entry.second.uri);
        }
    });
}

std::vector<ZelWstring> ZelISRAdapterStub::getBTDNames(ZelWstring& names) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getBTDNames, [&] {
        zel::InMemoryTrace trace("ZelISRAdapterStub::getBTDNames");
        std::vector<ZelWstring> result;
        result.reserve(iBTDs.size());
        // Drops the caller's previous text before the joined list is written, so with no
        // definitions stored nothing of the old value is carried into joinNames.
        names.clear();
        for (const auto& entry : iBTDs) {
            trace.trace("Adding name to result", entry.first);
            result.push_back(entry.first);
        }
        zel::joinNames(names, result);
        return result;
    });
}

void ZelISRAdapterStub::reset() {
    // Clears both stores without going through zel::counted, so unlike the operations above it is
    // traced but passes no operation to the statistics.
    zel::InMemoryTrace trace("ZelISRAdapter::reset");
    iPolicies.clear();
    iBTDs.clear();
}

// ---- operations the in-memory registry does not serve: no effect, no record ----

void ZelISRAdapterStub::migratePoliciesFromISR() {
    // The empty lambda keeps the call in the operation statistics although nothing is done. No
    // InMemoryTrace is opened, here or in the methods below.
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::migratePoliciesFromISR, [&] {});
}

void ZelISRAdapterStub::setRepositoryDetails(const ZelWstring&, const ZelWstring&, const ZelWstring&, bool,
                                             const ZelWstring&, const ZelWstring&, int) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::setRepositoryDetails, [&] {});
}

void ZelISRAdapterStub::createService(const ZelWstring&, const ZelWstring&, const ZelWstring&) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::createService, [&] {});
}

std::vector<ZelISRService> ZelISRAdapterStub::getServices() {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getServices,
                        [&] { return std::vector<ZelISRService>{}; });
}

bool ZelISRAdapterStub::getService(const ZelWstring&, ZelISRService&) {
    // Callers must go by the return value: the service argument is unnamed and is never filled in.
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::getService, [&] { return false; });
}

bool ZelISRAdapterStub::serviceExists(const ZelWstring&, const ZelWstring&) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::serviceExists, [&] { return false; });
}

void ZelISRAdapterStub::deleteService(const ZelWstring&) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::deleteService, [&] {});
}

void ZelISRAdapterStub::stopMessageFlow(const ZelWstring&, const ZelWstring&, const ZelWstring&,
                                        const ZelWstring&) {
    return zel::counted(ZelISRRegistry::InMemory, ZelISROperation::stopMessageFlow, [&] {});
}
