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

/// \file
/// The adapter interface and its process-wide instance.

/// The integration registry as the broker sees it: operations on policies, business
/// transaction definitions (BTDs), integration services, repository settings, migration and
/// message flows.
///
/// A caller never constructs an adapter: isrAdapter() creates the process-wide one on the first
/// request, a ZelISRAdapterStub (the in-memory registry) when the container kind of the start
/// parameters is 1 and a ZelISRAdapterImpl (the JVM-backed registry) otherwise.
///
/// **Threads.** The in-memory registry takes no lock and even its queries may change its maps:
/// its callers serialise every call on one adapter (reset() included). The JVM-backed registry
/// takes any thread, several at once: each call uses the calling thread's JNI environment
/// (attaching a thread that is not attached, as a daemon, until it ends) and holds no native
/// lock while Java runs; the Java side orders concurrent calls. A thread must not be detached
/// from the JVM while an operation runs on it. See \ref threads.
///
/// **Ownership.** Arguments are read during the call only; nothing is kept by reference.
/// Results come back by value; out-parameters belong to the caller and are written at the points
/// each operation names: a failure before such a point leaves them with their entry values. The
/// adapter itself belongs to the host (see isrAdapter()).
///
/// **Failures** are exceptions, never result codes: a ZelRecoverableException (the call failed,
/// the adapter works on) or a ZelFatalException (the JVM or the bridge failed), both
/// ZelException, carrying a message number (ZelMessageNumbers), the failing function, the raise
/// site and inserts. A failing operation writes no exit record. Every operation of the
/// JVM-backed registry can also raise the \ref jvm_failures "failures common to Java calls";
/// its "labels" below are the call labels its failures carry. Out of memory is a
/// `std::bad_alloc`, passed through. The \ref message_numbers page tabulates all of it.
class ZEL_ISR_API ZelISRAdapter {
public:
    /// The process-wide adapter, created on first use: a ZelISRAdapterStub when the container
    /// kind is 1, else a ZelISRAdapterImpl built with brokerName (which serves only the trace
    /// once the adapter exists). Concurrent first calls create exactly one adapter; other threads
    /// wait until it is complete. Only the creating thread can see it while it is built: code
    /// that the construction runs there (Java static initialisers and getInstance calling native
    /// methods that ask for the adapter) gets the adapter being built. That pointer is valid only
    /// once the creation has completed (a construction that fails frees the object), and until
    /// then its operations fail with a native exception.
    ///
    /// The adapter belongs to the host: the library never destroys it; `delete` releases it, and
    /// the next call creates a new one, reading the container kind afresh.
    /// \param[in] brokerName the broker's name, for the JVM-backed registry.
    /// \return the adapter; never null.
    /// \throws ZelException what the JVM-backed constructor raises (ZelISRAdapterImpl); nothing
    ///         is registered then, and the next call tries again.
    static ZelISRAdapter* isrAdapter(const ZelWstring& brokerName);
    /// The same, with the broker name of the start parameters
    /// (ZelCommonStartParameters::brokerName()).
    /// \return the adapter; never null.
    static ZelISRAdapter* isrAdapter();

    /// Unregisters the adapter: the next isrAdapter() call creates a new one.
    virtual ~ZelISRAdapter();

    /// Starts the Java side's policy migration.
    ///
    /// In memory: does nothing. JVM-backed: calls the static `ISRMigration.getInstance()` (label
    /// "ISRMigration_getInstance"; a null result raises ZelMessageNumbers::iUnexpectedNull and
    /// nothing is migrated), then its `migrateISR()` (label
    /// "method_com_quarn_broker_isr_migration_ISRMigration_migrateISR"), whose result is ignored.
    virtual void migratePoliciesFromISR() = 0;

