// A host of the integration registry adapter on its in-memory registry, using only the public
// headers of the installed package: it obtains the process-wide adapter, creates, reads and
// deletes a business transaction definition (BTD) and a policy, then makes one call fail on
// purpose and prints the message number of the native exception it raises.
#include <cstdio>
#include <iostream>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"

int main() {
    // The start parameters choose the registry once per process, before the first request:
    // container kind 1 is the in-memory registry, any other kind the JVM-backed one.
    ZelCommonStartParameters::commonStartParameters().setBrokerName(L"broker1");
    ZelCommonStartParameters::containerInfo().setContainerKind(1);

    // Created on the first request; the host owns it from then on.
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();

    // A BTD: the registry gives it a URI of its own.
    ZelWstring uri;
    adapter->createBTD(L"orders", L"<btd name='orders'/>", uri);
    ZelWstring content;
    adapter->getBTD(L"orders", content, uri);
    std::cout << "BTD orders: " << content.toUtf8() << " at " << uri.toUtf8() << "\n";
    adapter->deleteBTD(L"orders");
    std::cout << "BTD orders exists after deleteBTD: " << std::boolalpha << adapter->btdExists(L"orders")
              << "\n";

    // A policy, named by its type and its name. An empty URI asks the registry for its default;
    // a URI given is kept.
    ZelWstring policyUri;
    adapter->createPolicy(L"WorkloadManagement", L"gold", L"<policy/>", policyUri);
    adapter->getPolicy(L"WorkloadManagement", L"gold", content, policyUri);
    std::cout << "policy WorkloadManagement/gold: " << content.toUtf8() << " at " << policyUri.toUtf8()
              << "\n";
    adapter->deletePolicy(L"WorkloadManagement", L"gold");

    // Failures are native exceptions: reading the deleted BTD raises a ZelRecoverableException, a
    // ZelException whose details carry the message number, the failing function and the inserts.
    int status = 1;
    try {
        adapter->getBTD(L"orders", content, uri);
        std::cout << "getBTD of a deleted BTD succeeded\n";
    } catch (const ZelException& e) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(e.details().messageNumber()));
        std::cout << "getBTD of a deleted BTD raised message " << number << " in "
                  << e.details().functionName() << ": " << e.what() << "\n";
        status = 0;
    }

    // Releases the adapter; a later request would create a new one.
    delete adapter;
    return status;
}
