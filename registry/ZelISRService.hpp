// ZelISRService: an integration service as the adapter hands it out: name, namespace, document.
#pragma once

#include "ZelISRExport.hpp"
#include "ZelLogSource.hpp"
#include "ZelWstring.hpp"

/// \file
/// The service record.

/// An integration service as the adapter hands it out (ZelISRAdapter::getServices(),
/// ZelISRAdapter::getService()): name, namespace, document. A log source named
/// "ZelISRService"; its own name is iName. A value: no synchronisation.
class ZEL_ISR_API ZelISRService : public ZelNamedLogSource {
public:
    /// A record with copies of the three texts.
    /// \param[in] name the service's name.
    /// \param[in] nameSpace its namespace.
    /// \param[in] document its service document.
    ZelISRService(const ZelWstring& name, const ZelWstring& nameSpace, const ZelWstring& document);
    /// The same, taking over the three texts.
    /// \param[in] name the service's name, moved from.
    /// \param[in] nameSpace its namespace, moved from.
    /// \param[in] document its service document, moved from.
    ZelISRService(ZelWstring&& name, ZelWstring&& nameSpace, ZelWstring&& document);
    /// Copies the log source and the three fields.
    /// \param[in] other the record to copy.
    ZelISRService(const ZelISRService& other);
    /// Assigns the three fields; the log-source part of the target stays as it is.
    /// \param[in] other the record to copy.
    /// \return this record.
    ZelISRService& operator=(const ZelISRService& other);
    ~ZelISRService() override;

    ZelWstring iName;       ///< the service's name
    ZelWstring iNamespace;  ///< its namespace
    ZelWstring iDocument;   ///< its service document; empty in a listing
};
