// A host's plugin, loaded and unloaded at run time by the unload tests: it uses the JVM-backed
// registry through the public interface and links both libraries, which the loader brings in
// with it.
#include <cstdio>
#include <exception>
#include <string>

#include "ZelCommonStartParameters.hpp"
#include "ZelISRAdapter.hpp"

// Creates the JVM-backed adapter, stores and reads back a BTD whose content has `characters`
// characters (a text longer than 128 characters is converted through the calling thread's kept
// buffer, which arms the thread's exit hook), and destroys the adapter. 0 when the content came
// back unchanged.
extern "C" __attribute__((visibility("default"))) int zelUnloadPluginRoundTrip(int characters) {
    try {
        ZelCommonStartParameters::containerInfo().setContainerKind(2);
        ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(L"unload");
        const ZelWstring content(std::wstring(static_cast<std::size_t>(characters), L'x'));
        ZelWstring uri;
        ZelWstring read;
        adapter->createBTD(L"unload", content, uri);
        adapter->getBTD(L"unload", read, uri);
        adapter->deleteBTD(L"unload");
        delete adapter;
        return read.compare(content) == 0 ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zelUnloadPluginRoundTrip: %s\n", failure.what());
        return 2;
    }
}
