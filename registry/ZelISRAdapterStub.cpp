/*
 * Policies are kept two levels deep, by type and then by name, and business transaction
 * definitions one level deep, by name. An operation on these maps looks its key up first, then
 * either leaves through storeFailure or changes the record and fills the out-parameters, so a miss
 * is found before anything of the caller's is overwritten. A URI is settled once, when the record
 * is created, from the caller's value or from a prefix plus the key; later updates and reads hand
 * that stored value back. Trace records are written around this work only while tracing is on, and
 * an operation that throws writes no exit record here.
 */
#include "ZelISRAdapterStub.hpp"

#include <cstdint>
#include <cwchar>
#include <utility>

#include "ZelLog.hpp"
#include "ZelNameList.hpp"
#include "ZelRaise.hpp"
#include "ZelTrace.hpp"

namespace {

constexpr const char* kRaiseFile = "registry/ZelISRAdapterStub";

// This number covers every policy failure, reads and deletions included, and also updateBTD on a
// missing name. The second number is used by getBTD and deleteBTD, so a caller that tests for a
// missing definition meets a different number depending on the operation it called.
constexpr std::uint32_t kPolicyOrBTDUpdateFailure = 0xC0000841;
constexpr std::uint32_t kBTDReadFailure = 0xC0000840;

constexpr const char* kPolicyExists = "The specified policy already exists";
constexpr const char* kPolicyMissing = "The specified policy does not exist";
constexpr const char* kBTDToUpdateMissing = "The specified business transaction definition does not exist";
constexpr const char* kBTDMissing = "Business transation definition does not exist";

constexpr const wchar_t* kPolicyUriPrefix = L"/apiv1/policy/";
constexpr const wchar_t* kBTDUriPrefix = L"/apiv1/business/businesstransactions/";

// A store failure: the "Throwing exception" record, then a recoverable exception carrying the
// message text twice and the identifying arguments of the record.
template <typename... Ids>
[[noreturn]] void storeFailure(const char* function, ZelTraceId traceId, int line,
                               std::uint32_t messageNumber, const char* text, const Ids&... ids) {
    // The line comes from the caller's __LINE__, so the record points at the failing operation and
    // not at this helper. The raise must leave by throwing: the function is declared noreturn, and
    // callers go on to dereference their pointer or iterator right after the check, with no else
    // branch.
    zel::raise({function, traceId, kRaiseFile, line, messageNumber, text, traceId, true,
                zel::ExceptionKind::Recoverable},
               text, text, ids...);
}

}  // namespace

ZelISRAdapterStub::ZelISRAdapterStub() = default;

// The base is given other explicitly. Left out, the base's default constructor would run, as it
// does for a newly made adapter, and the copy would no longer be built as a copy.
ZelISRAdapterStub::ZelISRAdapterStub(const ZelISRAdapterStub& other)
    : ZelISRAdapter(other), iPolicies(other.iPolicies), iBTDs(other.iBTDs) {}

// Only the two maps are assigned. The base class's assignment is deliberately absent from the
// sequence, since calling it could touch state that belongs to this object's identity and not to
// its contents.
ZelISRAdapterStub& ZelISRAdapterStub::operator=(const ZelISRAdapterStub& other) {
    if (this != &other) {
        iPolicies = other.iPolicies;
        iBTDs = other.iBTDs;
    }
    return *this;
}

ZelISRAdapterStub::~ZelISRAdapterStub() = default;

// Uses find at both levels because operator[] would insert an empty group for an unknown type. The
// pointer refers to the record inside the map, so writing through it changes the store; it stays
// valid while other entries are added or removed, but not after its own record is erased or the
// maps are cleared.
ZelISRAdapterStub::PolicyRecord* ZelISRAdapterStub::findPolicy(const ZelWstring& type,
                                                               const ZelWstring& name) {
    auto group = iPolicies.find(type);
    if (group == iPolicies.end()) return nullptr;
    auto record = group->second.find(name);
    return record == group->second.end() ? nullptr : &record->second;
}

// ---- policies ----

void ZelISRAdapterStub::createPolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::createPolicy";
    // Stays 0 when tracing is off at entry. The switch is tested again before each later record,
    // so if tracing is turned on midway, the exit record is written with 0 as its identifier.
    ZelTraceId traceId = 0;
    if (zel::tracing()) {
        ZelLog::FastEntryItem(kFunction, &traceId, true) << type << name << content << uri << ZelLog::iEnd;
    }
    // Creates the group when the type is new. A refused duplicate cannot leave an empty group
    // behind, because finding the name means that the group already existed and held a record.
    PolicyGroup& group = iPolicies[type];
    if (group.find(name) != group.end()) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kPolicyExists, type, name);
    }
    // A URI passed in by the caller is stored as it is; only an empty one is derived. Type "abc"
    // and name "p1" give "/apiv1/policy/abc/p1", and the reserve asks for 14 + 3 + 1 + 2 = 20
    // characters, the exact length.
    ZelWstring storedUri = uri;
    if (storedUri.empty()) {
        storedUri.reserve(std::wcslen(kPolicyUriPrefix) + type.length() + 1 + name.length());
        storedUri = kPolicyUriPrefix;
        storedUri += type;
        storedUri += L"/";
        storedUri += name;
    }
    // The record takes its own copy of the URI, which is why the local can be moved out on the
    // next line. The caller's string is assigned only after the insertion has succeeded.
    group.emplace(name, PolicyRecord{type, name, content, storedUri});
    uri = std::move(storedUri);
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