    /// Creates a policy; uri receives its URI.
    ///
    /// In memory: an empty uri becomes "/apiv1/policy/" + type + "/" + name; a non-empty one is
    /// stored as given. JVM-backed: the type "BusinessTransactionDefinition" makes this
    /// createBTD(name, content, uri); any other type builds `ISRPolicy(type, name, content)`
    /// (label "NewObject"), has it `validateContent()` ("ISRPolicy_validateContent", before
    /// anything is stored), hands it to the Java adapter's `createPolicy` and reads its
    /// `getUri()` (both "PolicyRespositoryManager_createPolicy"; a null URI raises
    /// ZelMessageNumbers::iUnexpectedNull after the policy was created). The entry value of uri
    /// is not read. Whether the policy may already exist is the Java side's to say.
    /// \param[in] type the policy type.
    /// \param[in] name the policy name.
    /// \param[in] content the policy document.
    /// \param[in,out] uri the URI to store (in memory; empty: the default), then the stored URI.
    ///        Written only on success.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iPolicyOrBTDUpdateFailure,
    ///         "The specified policy already exists", when a policy of that type and name is
    ///         stored.
    virtual void createPolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                              ZelWstring& uri) = 0;
    /// Replaces an existing policy's content; uri receives its URI, which does not change.
    ///
    /// In memory: type, name and URI stay. JVM-backed: as createPolicy(), with the Java
    /// adapter's `updatePolicy` under "PolicyRespositoryManager_updatePolicy"; the BTD type
    /// makes this updateBTD(name, content, uri). A missing policy is the Java side's to report.
    /// \param[in] type the policy type.
    /// \param[in] name the policy name.
    /// \param[in] content the new policy document.
    /// \param[out] uri the stored URI; its entry value is not read. Written only on success.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iPolicyOrBTDUpdateFailure,
    ///         "The specified policy does not exist", when no such policy is stored.
    virtual void updatePolicy(const ZelWstring& type, const ZelWstring& name, const ZelWstring& content,
                              ZelWstring& uri) = 0;
    /// Tells whether a policy exists.
    ///
    /// In memory: never fails. JVM-backed: the BTD type makes this btdExists(name); any other
    /// type asks the Java adapter's `policyExists` with `ISRPolicy(type, name, "")` (labels
    /// "NewObject", "PolicyRespositoryManager_policyExists").
    /// \param[in] type the policy type.
    /// \param[in] name the policy name.
    /// \return true when the policy exists.
    virtual bool policyExists(const ZelWstring& type, const ZelWstring& name) = 0;
    /// Reads a policy's content and URI.
    ///
    /// JVM-backed: the BTD type makes this getBTD(name, content, uri); any other type builds
    /// `ISRPolicy(type, name, content)` with content's entry value ("NewObject"), hands it to the
    /// Java adapter's `getPolicy`, then reads `getUri()` into uri and `getDocument()` into content
    /// (all three "PolicyRespositoryManager_getPolicy"; a null URI or document raises
    /// ZelMessageNumbers::iUnexpectedNull). A failure of the document leaves uri written and
    /// content as it was. A missing policy is the Java side's to report.
    /// \param[in] type the policy type.
    /// \param[in] name the policy name.
    /// \param[in,out] content the stored document (in memory, its entry value is not read; on the
    ///        JVM-backed registry it goes to Java first).
    /// \param[out] uri the stored URI.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iPolicyOrBTDUpdateFailure,
    ///         "The specified policy does not exist"; content and uri untouched.
    virtual void getPolicy(const ZelWstring& type, const ZelWstring& name, ZelWstring& content,
                           ZelWstring& uri) = 0;
    /// Deletes a policy.
    ///
    /// JVM-backed: the BTD type makes this deleteBTD(name); any other type hands
    /// `ISRPolicy(type, name, "")` to the Java adapter's `deletePolicy` (labels "NewObject",
    /// "PolicyRespositoryManager_deletePolicy"). A missing policy is the Java side's to report.
    /// \param[in] type the policy type.
    /// \param[in] name the policy name.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iPolicyOrBTDUpdateFailure,
    ///         "The specified policy does not exist".
    virtual void deletePolicy(const ZelWstring& type, const ZelWstring& name) = 0;

    /// Creates a BTD; uri receives its URI.
    ///
    /// In memory: never fails; a new name with an empty uri gets
    /// "/apiv1/business/businesstransactions/" + name, a non-empty uri is stored as given; a name
    /// already stored is updated instead (its content replaced, uri receiving the stored URI).
    /// JVM-backed: builds `BTDDocument(name, content)` ("NewObject"), hands it to the Java
    /// adapter's `createBTD` ("method_com_quarn_broker_isr_ISRAdapter_createBTD") and reads its
    /// `getUri()` ("method_com_quarn_broker_isr_BTDDocument_getUri"; a null URI raises
    /// ZelMessageNumbers::iUnexpectedNull after the BTD was created). The entry value of uri is
    /// not read. Whether the name may already exist is the Java side's to say.
    /// \param[in] name the BTD name.
    /// \param[in] content the definition document.
    /// \param[in,out] uri the URI to store (in memory; empty: the default), then the stored URI.
    ///        Written only on success.
    virtual void createBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) = 0;
    /// Replaces a BTD's content; uri receives its URI, which does not change.
    ///
    /// JVM-backed: as createBTD(), with the Java adapter's `updateBTD` under
    /// "method_com_quarn_broker_isr_ISRAdapter_updateBTD". A missing BTD is the Java side's to
    /// report.
    /// \param[in] name the BTD name.
    /// \param[in] content the new definition document.
    /// \param[out] uri the stored URI; its entry value is not read. Written only on success.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iPolicyOrBTDUpdateFailure,
    ///         "The specified business transaction definition does not exist"; uri untouched.
    virtual void updateBTD(const ZelWstring& name, const ZelWstring& content, ZelWstring& uri) = 0;
    /// Tells whether a BTD exists.
    ///
    /// In memory: never fails. JVM-backed: the Java adapter's `btdExists(name)` (label
    /// "PolicyRespositoryManager_btdExists").
    /// \param[in] name the BTD name.
    /// \return true when the BTD exists.
    virtual bool btdExists(const ZelWstring& name) = 0;
    /// Reads a BTD's content and URI.
    ///
    /// JVM-backed: builds `BTDDocument(name, content)` with content's entry value ("NewObject"),
    /// hands it to the Java adapter's `getBTD` ("method_com_quarn_broker_isr_ISRAdapter_getBTD"),
    /// then reads `getUri()` into uri ("method_com_quarn_broker_isr_BTDDocument_getUri") and
    /// `getContent()` into content ("method_com_quarn_broker_isr_BTDDocument_getContent"); a null
    /// from either raises ZelMessageNumbers::iUnexpectedNull. A failure of the content leaves uri
    /// written and content as it was. A missing BTD is the Java side's to report.
    /// \param[in] name the BTD name.
    /// \param[in,out] content the stored document (in memory, its entry value is not read; on the
    ///        JVM-backed registry it goes to Java first).
    /// \param[out] uri the stored URI.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iBTDReadFailure, "Business
    ///         transation definition does not exist"; content and uri untouched.
    virtual void getBTD(const ZelWstring& name, ZelWstring& content, ZelWstring& uri) = 0;
    /// Deletes a BTD.
    ///
    /// JVM-backed: the Java adapter's `deleteBTD(name)` (label
    /// "method_com_quarn_broker_isr_ISRAdapter_deleteBTD"). A missing BTD is the Java side's to
    /// report.
    /// \param[in] name the BTD name.
    /// \throws ZelRecoverableException in memory: ZelMessageNumbers::iBTDReadFailure, "Business
    ///         transation definition does not exist".
    virtual void deleteBTD(const ZelWstring& name) = 0;
    /// Appends the URI of every BTD to uris.
    ///
    /// In memory: never fails; in ascending name order. JVM-backed: in the order of the array
    /// that the Java adapter's `getBTDs()` returns ("method_com_quarn_broker_isr_ISRAdapter_getBTDs",
    /// which a null array or element also raises as ZelMessageNumbers::iUnexpectedNull), each
    /// element's `getUri()` ("method_com_quarn_broker_isr_BTDDocument_getUri", a null URI raising
    /// ZelMessageNumbers::iUnexpectedNull).
    /// \param[in,out] uris not cleared: the URIs are appended. After a failure part-way, the URIs
    ///        of the elements before it stay appended.
    virtual void listBTDs(std::vector<ZelWstring>& uris) = 0;
    /// The names of all BTDs; names receives them joined by single spaces.
    ///
    /// The join appends to names, a space first unless names is empty at that moment: an empty
    /// first name leaves names empty, an empty later name adds a lone space. In memory: never
    /// fails; ascending name order. JVM-backed: the array of the Java adapter's `getBTDs()` (as in
    /// listBTDs()), each element's `getName()` ("method_com_quarn_broker_isr_BTDDocument_getName",
    /// a null name raising ZelMessageNumbers::iUnexpectedNull), in the array's order.
    /// \param[out] names cleared (JVM-backed: once `getBTDs()` has returned), then the names
    ///        joined. After a failure while the array is walked, it holds the names joined so far;
    ///        after a failure of `getBTDs()` itself, its entry value.
    /// \return the names.
    virtual std::vector<ZelWstring> getBTDNames(ZelWstring& names) = 0;
    /// The names of the policies of one type; names receives them as one string.
    ///
    /// In memory: never fails; ascending name order; the names are appended to names, a space
    /// first unless names is empty at that moment (names is not cleared). JVM-backed: the BTD
    /// type makes this getBTDNames(names); any other type assigns to names the string that the
    /// Java adapter's `getPolicyNames(type)` returns ("PolicyRespositoryManager_getPolicyNames";
    /// null raises ZelMessageNumbers::iUnexpectedNull; its format is the Java side's), then
    /// returns the `getName()` of each policy that `getPoliciesWithoutDoc(type)` lists
    /// ("method_com_quarn_broker_isr_ISRAdapter_getPoliciesWithoutDoc", which a null array or
    /// element raises as ZelMessageNumbers::iUnexpectedNull;
    /// "method_com_quarn_broker_isr_ISRPolicy_getName", a null name giving an empty one), in the
    /// array's order.
    /// \param[in] type the policy type.
    /// \param[in,out] names in memory: the names are appended to it; JVM-backed: replaced by the
    ///        Java side's string before the listing, so a failure of the listing leaves it
    ///        written.
    /// \return the names.
    virtual std::vector<ZelWstring> getPolicyNames(const ZelWstring& type, ZelWstring& names) = 0;

    // The repository settings and the message-flow arguments go to the Java side as they are, at
    // the same positions; what they mean is the Java side's, so they are named by position.
    /// Hands the repository settings to the Java side.
    ///
    /// In memory: does nothing. JVM-backed: the Java adapter's `setRepositoryDetails` with every
    /// argument at the same position (label "ISRAdapter_setRepositoryDetails"); nothing is
    /// validated or kept natively. The settings can carry credentials: the trace shows only the
    /// strings' lengths.
    /// \param[in] first first setting.
    /// \param[in] second second setting.
    /// \param[in] third third setting.
    /// \param[in] flag fourth setting, a Java boolean.
    /// \param[in] fourth fifth setting.
    /// \param[in] fifth sixth setting.
    /// \param[in] number seventh setting, a Java int.
    virtual void setRepositoryDetails(const ZelWstring& first, const ZelWstring& second,
                                      const ZelWstring& third, bool flag, const ZelWstring& fourth,
                                      const ZelWstring& fifth, int number) = 0;
    /// Creates an integration service.
    ///
    /// In memory: does nothing. JVM-backed: builds `ISRService(name, nameSpace, document)`
    /// ("NewObject") and hands it to the Java adapter's `createService`
    /// ("method_com_quarn_broker_isr_ISRAdapter_createService"). Whether it may already exist is
    /// the Java side's to say.
    /// \param[in] name the service name.
    /// \param[in] nameSpace its namespace.
    /// \param[in] document its service document.
    virtual void createService(const ZelWstring& name, const ZelWstring& nameSpace,
                               const ZelWstring& document) = 0;
    /// All integration services, without their documents.
    ///
    /// In memory: an empty vector. JVM-backed: one record per element of the array that the Java
    /// adapter's `getServicesWithoutDoc()` returns, in its order
    /// ("method_com_quarn_broker_isr_ISRAdapter_getServicesWithoutDoc", which a null array or
    /// element raises as ZelMessageNumbers::iUnexpectedNull), with the element's `getName()` and
    /// `getNamespace()` ("method_com_quarn_broker_isr_ISRService_getName",
    /// "method_com_quarn_broker_isr_ISRSerivce_getNamespace"; null gives an empty field) and an
    /// empty document.
    /// \return the services.
    virtual std::vector<ZelISRService> getServices() = 0;
    /// Reads one integration service into the caller's record.
    ///
    /// In memory: returns false. JVM-backed: the Java adapter's `getService(name)`
    /// ("method_com_quarn_broker_isr_ISRAdapter_getService"); null means no such service. Else
    /// its `getName()`, `getNamespace()` and `getDocument()`
    /// ("method_com_quarn_broker_isr_ISRService_getName",
    /// "method_com_quarn_broker_isr_ISRSerivce_getNamespace",
    /// "method_com_quarn_broker_isr_ISRService_getDocument"; null gives an empty field).
    /// \param[in] name the string that identifies the service to the Java side.
    /// \param[out] service receives the three fields (its log-source part stays), only when the
    ///        result is true; a failure leaves it untouched.
    /// \return true when the Java side returned a service.
    virtual bool getService(const ZelWstring& name, ZelISRService& service) = 0;
    /// Tells whether an integration service exists.
    ///
    /// In memory: returns false. JVM-backed: builds `ISRService(name, nameSpace)` ("NewObject")
    /// and asks the Java adapter's `serviceExists`
    /// ("method_com_quarn_broker_isr_ISRAdapter_serviceExists").
    /// \param[in] name the service name.
    /// \param[in] nameSpace its namespace.
    /// \return true when the service exists.
    virtual bool serviceExists(const ZelWstring& name, const ZelWstring& nameSpace) = 0;
    /// Deletes an integration service.
    ///
    /// In memory: does nothing. JVM-backed: the Java adapter's `deleteService(name)`
    /// ("method_com_quarn_broker_isr_ISRAdapter_deleteService"). A missing service is the Java
    /// side's to report.
    /// \param[in] name the string that identifies the service to the Java side.
    virtual void deleteService(const ZelWstring& name) = 0;
    /// Asks the Java side to stop a message flow.
    ///
    /// In memory: does nothing. JVM-backed: the static `MessageFlowProxy.stopMessageFlow` with
    /// the four strings in order (label "MessageFlowProxy_stopMessageFlow"); the Java adapter
    /// instance takes no part.
    /// \param[in] first first argument.
    /// \param[in] second second argument.
    /// \param[in] third third argument.
    /// \param[in] fourth fourth argument.
    virtual void stopMessageFlow(const ZelWstring& first, const ZelWstring& second, const ZelWstring& third,
                                 const ZelWstring& fourth) = 0;

protected:
    /// Registers the new object as the process-wide adapter.
    ZelISRAdapter();
    /// Copies register nothing and change no registration.
    ///@{
    ZelISRAdapter(const ZelISRAdapter&) noexcept {}
    ZelISRAdapter& operator=(const ZelISRAdapter&) noexcept { return *this; }
    ///@}

    /// Withdraws this object from isrAdapter() when it is the registered adapter (a copy changes
    /// nothing). The first statement of the most-derived destructor: code that the destruction
    /// runs (a trace sink, a Java callback) and asks for the adapter then gets a new one, never
    /// the one being destroyed. The base destructor calls it too, for a construction that failed.
    void clearRegistration() noexcept;

private:
    // The registered adapter: set by the constructor, cleared when that object's destruction
    // begins.
    static std::atomic<ZelISRAdapter*> iISRAdapter;
    // The adapter handed out by isrAdapter: set only once an adapter is completely built.
    static std::atomic<ZelISRAdapter*> iPublishedAdapter;
};
