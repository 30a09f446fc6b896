// A host built against the installed package: it finds the package, links ZelISR::zelisr, and
// uses the in-memory registry through the adapter interface.
#include <iostream>

#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"

int main() {
    ZelCommonStartParameters::containerInfo().setContainerKind(1);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter();
    ZelWstring uri;
    adapter->createBTD(L"orders", L"<btd/>", uri);
    std::cout << "uri: " << uri.toUtf8() << "\n";
    try {
        ZelWstring content;
        adapter->getBTD(L"missing", content, uri);
    } catch (const ZelException& e) {
        std::cout << "raised: " << e.what() << "\n";
    }
    delete adapter;
    return 0;
}
