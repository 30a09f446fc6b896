#include "ZelISRService.hpp"

#include <utility>

ZelISRService::ZelISRService(const ZelWstring& name, const ZelWstring& nameSpace, const ZelWstring& document)
    : ZelNamedLogSource(ZelWstring(L"ZelISRService")),
      iName(name),
      iNamespace(nameSpace),
      iDocument(document) {}

ZelISRService::ZelISRService(ZelWstring&& name, ZelWstring&& nameSpace, ZelWstring&& document)
    : ZelNamedLogSource(ZelWstring(L"ZelISRService")),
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
