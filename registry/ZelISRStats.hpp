// Operation statistics: calls, outcomes and latency of the registry's operations, and the JVM
// bridge's resources, counted always and read by the host as a plain value.
#pragma once

#include <cstdint>

#include "ZelISRExport.hpp"

/// \file
/// Operation statistics of the registry adapter: what zelisrStats() returns and zelisrResetStats().

/// The registries whose operations are counted apart.
enum class ZelISRRegistry : unsigned char {
    InMemory,   ///< ZelISRAdapterStub
    JvmBacked,  ///< ZelISRAdapterImpl
};

/// The number of registries, the first index of ZelISRStats::operations.
constexpr unsigned kZelISRRegistries = 2;

// clang-format off
/// The operations of ZelISRAdapter in their order, each as X(name) with the name ZelISRAdapter
/// gives it: the one list from which ZelISROperation, kZelISROperations and zelisrOperationName()
/// come.
#define ZEL_ISR_OPERATIONS(X) \
    X(createPolicy)           \
    X(updatePolicy)           \
    X(policyExists)           \
    X(getPolicy)              \
    X(deletePolicy)           \
    X(getPolicyNames)         \
    X(createBTD)              \
    X(updateBTD)              \
    X(btdExists)              \
    X(getBTD)                 \
    X(deleteBTD)              \
    X(listBTDs)               \
    X(getBTDNames)            \
    X(setRepositoryDetails)   \
    X(migratePoliciesFromISR) \
    X(createService)          \
    X(getServices)            \
    X(getService)             \
    X(serviceExists)          \
    X(deleteService)          \
    X(stopMessageFlow)
// clang-format on

/// \cond
#define ZEL_ISR_OPERATION_ENUMERATOR(name) name,
#define ZEL_ISR_OPERATION_ONE(name) +1  // NOLINT(bugprone-macro-parentheses): a term of the sum below
/// \endcond

/// The operations of ZelISRAdapter, the second index of ZelISRStats::operations.
enum class ZelISROperation : unsigned char { ZEL_ISR_OPERATIONS(ZEL_ISR_OPERATION_ENUMERATOR) };

/// The number of operations.
constexpr unsigned kZelISROperations = 0 ZEL_ISR_OPERATIONS(ZEL_ISR_OPERATION_ONE);

#undef ZEL_ISR_OPERATION_ENUMERATOR
#undef ZEL_ISR_OPERATION_ONE

/// How a counted call failed, the index of ZelISROperationStats::failures.
enum class ZelISRFailure : unsigned char {
    Store,             ///< the in-memory store refused the call (missing or existing entry)
    KnownJava,         ///< a known Java exception, raised with the Java side's message number
    CallFailure,       ///< an ordinary failure of a Java or JNI call ("Error Making JNI Call")
    FatalCallFailure,  ///< a fatal failure of a Java or JNI call ("Fatal Error Making JNI Call")
    UnexpectedNull,    ///< a Java call returned null where a value is required
    Other,             ///< any other native exception passing through (out of memory, no JVM, ...)
};

/// The number of failure kinds.
constexpr unsigned kZelISRFailures = 6;

/// One operation of one registry, counted since the process started or the last zelisrResetStats().
///
/// **Latency.** Durations are kept in a fixed log-linear histogram in nanoseconds: below 16 ns one
/// bucket per nanosecond, above it 8 buckets per power of two. A percentile is the upper bound of
/// the bucket that holds it (at most max): it is never below the true value and exceeds it by at
/// most 12.5 %. Two clock readings cost more than an in-memory call and a fifth of a JVM-backed
/// one, so calls are timed by sample: each thread times its first call of each operation, then one
/// in 256 (in-memory) or one in 32 (JVM-backed). Percentiles, totalNanoseconds and maxNanoseconds
/// describe those timedCalls calls; every call is counted.
struct ZelISROperationStats {
    std::uint64_t calls = 0;                       ///< calls begun
    std::uint64_t successes = 0;                   ///< calls that returned normally
    std::uint64_t failures[kZelISRFailures] = {};  ///< calls that raised, by ZelISRFailure
    std::uint64_t inFlight = 0;                    ///< calls begun and not yet returned
    std::uint64_t timedCalls = 0;                  ///< returned calls whose duration is in the histogram
    std::uint64_t totalNanoseconds = 0;            ///< the sum of the timed calls' durations
    std::uint64_t maxNanoseconds = 0;              ///< the longest timed call
    std::uint64_t p50Nanoseconds = 0;              ///< median of the timed calls (0 when none)
    std::uint64_t p90Nanoseconds = 0;              ///< 90th percentile
    std::uint64_t p99Nanoseconds = 0;              ///< 99th percentile
    std::uint64_t p999Nanoseconds = 0;             ///< 99.9th percentile
};

/// The JVM bridge's resources, process-wide.
struct ZelISRProcessStats {
    std::uint64_t threadsAttached = 0;          ///< threads the library attached to the JVM, ever
    std::uint64_t threadsDetached = 0;          ///< of those, the ones it detached when they ended
    std::int64_t liveGlobalReferences = 0;      ///< JNI global references the library holds now
    std::uint64_t jvmConstructions = 0;         ///< JVM-backed adapter constructions begun
    std::uint64_t jvmConstructionFailures = 0;  ///< of those, the ones that raised
};

/// A snapshot of the statistics: operations[registry][operation], indexed by ZelISRRegistry and
/// ZelISROperation, and the process-wide counts.
struct ZelISRStats {
    ZelISROperationStats operations[kZelISRRegistries][kZelISROperations];  ///< per registry and operation
    ZelISRProcessStats process;                                             ///< process-wide
};

/// The statistics now. Counting is always on; nothing turns it off.
///
/// **Threads.** Any thread may take a snapshot at any time, also while operations run: each
/// count is read without stopping them, so a snapshot under traffic is a consistent lower bound
/// per count but not one instant across counts. A count is exact once every call it counts has
/// returned (and the snapshotting thread has synchronised with the calling ones, e.g. joined
/// them). Counting takes no lock and allocates only once per thread (a block of counters that
/// outlives the thread and is reused by the next one).
/// \return the counts since the process started or the last zelisrResetStats().
ZEL_ISR_API ZelISRStats zelisrStats() noexcept;

/// Starts the operation counts afresh (the process-wide counts are not reset). Safe under
/// traffic: every call that begins after the reset returns is counted in the next snapshot, with
/// its outcome and time; a call in progress at the reset may be counted in its outcome but not in
/// its calls (inFlight then reads 0, never below).
ZEL_ISR_API void zelisrResetStats() noexcept;

/// The operation's name as ZelISRAdapter spells it ("btdExists").
ZEL_ISR_API const char* zelisrOperationName(ZelISROperation operation) noexcept;

/// The failure kind's name ("store", "knownJava", "callFailure", "fatalCallFailure",
/// "unexpectedNull", "other").
ZEL_ISR_API const char* zelisrFailureName(ZelISRFailure failure) noexcept;
