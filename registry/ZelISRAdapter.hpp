// ZelISRAdapter: the one interface through which the broker reaches the integration registry.
//
// A caller never constructs an adapter: it asks isrAdapter() for the process-wide one. The first
// request creates it, an in-memory registry when the container kind is 1 and a JVM-backed one
// otherwise; every later request returns the same object until a caller destroys it.
#pragma once

#include <atomic>
#include <vector>

#include "ZelISRExport.hpp"
#include "ZelISRService.hpp"
#include "ZelWstring.hpp"

class ZEL_ISR_API ZelISRAdapter {
public:
    // The process-wide adapter, created on first use. Concurrent first calls create exactly one
    // adapter; other threads wait until it is complete. Only the creating thread can see it
    // while it is built: code that the construction runs there (Java static initialisers and
    // getInstance calling native methods that ask for the adapter) gets the adapter being built.
    // That pointer is valid only once the creation has completed (a construction that fails
    // frees the object), and until then its operations fail with a native exception.
    static ZelISRAdapter* isrAdapter(const ZelWstring& brokerName);
    // The same, with the broker name of the start parameters.
    static ZelISRAdapter* isrAdapter();

    virtual ~ZelISRAdapter();

    virtual void migratePoliciesFromISR() = 0;
    virtual void createPolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                              ZelWstring& uri) = 0;
    virtual void updatePolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                              ZelWstring& uri) = 0;
    virtual bool policyExists(const ZelWstring& type, const ZelWstring& name) = 0;
    virtual void getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                           ZelWstring& uri) = 0;
    virtual void deletePolicy(const ZelWstring& type, const ZelWstring& name) = 0;
    virtual void createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) = 0;
    virtual void updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) = 0;
    virtual bool btdExists(const ZelWstring& name) = 0;
    virtual void getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) = 0;
    virtual void deleteBTD(const ZelWstring& name) = 0;
    virtual void listBTDs(std::vector<ZelWstring>& uris) = 0;
    virtual std::vector<ZelWstring> getBTDNames(ZelWstring& names) = 0;
    virtual std::vector<ZelWstring> getPolicyNames(const ZelWstring& type, ZelWstring& names) = 0;
    // The repository settings and the message-flow arguments go to the Java side as they are, at
    // the same positions; what they mean is the Java side's, so they are named by position.
    virtual void setRepositoryDetails(const ZelWstring& first, const ZelWstring& second,
                                      const ZelWstring& third, bool flag, const ZelWstring& fourth,
                                      const ZelWstring& fifth, int number) = 0;
    virtual void createService(const ZelWstring& name, const ZelWstring& nameSpace,
                               const ZelWstring& document) = 0;
    virtual std::vector<ZelISRService> getServices() = 0;
    virtual bool getService(const ZelWstring& name, ZelISRService& service) = 0;
    virtual bool serviceExists(const ZelWstring& name, const ZelWstring& nameSpace) = 0;
    virtual void deleteService(const ZelWstring& name) = 0;
    virtual void stopMessageFlow(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                                 const ZelWstring& fourth) = 0;

protected:
    // Registers the new object as the process-wide adapter.
    ZelISRAdapter();
    // Copies register nothing and change no registration.
    ZelISRAdapter(const ZelISRAdapter&) noexcept {}
    ZelISRAdapter& operator=(const ZelISRAdapter&) noexcept { return *this; }

    // Withdraws this object from isrAdapter when it is the registered adapter (a copy changes
    // nothing). The first statement of the most-derived destructor: code that the destruction
    // runs (a trace sink, a Java callback) and asks for the adapter then gets a new one, never
    // the one being destroyed. The base destructor calls it too, for a construction that failed.
    void clearRegistration() noexcept;

private:
    // The registered adapter: set by the constructor, cleared when that object's destruction
    // begins.
    static std::atomic<ZelISRAdapter*> iISRAdapter;
    // The adapter handed out by isrAdapter: set only once an adapter is completely built.
    static std::atomic<ZelISRAdapter*> iPublishedAdapter;
};