void ZelISRAdapterStub::updatePolicy(const ZelWstring& type, const ZelWstring& name,
                                     const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::updatePolicy";
    ZelTraceId traceId = 0;
    if (zel::tracing()) {
        ZelLog::FastEntryItem(kFunction, &traceId, true) << type << name << content << uri << ZelLog::iEnd;
    }
    PolicyRecord* record = findPolicy(type, name);
    if (record == nullptr) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
    }
    // Only the content changes. The URI that the caller passed in is traced but otherwise ignored,
    // and is replaced by the one stored at creation.
    record->content = content;
    uri = record->uri;
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

bool ZelISRAdapterStub::policyExists(const ZelWstring& type, const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::policyExists";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    const bool exists = findPolicy(type, name) != nullptr;
    if (zel::tracing()) ZelLog::FastExitItem(kFunction, traceId, true) << exists << ZelLog::iEnd;
    return exists;
}

void ZelISRAdapterStub::getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                                  ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::getPolicy";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    PolicyRecord* record = findPolicy(type, name);
    if (record == nullptr) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
    }
    content = record->content;
    uri = record->uri;
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

void ZelISRAdapterStub::deletePolicy(const ZelWstring& type, const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::deletePolicy";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << type << name << ZelLog::iEnd;
    // Does the two lookups itself instead of calling findPolicy, because the erase needs both the
    // group and an iterator into it, not a pointer to the record. An unknown type and an unknown
    // name within a known type raise the same failure.
    auto group = iPolicies.find(type);
    if (group == iPolicies.end()) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
    }
    auto record = group->second.find(name);
    if (record == group->second.end()) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kPolicyMissing, type, name);
    }
    group->second.erase(record);  // the type group stays, even when empty
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

std::vector<ZelWstring> ZelISRAdapterStub::getPolicyNames(const ZelWstring& type, ZelWstring& names) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::getPolicyNames";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << type << names << ZelLog::iEnd;
    std::vector<ZelWstring> result;
    auto group = iPolicies.find(type);
    // For a type that has no group, the result is empty and names is left as the caller passed it.
    // A group emptied by deletePolicy still takes this branch, and joinNames then runs with an
    // empty list.
    if (group != iPolicies.end()) {
        result.reserve(group->second.size());
        // Copies the keys in map order, so the names come out sorted by ZelWstringLess and not in
        // order of creation.
        for (const auto& entry : group->second) result.push_back(entry.first);
        zel::joinNames(names, result);
    }
    if (zel::tracing()) {
        ZelLog::FastExitItem(kFunction, traceId, true)
            << static_cast<std::uint64_t>(result.size()) << ZelLog::iEnd;
    }
    return result;
}

// ---- business transaction definitions ----

void ZelISRAdapterStub::createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::createBTD";
    ZelTraceId traceId = 0;
    if (zel::tracing())
        ZelLog::FastEntryItem(kFunction, &traceId, true) << name << content << uri << ZelLog::iEnd;
    // Unlike createPolicy, an existing name is no failure: its content is replaced and the stored
    // URI is returned, even if the caller passed a different one. Calling twice with the same name
    // therefore leaves one record, holding the second content and the first URI.
    auto record = iBTDs.find(name);
    if (record != iBTDs.end()) {
        record->second.content = content;
        uri = record->second.uri;
        if (zel::tracing()) {
            ZelLog::FastTraceItem(kFunction, traceId, true)
                << "Updated existing business transaction definition" << uri << ZelLog::iEnd;
        }
    } else {
        // Same rule as for policies, with the name alone after the prefix: "b1" gives
        // "/apiv1/business/businesstransactions/b1", reserved as 37 + 2 = 39 characters.
        ZelWstring storedUri = uri;
        if (storedUri.empty()) {
            storedUri.reserve(std::wcslen(kBTDUriPrefix) + name.length());
            storedUri = kBTDUriPrefix;
            storedUri += name;
        }
        iBTDs.emplace(name, BTDRecord{name, content, storedUri});
        uri = std::move(storedUri);
        if (zel::tracing()) {
            ZelLog::FastTraceItem(kFunction, traceId, true)
                << "Created new business transaction definition" << uri << ZelLog::iEnd;
        }
    }
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

