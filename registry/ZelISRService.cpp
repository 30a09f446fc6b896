#include "ZelISRService.hpp"

#include <utility>

namespace {

// The log-source name of every service record, shared: a listing of many services makes no copy
// of it per record. Never destroyed, so that records in statics stay valid at process exit.
const ZelWstring& serviceSourceName() {
    static const ZelWstring* const name = new ZelWstring(L"ZelISRService");
    return *name;
}

}  // namespace

ZelISRService::ZelISRService(const ZelWstring& name, const ZelWstring& nameSpace, const ZelWstring& document)
    : ZelNamedLogSource(SharedName{serviceSourceName()}),
      iName(name),
      iNamespace(nameSpace),
      iDocument(document) {}

ZelISRService::ZelISRService(ZelWstring&& name, ZelWstring&& nameSpace, ZelWstring&& document)
    : ZelNamedLogSource(SharedName{serviceSourceName()}),
      iName(std::move(name)),
      iNamespace(std::move(nameSpace)),
      iDocument(std::move(document)) {}

ZelISRService::ZelISRService(const ZelISRService& other)
    : ZelNamedLogSource(other),
      iName(other.iName),
      iNamespace(other.iNamespace),
      iDocument(other.iDocument) {}

ZelISRService& ZelISRService::operator=(const ZelISRService& other) {
    iName = other.iName;
    iNamespace = other.iNamespace;
    iDocument = other.iDocument;
    return *this;
}

ZelISRService::~ZelISRService() = default;
