// Helpers shared by the benchmark executables: a sink that discards records, the trace level of
// a scope, and per-iteration counters of heap allocations and trace records.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZelBenchAlloc.hpp"
#include "ZelLog.hpp"

namespace zelbench {

// Takes every record and keeps none: what remains is the cost of building a record and handing it
// over. Counts the records so that a benchmark can show how many an operation wrote.
class DiscardingSink : public ZelLogSink {
public:
    void write(const ZelLogRecord& record) override {
        iRecords.fetch_add(1, std::memory_order_relaxed);
        benchmark::DoNotOptimize(record.inserts.data());
    }
    std::uint64_t records() const noexcept { return iRecords.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> iRecords{0};
};

inline DiscardingSink& discardingSink() {
    static DiscardingSink sink;
    return sink;
}

// The effective log filter for the life of the scope.
class TraceLevel {
public:
    explicit TraceLevel(int level) : iPrevious(ZelLog::iEffectiveLogFilter.exchange(level)) {}
    ~TraceLevel() { ZelLog::iEffectiveLogFilter.store(iPrevious); }
    TraceLevel(const TraceLevel&) = delete;
    TraceLevel& operator=(const TraceLevel&) = delete;

private:
    int iPrevious;
};

// Put in front of the measured loop: on destruction, reports the heap allocations that the
// calling thread made and the trace records that the process wrote, per iteration
// ("allocs_per_op", "records_per_op"). Nothing else allocates in the loop.
class OperationCounters {
public:
    explicit OperationCounters(benchmark::State& state)
        : iState(state), iAllocations(threadAllocations()), iRecords(discardingSink().records()) {}
    ~OperationCounters() {
        iState.counters["allocs_per_op"] = benchmark::Counter(
            static_cast<double>(threadAllocations() - iAllocations), benchmark::Counter::kAvgIterations);
        if (iState.thread_index() == 0 && iState.threads() == 1) {
            iState.counters["records_per_op"] =
                benchmark::Counter(static_cast<double>(discardingSink().records() - iRecords),
                                   benchmark::Counter::kAvgIterations);
        }
    }
    OperationCounters(const OperationCounters&) = delete;
    OperationCounters& operator=(const OperationCounters&) = delete;

private:
    benchmark::State& iState;
    std::uint64_t iAllocations;
    std::uint64_t iRecords;
};

// Rounds: every benchmark is registered once per round, each adapter benchmark right before its
// baseline, so that the two sides of a ratio are measured close together in time; the report
// takes the median over the rounds. "--zelisr_rounds=N" (default 1) is taken out of the arguments.
inline int takeRounds(int& argc, char** argv) {
    static const char kFlag[] = "--zelisr_rounds=";
    int rounds = 1;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + sizeof kFlag - 1));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return rounds;
}

inline std::string inRound(const std::string& name, int round) {
    return name + "/round:" + std::to_string(round);
}

}  // namespace zelbench