void ZelISRAdapterStub::updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::updateBTD";
    ZelTraceId traceId = 0;
    if (zel::tracing())
        ZelLog::FastEntryItem(kFunction, &traceId, true) << name << content << uri << ZelLog::iEnd;
    auto record = iBTDs.find(name);
    // The strict counterpart of createBTD: a missing name is refused and never created here.
    if (record == iBTDs.end()) {
        storeFailure(kFunction, traceId, __LINE__, kPolicyOrBTDUpdateFailure, kBTDToUpdateMissing, name);
    }
    record->second.content = content;
    uri = record->second.uri;
    if (zel::tracing()) {
        ZelLog::FastTraceItem(kFunction, traceId, true)
            << "Updated existing business transaction definition" << uri << ZelLog::iEnd;
    }
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

bool ZelISRAdapterStub::btdExists(const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::btdExists";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << name << ZelLog::iEnd;
    const bool exists = iBTDs.find(name) != iBTDs.end();
    if (zel::tracing()) ZelLog::FastExitItem(kFunction, traceId, true) << exists << ZelLog::iEnd;
    return exists;
}

void ZelISRAdapterStub::getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::getBTD";
    ZelTraceId traceId = 0;
    if (zel::tracing())
        ZelLog::FastEntryItem(kFunction, &traceId, true) << name << content << uri << ZelLog::iEnd;
    auto record = iBTDs.find(name);
    if (record == iBTDs.end()) storeFailure(kFunction, traceId, __LINE__, kBTDReadFailure, kBTDMissing, name);
    content = record->second.content;
    uri = record->second.uri;
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

void ZelISRAdapterStub::deleteBTD(const ZelWstring& name) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::deleteBTD";
    ZelTraceId traceId = 0;
    if (zel::tracing()) ZelLog::FastEntryItem(kFunction, &traceId, true) << name << ZelLog::iEnd;
    auto record = iBTDs.find(name);
    if (record == iBTDs.end()) storeFailure(kFunction, traceId, __LINE__, kBTDReadFailure, kBTDMissing, name);
    // Removes the stored URI along with the record, so creating the same name again settles a new
    // URI from that call's argument.
    iBTDs.erase(record);
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

void ZelISRAdapterStub::listBTDs(std::vector<ZelWstring>& uris) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::listBTDs";
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(kFunction);
    // The URIs are appended and whatever the vector already holds is kept: with 2 entries in it
    // and 3 definitions stored, room is made for 5. A caller that wants just the current list must
    // pass an empty vector.
    uris.reserve(uris.size() + iBTDs.size());
    for (const auto& entry : iBTDs) {
        if (zel::tracing()) {
            ZelLog::FastTraceItem(kFunction, traceId, true)
                << "Adding URI to result" << entry.second.uri << ZelLog::iEnd;
        }
        uris.push_back(entry.second.uri);
    }
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

std::vector<ZelWstring> ZelISRAdapterStub::getBTDNames(ZelWstring& names) {
    static constexpr const char* kFunction = "ZelISRAdapterStub::getBTDNames";
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(kFunction);
    std::vector<ZelWstring> result;
    result.reserve(iBTDs.size());
    // Clears the caller's string before the join, so text from an earlier call is gone even when
    // no definitions are stored.
    names.clear();
    for (const auto& entry : iBTDs) {
        if (zel::tracing()) {
            ZelLog::FastTraceItem(kFunction, traceId, true)
                << "Adding name to result" << entry.first << ZelLog::iEnd;
        }
        result.push_back(entry.first);
    }
    zel::joinNames(names, result);
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
    return result;
}

void ZelISRAdapterStub::reset() {
    static constexpr const char* kFunction = "ZelISRAdapter::reset";
    ZelTraceId traceId = 0;
    if (zel::tracing()) traceId = ZelLog::writeEntry(kFunction);
    // Drops the type groups themselves, including the empty ones that deletePolicy leaves in
    // place. Any pointer obtained from findPolicy is invalid afterwards.
    iPolicies.clear();
    iBTDs.clear();
    if (zel::tracing()) ZelLog::writeExit(kFunction, traceId);
}

// ---- operations the in-memory registry does not serve: no effect, no record ----

void ZelISRAdapterStub::migratePoliciesFromISR() {}

void ZelISRAdapterStub::setRepositoryDetails(const ZelWstring&, const ZelWstring&, const ZelWstring&, bool,
                                             const ZelWstring&, const ZelWstring&, int) {}

// Accepts the call without keeping anything, so a serviceExists call for the same name still
// returns false and getServices stays empty.
void ZelISRAdapterStub::createService(const ZelWstring&, const ZelWstring&, const ZelWstring&) {}

std::vector<ZelISRService> ZelISRAdapterStub::getServices() {
    return {};
}

// The service argument is left untouched; callers must test the returned false before reading it.
bool ZelISRAdapterStub::getService(const ZelWstring&, ZelISRService&) {
    return false;
}

bool ZelISRAdapterStub::serviceExists(const ZelWstring&, const ZelWstring&) {
    return false;
}

void ZelISRAdapterStub::deleteService(const ZelWstring&) {}

void ZelISRAdapterStub::stopMessageFlow(const ZelWstring&, const ZelWstring&, const ZelWstring&,
                                        const ZelWstring&) {}
