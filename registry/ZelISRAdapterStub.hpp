// ZelISRAdapterStub: the in-memory registry. Keeps policies and business transaction definitions
// in ordered maps for the life of the object and serves no integration services. Calls on one
// object must not overlap: it takes no lock, and its callers serialise their calls.
#pragma once

#include <map>
#include <vector>

#include "ZelISRAdapter.hpp"
#include "ZelISRExport.hpp"
#include "ZelISRService.hpp"
#include "ZelWstring.hpp"

/// \file
/// The in-memory registry.

/// The in-memory registry (container kind 1): policies and BTDs in ordered maps for the life of
/// the object, keys ordered by ZelWstring::compare (no case folding, the empty string a valid
/// type and name); policies and BTDs are separate. It serves no services, settings, migration or
/// message flows: those operations do nothing, return false or an empty vector, and write no
/// record. Its failures are ZelRecoverableException with ZelMessageNumbers::iPolicyOrBTDUpdateFailure
/// or ZelMessageNumbers::iBTDReadFailure, raised from "registry/ZelISRAdapterStub", inserts: the
/// message text twice, then the type and name (or the name); a failed operation changes no
/// record and no out-parameter.
///
/// Not thread-safe: the object takes no lock, and every call may change its maps, queries
/// included. Callers serialise all calls on one object.
class ZEL_ISR_API ZelISRAdapterStub : public ZelISRAdapter {
public:
    /// Empty stores; registers the object as the process-wide adapter. Hosts get one through
    /// ZelISRAdapter::isrAdapter().
    ZelISRAdapterStub();
    /// A copy holds copies of both stores, shares nothing with its source and is not the
    /// process-wide adapter.
    /// \param[in] other the adapter to copy.
    ZelISRAdapterStub(const ZelISRAdapterStub& other);
    /// Replaces both stores with copies of other's; the registration is untouched.
    /// \param[in] other the adapter to copy.
    /// \return this adapter.
    ZelISRAdapterStub& operator=(const ZelISRAdapterStub& other);
    ~ZelISRAdapterStub() override;

    void migratePoliciesFromISR() override;
    void createPolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                      ZelWstring& uri) override;
    void updatePolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                      ZelWstring& uri) override;
    bool policyExists(const ZelWstring& type, const ZelWstring& name) override;
    void getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                   ZelWstring& uri) override;
    void deletePolicy(const ZelWstring& type, const ZelWstring& name) override;
    void createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) override;
    void updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) override;
    bool btdExists(const ZelWstring& name) override;
    void getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) override;
    void deleteBTD(const ZelWstring& name) override;
    void listBTDs(std::vector<ZelWstring>& uris) override;
    std::vector<ZelWstring> getBTDNames(ZelWstring& names) override;
    std::vector<ZelWstring> getPolicyNames(const ZelWstring& type, ZelWstring& names) override;
    void setRepositoryDetails(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                              bool flag, const ZelWstring& fourth, const ZelWstring& fifth,
                              int number) override;
    void createService(const ZelWstring& name, const ZelWstring& nameSpace,
                       const ZelWstring& document) override;
    std::vector<ZelISRService> getServices() override;
    bool getService(const ZelWstring& name, ZelISRService& service) override;
    bool serviceExists(const ZelWstring& name, const ZelWstring& nameSpace) override;
    void deleteService(const ZelWstring& name) override;
    void stopMessageFlow(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                         const ZelWstring& fourth) override;

    /// Empties both stores; the object stays the process-wide adapter. Not part of the adapter
    /// interface: for the host. Never fails.
    void reset();

private:
    struct PolicyRecord {
        ZelWstring type;
        ZelWstring name;
        ZelWstring content;
        ZelWstring uri;
    };
    struct BTDRecord {
        ZelWstring name;
        ZelWstring content;
        ZelWstring uri;
    };
    using PolicyGroup = std::map<ZelWstring, PolicyRecord, ZelWstringLess>;

    // The stored policy of that type and name, or null. Queries and failing operations look types
    // up without creating an empty group; only createPolicy files a new group.
    PolicyRecord* findPolicy(const ZelWstring& type, const ZelWstring& name);

    std::map<ZelWstring, PolicyGroup, ZelWstringLess> iPolicies;
    std::map<ZelWstring, BTDRecord, ZelWstringLess> iBTDs;
};
