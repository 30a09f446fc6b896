// Log sources: objects that name themselves in trace records and carry their own trace levels.
#pragma once

#include <string>
#include <vector>

#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

/// \file
/// Log sources.

/// An object that can name itself in trace records (ZelLog::writeEntry(const ZelLogSource&, const char*)).
/// The base is unnamed and follows the effective log filter (ZelLog::iEffectiveLogFilter).
class ZEL_PLATFORM_API ZelLogSource {
public:
    /// \return true for a source with a name.
    virtual bool isNamed() const;
    /// \return the source's class: "ZelLogSource", "ZelNamedLogSource".
    virtual const char* logType() const;
    /// \return the name as UTF-8; empty for an unnamed source.
    virtual std::string logName() const;
    /// \return the label as UTF-8; empty for an unnamed source.
    virtual std::string logLabel() const;
    /// \return the user trace filter in force: for the base, the effective log filter.
    virtual int userTraceFilter() const;
    /// \return the service trace filter in force: for the base, the effective log filter.
    virtual int traceFilter() const;
    /// \return true when userTraceFilter() is 3 or more.
    virtual bool isUserTraceActive() const;
    /// \return true when userTraceFilter() is 4 or more.
    virtual bool isUserDebugTraceActive() const;
    /// \return true when traceFilter() is 3 or more.
    virtual bool isTraceActive() const;
    /// \return true when traceFilter() is 4 or more.
    virtual bool isDebugTraceActive() const;
    /// Adds this source's identifying inserts (its name) to a list of inserts; the base adds none.
    /// \param[in,out] inserts the list, appended to.
    virtual void addLogInserts(std::vector<ZelWstring>& inserts) const;
    virtual ~ZelLogSource();

protected:
    /// An unnamed source; copies have nothing to copy.
    ///@{
    ZelLogSource() = default;
    ZelLogSource(const ZelLogSource&) = default;
    ZelLogSource& operator=(const ZelLogSource&) = default;
    ///@}
};

/// A log source with a name and its own user and service trace levels and filters. A level or
/// filter of -1 means "follow the effective log filter"; a set filter wins over a set level.
/// Not synchronised: set its levels before other threads use it.
class ZEL_PLATFORM_API ZelNamedLogSource : public ZelLogSource {
public:
    /// A source with a copy of name.
    /// \param[in] name the name.
    explicit ZelNamedLogSource(const ZelWstring& name);
    /// Takes the name over, without a copy.
    /// \param[in] name the name, moved from.
    explicit ZelNamedLogSource(ZelWstring&& name) noexcept;
    /// Refers to a name that outlives every source built with it (a name shared by many small
    /// records, such as every service record of a listing): no copy per source. setName gives
    /// the source a name of its own again.
    struct SharedName {
        const ZelWstring& iName;  ///< the shared name
    };
    /// A source that refers to a shared name.
    /// \param[in] name the shared name, which must outlive the source.
    explicit ZelNamedLogSource(SharedName name) noexcept;
    /// Copies the name (or the reference to a shared one) and the levels.
    ///@{
    ZelNamedLogSource(const ZelNamedLogSource&) = default;
    ZelNamedLogSource& operator=(const ZelNamedLogSource&) = default;
    ///@}

    bool isNamed() const override;
    const char* logType() const override;
    std::string logName() const override;
    std::string logLabel() const override;
    int userTraceFilter() const override;
    int traceFilter() const override;
    bool isUserTraceActive() const override;
    bool isUserDebugTraceActive() const override;
    bool isTraceActive() const override;
    bool isDebugTraceActive() const override;
    void addLogInserts(std::vector<ZelWstring>& inserts) const override;
    ~ZelNamedLogSource() override;

    /// \return logType().
    virtual const char* type() const;
    /// \return the name.
    virtual const ZelWstring& name() const;
    /// \return the label: the name.
    virtual const ZelWstring& label() const;
    /// Gives the source a name of its own.
    /// \param[in] name the new name.
    virtual void setName(const ZelWstring& name);
    /// Sets the user trace level (-1: follow the effective log filter).
    /// \param[in] level the level.
    virtual void setUserTraceLevel(int level);
    /// Sets the service trace level (-1: follow the effective log filter).
    /// \param[in] level the level.
    virtual void setTraceLevel(int level);
    /// Sets the user trace filter, which wins over the user trace level (-1: unset).
    /// \param[in] filter the filter.
    virtual void setUserTraceFilter(int filter);
    /// Sets the service trace filter, which wins over the service trace level (-1: unset).
    /// \param[in] filter the filter.
    virtual void setTraceFilter(int filter);
    /// \return the user trace level as set (-1 when unset).
    virtual int userTraceLevel() const;
    /// \return the service trace level as set (-1 when unset).
    virtual int traceLevel() const;
    /// \return the larger of traceFilter() and userTraceFilter().
    virtual int calculateLogFilter() const;

private:
    const ZelWstring& ownOrSharedName() const noexcept {
        return iSharedName != nullptr ? *iSharedName : iLogSourceName;
    }

    ZelWstring iLogSourceName;
    const ZelWstring* iSharedName = nullptr;  // set instead of iLogSourceName by SharedName
    int iUserTraceLevel = -1;
    int iTraceLevel = -1;
    int iUserTraceFilter = -1;
    int iTraceFilter = -1;
};
