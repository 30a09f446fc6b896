// Log sources: objects that name themselves in trace records and carry their own trace levels.
#pragma once

#include <string>
#include <vector>

#include "ZelPlatformExport.hpp"
#include "ZelWstring.hpp"

class ZEL_PLATFORM_API ZelLogSource {
public:
    virtual bool isNamed() const;
    virtual const char* logType() const;
    virtual std::string logName() const;
    virtual std::string logLabel() const;
    virtual int userTraceFilter() const;
    virtual int traceFilter() const;
    virtual bool isUserTraceActive() const;
    virtual bool isUserDebugTraceActive() const;
    virtual bool isTraceActive() const;
    virtual bool isDebugTraceActive() const;
    // Adds this source's identifying inserts (its name) to a list of inserts.
    virtual void addLogInserts(std::vector<ZelWstring>& inserts) const;
    virtual ~ZelLogSource();

protected:
    ZelLogSource() = default;
    ZelLogSource(const ZelLogSource&) = default;
    ZelLogSource& operator=(const ZelLogSource&) = default;
};

// A log source with a name and its own user and service trace levels. A level of -1 means
// "follow the effective log filter".
class ZEL_PLATFORM_API ZelNamedLogSource : public ZelLogSource {
public:
    explicit ZelNamedLogSource(const ZelWstring& name);
    // Takes the name over, without a copy.
    explicit ZelNamedLogSource(ZelWstring&& name) noexcept;
    // Refers to a name that outlives every source built with it (a name shared by many small
    // records, such as every service record of a listing): no copy per source. setName gives
    // the source a name of its own again.
    struct SharedName {
        const ZelWstring& iName;
    };
    explicit ZelNamedLogSource(SharedName name) noexcept;
    ZelNamedLogSource(const ZelNamedLogSource&) = default;
    ZelNamedLogSource& operator=(const ZelNamedLogSource&) = default;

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

    virtual const char* type() const;
    virtual const ZelWstring& name() const;
    virtual const ZelWstring& label() const;
    virtual void setName(const ZelWstring& name);
    virtual void setUserTraceLevel(int level);
    virtual void setTraceLevel(int level);
    virtual void setUserTraceFilter(int filter);
    virtual void setTraceFilter(int filter);
    virtual int userTraceLevel() const;
    virtual int traceLevel() const;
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
