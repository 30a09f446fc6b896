// ZelISRService: an integration service as the adapter hands it out: name, namespace, document.
#pragma once

#include "ZelISRExport.hpp"
#include "ZelLogSource.hpp"
#include "ZelWstring.hpp"

class ZEL_ISR_API ZelISRService : public ZelNamedLogSource {
public:
    ZelISRService(const ZelWstring& name, const ZelWstring& nameSpace, const ZelWstring& document);
    // The same, taking over the three texts.
    ZelISRService(ZelWstring&& name, ZelWstring&& nameSpace, ZelWstring&& document);
    ZelISRService(const ZelISRService& other);
    // Assigns the three fields; the log-source part of the target stays as it is.
    ZelISRService& operator=(const ZelISRService& other);
    ~ZelISRService() override;

    ZelWstring iName;
    ZelWstring iNamespace;
    ZelWstring iDocument;
};
