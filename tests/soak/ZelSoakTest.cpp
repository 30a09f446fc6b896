// Soak and lifecycle runs of the JVM-backed registry (ZelISRAdapterImpl) against the scripted
// Java side, in the one JVM of this executable.
//
//   ZELISR_SOAK_SECONDS  how long the stress run lasts after its warm-up, in seconds (a positive
//                        number; default 3, which is what CI runs). A longer run on request:
//                          ZELISR_SOAK_SECONDS=300 ctest -R zelisr_soak_tests -V
//                        (CTest stops a test after 600 s: give --timeout for more; run directly,
//                        the executable also wants the ZELISR_TEST_JVM_OPTIONS given below).
//
// The stress run: max(8, hardware threads) native threads, each on names of its own, run a mix of
// BTD, policy and service operations while the Java side fails 10% of its calls by injection
// (Script.failRandomly). Each thread keeps a model of its records: every record is a set of the
// states it may be in, one state until an injected failure part-way through a change leaves the
// outcome open; the thread then reads the record back to settle it. A record in a known state
// only gets operations that are to succeed on it. Every result, and every "exists" or "not found"
// of the Java side (so only for a record left open), must match a state of the set (and narrows
// the set to it); every other failure must be the injected one, carrying the key of a Java call
// that the operation makes, with the ordinary call failure nested.
//
// The run passes when nothing crashes or hangs (a watchdog ends the process at four times the
// planned time, and not before two minutes: a loaded machine may take many times the planned
// time to start the run and to collect the heap), every result matches, the injected failures
// that the threads saw are exactly those that the Java side counted, and nothing that a leak
// moves has moved between the end of the warm-up and the end of the run (all threads joined at
// both points):
//   - the blocks of the global operator new still live (this executable counts them,
//     ZelAllocationCounter.cpp; every native allocation of the library goes through operator
//     new): within 8 blocks for each record of the threads' models, which hold such blocks (a
//     record's set of states and their contents) as the records come and go; at some hundred
//     thousand operations a second, a leak of one block in a thousand operations exceeds that
//     within the first second;
//   - the bridge's count of live global references (ZelJNI::liveGlobalRefs): the same;
//   - the Java heap in use after two full collections: within max(2 MiB, 10%);
//   - the live Java threads, and the threads that the bridge attached (ZelJVM::attachedThreadCount):
//     the same.
// Resident memory (VmRSS, Linux) and the C heap in use (malloc, which also serves the JVM's own
// native memory) are sampled each second and printed, never judged: over seconds they move with
// the JIT (compiler arenas of tens of MiB that the JVM hands back seconds later), with the malloc
// arenas of new threads and with the machine's load, by more than a leak moves them in that time.
// A run of at least 20 s also prints their slope over its second half, in MiB per minute, for a
// person to read: a leak keeps rising to the end, the start-up growth has stopped by then.
// Resident memory shows native memory alone when the Java heap has one size from the start, as
// CTest runs this executable (ZELISR_TEST_JVM_OPTIONS="-Xms256m -Xmx256m -XX:+AlwaysPreTouch");
// AddressSanitizer's quarantine and ThreadSanitizer's own history add to it under those builds.
// The run prints its figures to standard output: operations per second, failures, injected
// failures, and each figure above at both points and per second.
//
// The lifecycle run destroys the process-wide adapter and asks for it again 2000 times, one
// operation each time (and, every 20th round, a construction that fails in Java first); the live
// blocks of operator new, the global references, the Java heap after collection and the live Java
// threads at round 2000 are those of round 100 (blocks within 16, the heap within the margin
// above), and the adapter holds exactly one global reference. Resident memory and the C heap
// every 100 rounds are printed.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZelAllocationCounter.hpp"
#include "ZelCommonStartParameters.hpp"
#include "ZelException.hpp"
#include "ZelISRAdapter.hpp"
#include "ZelISRAdapterImpl.hpp"
#include "ZelISRService.hpp"
#include "ZelMessageNumbers.hpp"
#include "ZelNativeHeap.hpp"
#include "ZelScriptKeys.hpp"
#include "ZelTestJvm.hpp"
#include "ZelWstring.hpp"
#include "jni/ZelJNI.hpp"
#include "jni/ZelJVM.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using M = zel::JavaMethod;
using Seconds = std::chrono::duration<double>;

constexpr std::uint32_t kInjected = 0x7FFF0001;  // Script.failRandomly
constexpr std::uint32_t kCallFailure = ZelMessageNumbers::iCallFailure;
constexpr std::uint32_t kPolicyExists = 0xC0002A01;
constexpr std::uint32_t kPolicyNotFound = 0xC0002A02;
constexpr std::uint32_t kBTDExists = 0xC0002A03;
constexpr std::uint32_t kBTDNotFound = 0xC0002A04;
constexpr std::uint32_t kServiceExists = 0xC0002A05;
constexpr std::uint32_t kServiceNotFound = 0xC0002A06;
constexpr int kRecoverableItemType = 4;

constexpr double kFailureProbability = 0.10;
constexpr std::int64_t kJavaSeed = 20240611;
constexpr double kDefaultSeconds = 3;
constexpr double kWarmUpSeconds = 1;
constexpr int kPool = 3;  // records of each kind per thread
constexpr std::size_t kMaxErrorsKept = 20;

constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
constexpr std::int64_t kHeapMargin = 2 * kMiB;  // or 10%, whichever is more
// Live blocks of operator new that each record of a thread's model may hold.
constexpr std::int64_t kBlocksPerRecord = 8;
constexpr double kSlopeSeconds = 20;  // the shortest run whose slopes are printed

const std::string kBTDUri = "/apiv1/business/businesstransactions/";

ZelWstring wide(const std::string& text) {
    return ZelWstring::fromUtf8(text);
}

std::string hex(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(number));
    return text;
}

double mib(std::int64_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(kMiB);
}

double soakSeconds() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in the test process changes its environment
    const char* text = std::getenv("ZELISR_SOAK_SECONDS");
    if (text == nullptr || *text == '\0') return kDefaultSeconds;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds > 0) || seconds > 7 * 24 * 3600.0) {
        ADD_FAILURE() << "ZELISR_SOAK_SECONDS=\"" << text << "\" is not a positive number of seconds";
        return kDefaultSeconds;
    }
    return seconds;
}

// Ends the process, failing the run, when it is still alive after its limit: a hang cannot be
// failed otherwise.
class Watchdog {
public:
    Watchdog(Seconds limit, std::string what)
        : iThread([this, limit, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(iLock);
              if (iWake.wait_for(lock, limit, [this] { return iDone; })) return;
              std::fprintf(stderr, "watchdog: %s is still running after %.1f s; failing the run\n",
                           what.c_str(), limit.count());
              std::fflush(stdout);
              std::fflush(stderr);
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(iLock);
            iDone = true;
        }
        iWake.notify_all();
        iThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex iLock;
    std::condition_variable iWake;
    bool iDone = false;
    std::thread iThread;  // last: starts once the members it uses exist
};

// ---- memory figures ----

// The Java heap after System.gc() twice: bytes in use (Runtime's total less its free memory),
// and whether the heap has its fixed size (total is max). In use is -1 (and a test failure)
// when Java refuses.
struct JavaHeap {
    std::int64_t used = -1;
    bool fixed = false;
};

JavaHeap javaHeapAfterGc() {
    JNIEnv* env = zelTestEnv();
    JavaHeap heap;
    if (env->PushLocalFrame(8) != JNI_OK) {
        zelNoJavaException(env, "PushLocalFrame");
        return heap;
    }
    [&] {
        jclass system = zelFindClass(env, "java/lang/System");
        jclass runtimeClass = zelFindClass(env, "java/lang/Runtime");
        if (system == nullptr || runtimeClass == nullptr) return;
        jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
        if (!zelNoJavaException(env, "System.gc")) return;
        jmethodID getRuntime = env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;");
        if (!zelNoJavaException(env, "Runtime.getRuntime")) return;
        jmethodID total = env->GetMethodID(runtimeClass, "totalMemory", "()J");
        if (!zelNoJavaException(env, "Runtime.totalMemory")) return;
        jmethodID free = env->GetMethodID(runtimeClass, "freeMemory", "()J");
        if (!zelNoJavaException(env, "Runtime.freeMemory")) return;
        jmethodID max = env->GetMethodID(runtimeClass, "maxMemory", "()J");
        if (!zelNoJavaException(env, "Runtime.maxMemory")) return;
        for (int i = 0; i < 2; ++i) {
            env->CallStaticVoidMethod(system, gc);
            if (!zelNoJavaException(env, "System.gc()")) return;
        }
        jobject runtime = env->CallStaticObjectMethod(runtimeClass, getRuntime);
        if (!zelNoJavaException(env, "Runtime.getRuntime()")) return;
        const jlong totalBytes = env->CallLongMethod(runtime, total);
        if (!zelNoJavaException(env, "Runtime.totalMemory()")) return;
        const jlong freeBytes = env->CallLongMethod(runtime, free);
        if (!zelNoJavaException(env, "Runtime.freeMemory()")) return;
        const jlong maxBytes = env->CallLongMethod(runtime, max);
        if (!zelNoJavaException(env, "Runtime.maxMemory()")) return;
        heap.used = static_cast<std::int64_t>(totalBytes - freeBytes);
        heap.fixed = totalBytes == maxBytes;
    }();
    env->PopLocalFrame(nullptr);
    return heap;
}

// The process's resident memory in bytes (VmRSS in /proc/self/status); -1 where there is none.
std::int64_t residentBytes() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
#endif
    return -1;
}

// What a leak moves, judged, and the figures that are only printed.
struct Memory {
    std::int64_t heap;      // Java heap in use after full collections
    bool heapFixed;         // the Java heap has its one size: resident memory shows native memory
    std::int64_t refs;      // ZelJNI::liveGlobalRefs
    std::int64_t blocks;    // live blocks of operator new; -1 when not counted
    int javaThreads;        // live Java threads; -1 when Java refused
    std::size_t attached;   // threads that the bridge attached and that have not ended
    std::int64_t cHeap;     // C heap in use, -1 when unknown; printed
    std::int64_t resident;  // VmRSS, -1 when unknown; printed
};

Memory memoryNow() {
    const JavaHeap heap = javaHeapAfterGc();
    const int javaThreads = zelLiveJavaThreads();
    return {heap.used,
            heap.fixed,
            ZelJNI::liveGlobalRefs(),
            zeltest::liveBlocks(),
            javaThreads,
            ZelJVM::attachedThreadCount(),
            zelsoak::heapInUse(),
            residentBytes()};
}

std::int64_t allowedHeapGrowth(std::int64_t heap) {
    return std::max(kHeapMargin, heap / 10);
}

// The judged figures of two points of a run: the blocks within blockMargin, the rest as said at
// the top of this file.
void expectNothingLeaked(const Memory& before, const Memory& after, std::int64_t blockMargin) {
    if (before.blocks >= 0 && after.blocks >= 0) {
        EXPECT_LE(after.blocks - before.blocks, blockMargin)
            << "live blocks of operator new grew from " << before.blocks << " to " << after.blocks;
    } else {
        std::printf("[memory] live blocks not judged: operator new is not counted in this build\n");
    }
    EXPECT_EQ(after.refs, before.refs) << "live global references";
    ASSERT_GE(before.heap, 0);
    ASSERT_GE(after.heap, 0);
    EXPECT_LE(after.heap - before.heap, allowedHeapGrowth(before.heap))
        << "the Java heap in use after collection grew from " << mib(before.heap) << " MiB to "
        << mib(after.heap) << " MiB";
    ASSERT_GE(before.javaThreads, 0);
    EXPECT_EQ(after.javaThreads, before.javaThreads) << "live Java threads";
    EXPECT_EQ(after.attached, before.attached) << "threads that the bridge attached and that have not ended";
}

// One line of the figures of a point of a run.
void printMemory(const char* run, const std::string& point, const Memory& m) {
    std::printf(
        "[%s] %s: Java heap after GC %.2f MiB, global references %lld, live blocks %lld, Java threads %d, "
        "attached %zu; C heap %.1f MiB, resident %.1f MiB\n",
        run, point.c_str(), mib(m.heap), static_cast<long long>(m.refs), static_cast<long long>(m.blocks),
        m.javaThreads, m.attached, mib(m.cHeap), mib(m.resident));
}

// A sample of the printed figures, taken while the threads run.
struct Sample {
    double at;  // seconds since the start of the run
    std::int64_t resident;
    std::int64_t cHeap;
};

// The least-squares slope of a figure over the second half of the samples, in MiB per minute;
// nullopt when a figure is missing or the half has fewer than two samples.
std::optional<double> slopePerMinute(const std::vector<Sample>& samples, std::int64_t Sample::*figure) {
    const std::size_t first = samples.size() / 2;
    const std::size_t n = samples.size() - first;
    if (n < 2) return std::nullopt;
    double sumT = 0, sumY = 0;
    for (std::size_t i = first; i < samples.size(); ++i) {
        if (samples[i].*figure < 0) return std::nullopt;
        sumT += samples[i].at;
        sumY += mib(samples[i].*figure);
    }
    const double meanT = sumT / static_cast<double>(n), meanY = sumY / static_cast<double>(n);
    double covariance = 0, variance = 0;
    for (std::size_t i = first; i < samples.size(); ++i) {
        covariance += (samples[i].at - meanT) * (mib(samples[i].*figure) - meanY);
        variance += (samples[i].at - meanT) * (samples[i].at - meanT);
    }
    if (!(variance > 0)) return std::nullopt;
    return covariance / variance * 60;
}

// A figure of each sample, in MiB.
std::string figures(const std::vector<Sample>& samples, std::int64_t Sample::*figure) {
    std::string text;
    char number[32];
    for (const Sample& sample : samples) {
        std::snprintf(number, sizeof number, "%s%.1f", text.empty() ? "" : " ", mib(sample.*figure));
        text += number;
    }
    return text;
}

// Prints the slopes of resident memory and of the C heap over the second half of a long run.
void printSlopes(const std::vector<Sample>& samples, double seconds, const Memory& memory) {
    if (seconds < kSlopeSeconds) {
        std::printf("[memory] slopes: printed for runs of %.0f s or more (ZELISR_SOAK_SECONDS)\n",
                    kSlopeSeconds);
        return;
    }
    const auto text = [](std::optional<double> slope) {
        if (!slope) return std::string("unknown");
        char number[32];
        std::snprintf(number, sizeof number, "%+.3f", *slope);
        return std::string(number);
    };
    std::printf("[memory] slopes over the second half of the run, MiB per minute: resident %s, C heap %s%s\n",
                text(slopePerMinute(samples, &Sample::resident)).c_str(),
                text(slopePerMinute(samples, &Sample::cHeap)).c_str(),
                memory.heapFixed ? ""
                                 : " (the Java heap may grow, and resident memory with it: run with "
                                   "ZELISR_TEST_JVM_OPTIONS=\"-Xms256m -Xmx256m -XX:+AlwaysPreTouch\")");
}

// ---- a thread's model of its records ----

// A record as it may be: absent (nullopt) or present with its content.
using State = std::optional<ZelWstring>;

std::string describe(const State& state) {
    return state ? "\"" + state->toUtf8() + "\"" : std::string("absent");
}

// The states a record may be in; one, unless a change failed part-way.
struct Record {
    std::vector<State> states{State{}};  // the store starts empty
};

std::string describe(const Record& record) {
    std::string text = "{";
    for (const State& state : record.states) text += (text.size() > 1 ? ", " : "") + describe(state);
    return text + "}";
}

void addState(std::vector<State>& states, const State& state) {
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
}

bool present(const State& state) {
    return state.has_value();
}
bool absent(const State& state) {
    return !state.has_value();
}

// How one operation ended.
struct Ended {
    bool raised = false;
    std::uint32_t number = 0;  // of the ZelRecoverableException that it raised
    bool reported = false;     // it raised something else: already an error
    std::string text;          // what it raised, for messages
};

std::string describe(const ZelExceptionDetails& details) {
    std::string text = hex(details.messageNumber()) + " in " + details.functionName() + " [";
    for (std::size_t i = 0; i < details.inserts().size(); ++i) {
        text += (i > 0 ? " | " : "") + details.inserts()[i].toUtf8();
    }
    return text + "]";
}

// One native thread of the stress run: its names, its model and its counts. A Worker outlives
// the std::threads that run it, one for the warm-up and one for the run.
class Worker {
public:
    Worker(ZelISRAdapter& adapter, int index)
        : iAdapter(adapter),
          iIndex(index),
          iPrefix("s" + std::to_string(index) + "_"),
          iPolicyType(wide("soakType" + std::to_string(index))),
          iRandom(static_cast<std::mt19937_64::result_type>(index) * 7919u + 17u) {}

    void run(const std::atomic<bool>& stop) noexcept {
        try {
            while (!stop.load(std::memory_order_relaxed)) step();
        } catch (const std::exception& failure) {
            error(std::string("the thread left its loop on ") + failure.what());
        } catch (...) {
            error("the thread left its loop on an exception of a foreign type");
        }
    }

    std::int64_t ops = 0;       // operations attempted
    std::int64_t failures = 0;  // operations that raised
    std::int64_t injected = 0;  // of those, by injection
    std::int64_t refusals = 0;  // of those, the Java side's "exists" or "not found" (records left open)
    std::int64_t listings = 0;  // listings that came back and were checked
    std::int64_t resyncs = 0;   // reads made to settle an open record
    std::int64_t errorCount = 0;
    std::vector<std::string> errors;  // the first kMaxErrorsKept

private:
    enum class Kind { BTD, Policy, Service };

    enum Op {
        CreateBTD,
        GetBTD,
        BTDExists,
        UpdateBTD,
        DeleteBTD,
        ListBTDs,
        GetBTDNames,
        CreatePolicy,
        GetPolicy,
        PolicyExists,
        DeletePolicy,
        GetPolicyNames,
        CreateService,
        GetService,
        ServiceExists,
        DeleteService,
        kOps
    };

    void step() {
        const int i = static_cast<int>(iRandom() % kPool);
        switch (fitted(static_cast<Op>(iRandom() % kOps), i)) {
            case CreateBTD:
                createBTD(i);
                break;
            case GetBTD:
                getBTD(i);
                break;
            case BTDExists:
                btdExists(i);
                break;
            case UpdateBTD:
                updateBTD(i);
                break;
            case DeleteBTD:
                deleteBTD(i);
                break;
            case ListBTDs:
                listBTDs();
                break;
            case GetBTDNames:
                getBTDNames();
                break;
            case CreatePolicy:
                createPolicy(i);
                break;
            case GetPolicy:
                getPolicy(i);
                break;
            case PolicyExists:
                policyExists(i);
                break;
            case DeletePolicy:
                deletePolicy(i);
                break;
            case GetPolicyNames:
                getPolicyNames();
                break;
            case CreateService:
                createService(i);
                break;
            case GetService:
                getService(i);
                break;
            case ServiceExists:
                serviceExists(i);
                break;
            case DeleteService:
                deleteService(i);
                break;
            case kOps:
                break;
        }
    }

    // A record whose state is known gets an operation that is to succeed on it: a create when it
    // is absent, a read, change or delete when it is present. So the Java side's "exists" and
    // "not found" can only come for records that an injected failure left open.
    Op fitted(Op op, int i) const {
        const auto known = [](const Record& record, bool exists) {
            return record.states.size() == 1 && present(record.states[0]) == exists;
        };
        switch (op) {
            case CreateBTD:
                return known(iBTDs[i], true) ? UpdateBTD : op;
            case GetBTD:
            case UpdateBTD:
            case DeleteBTD:
                return known(iBTDs[i], false) ? CreateBTD : op;
            case CreatePolicy:
                return known(iPolicies[i], true) ? GetPolicy : op;
            case GetPolicy:
            case DeletePolicy:
                return known(iPolicies[i], false) ? CreatePolicy : op;
            case CreateService:
                return known(iServices[i], true) ? DeleteService : op;
            case DeleteService:
                return known(iServices[i], false) ? CreateService : op;
            default:
                return op;
        }
    }

    // ---- names and contents ----

    std::string btdName(int i) const { return iPrefix + "b" + std::to_string(i); }
    std::string policyName(int i) const { return iPrefix + "p" + std::to_string(i); }
    std::string serviceName(int i) const { return iPrefix + "v" + std::to_string(i); }
    std::string serviceNamespace(int i) const { return "ns_" + serviceName(i); }

    // A content never written before, some with characters beyond ASCII and beyond U+FFFF.
    std::string nextTag() {
        ++iWrites;
        std::string tag = std::to_string(iIndex) + "." + std::to_string(iWrites);
        if (iWrites % 3 == 0) tag += " \xE2\x98\xBA";      // U+263A
        if (iWrites % 5 == 0) tag += " \xF0\x9F\x92\xA9";  // U+1F4A9
        return tag;
    }
    ZelWstring btdContent() { return wide("btd " + nextTag()); }
    ZelWstring policyContent() { return wide("<policy tag=\"" + nextTag() + "\"><rule/></policy>"); }
    ZelWstring serviceDocument() { return wide("<service tag=\"" + nextTag() + "\"/>"); }

    // ---- running one operation ----

    void error(const std::string& text) {
        ++errorCount;
        if (errors.size() < kMaxErrorsKept)
            errors.push_back("thread " + std::to_string(iIndex) + ": " + text);
    }

    // Runs an operation. An injected failure must carry the Script key of one of calls (the Java
    // calls that the operation makes) as its one insert, the injected trace text, and the ordinary
    // call failure nested for context.
    template <typename Call>
    Ended attempt(const std::string& what, std::initializer_list<zel::JavaMethod> calls, Call&& call) {
        ++ops;
        Ended ended;
        try {
            call();
            return ended;
        } catch (const ZelFatalException& raised) {
            ended.reported = true;
            error(what + " raised a fatal exception " + describe(raised.details()));
        } catch (const ZelRecoverableException& raised) {
            const ZelExceptionDetails& details = raised.details();
            ended.number = details.messageNumber();
            ended.text = describe(details);
            if (ended.number == kInjected) {
                ++injected;
                const std::vector<ZelWstring>& inserts = details.inserts();
                const bool fromItsCall = inserts.size() == 1 &&
                                         std::any_of(calls.begin(), calls.end(), [&](zel::JavaMethod method) {
                                             return inserts[0].toUtf8() == zelcall::key(method);
                                         });
                const bool nested = details.nested().size() == 1 && details.nested()[0] != nullptr &&
                                    details.nested()[0]->details().messageNumber() == kCallFailure;
                if (raised.itemType() != kRecoverableItemType || !fromItsCall ||
                    details.traceText().toUtf8() != "injected failure" || !nested) {
                    error(what + " raised an injected failure that is not as expected: " + ended.text);
                }
            }
        } catch (const std::exception& other) {
            ended.reported = true;
            error(what + " raised " + other.what());
        } catch (...) {
            ended.reported = true;
            error(what + " raised an exception of a foreign type");
        }
        ended.raised = true;
        ++failures;
        return ended;
    }

    // The outcome is known: the states that allow it stay, each becoming what it leads to. None
    // allowing it is an error; the record then takes what the outcome leads to from any state.
    void settle(Record& record, const std::string& what, const std::function<bool(const State&)>& allows,
                const std::function<State(const State&)>& leadsTo) {
        std::vector<State> next;
        for (const State& state : record.states) {
            if (allows(state)) addState(next, leadsTo(state));
        }
        if (next.empty()) {
            error(what + ", which no state of " + describe(record) + " allows");
            for (const State& state : record.states) addState(next, leadsTo(state));
        }
        record.states = std::move(next);
    }

    // The record was seen as it is.
    void seen(Record& record, const std::string& what, const State& state) {
        settle(
            record, what + " saw " + describe(state), [&](const State& s) { return s == state; },
            [&](const State&) { return state; });
    }
    // The record was seen to exist, or not.
    void seenPresent(Record& record, const std::string& what, bool exists) {
        settle(
            record, what + (exists ? " found it" : " did not find it"),
            [exists](const State& s) { return present(s) == exists; }, [](const State& s) { return s; });
    }
    // An operation that changes the record raised: by injection the change may or may not have
    // happened; anything else is an error, and is treated the same way.
    void changeOpen(Record& record, const std::string& what, const Ended& ended,
                    const std::function<std::optional<State>(const State&)>& change) {
        unlessInjected(what, ended);
        const std::vector<State> before = record.states;
        for (const State& state : before) {
            if (const std::optional<State> after = change(state)) addState(record.states, *after);
        }
    }
    void unlessInjected(const std::string& what, const Ended& ended) {
        if (ended.number != kInjected && !ended.reported) error(what + " raised " + ended.text);
    }
    // A refusal of the Java side, counted.
    bool refused(const Ended& ended, std::uint32_t number) {
        if (ended.number != number) return false;
        ++refusals;
        return true;
    }

    // After a change that raised: read the record back, once, to settle it.
    void resync(Kind kind, int i, const Record& record) {
        if (record.states.size() < 2) return;
        ++resyncs;
        switch (kind) {
            case Kind::BTD:
                getBTD(i);
                break;
            case Kind::Policy:
                getPolicy(i);
                break;
            case Kind::Service:
                getService(i);
                break;
        }
    }

    // ---- BTDs ----

    void createBTD(int i) {
        Record& record = iBTDs[i];
        const std::string what = "createBTD " + btdName(i);
        const ZelWstring content = btdContent();
        ZelWstring uri;
        const Ended ended =
            attempt(what, {M::BTDDocument_init, M::ISRAdapter_createBTD, M::BTDDocument_getUri},
                    [&] { iAdapter.createBTD(wide(btdName(i)), content, uri); });
        if (!ended.raised) {
            if (uri.toUtf8() != kBTDUri + btdName(i)) error(what + " gave the URI " + uri.toUtf8());
            settle(record, what + " succeeded", absent, [&](const State&) { return State(content); });
        } else if (refused(ended, kBTDExists)) {
            settle(record, what + " was refused as existing", present, [](const State& s) { return s; });
        } else {
            changeOpen(record, what, ended, [&](const State& s) {
                return absent(s) ? std::optional<State>(content) : std::nullopt;
            });
            resync(Kind::BTD, i, record);
        }
    }

    void updateBTD(int i) {
        Record& record = iBTDs[i];
        const std::string what = "updateBTD " + btdName(i);
        const ZelWstring content = btdContent();
        ZelWstring uri;
        const Ended ended =
            attempt(what, {M::BTDDocument_init, M::ISRAdapter_updateBTD, M::BTDDocument_getUri},
                    [&] { iAdapter.updateBTD(wide(btdName(i)), content, uri); });
        if (!ended.raised) {
            if (uri.toUtf8() != kBTDUri + btdName(i)) error(what + " gave the URI " + uri.toUtf8());
            settle(record, what + " succeeded", present, [&](const State&) { return State(content); });
        } else if (refused(ended, kBTDNotFound)) {
            seen(record, what, State{});
        } else {
            changeOpen(record, what, ended, [&](const State& s) {
                return present(s) ? std::optional<State>(content) : std::nullopt;
            });
            resync(Kind::BTD, i, record);
        }
    }

    void deleteBTD(int i) {
        Record& record = iBTDs[i];
        const std::string what = "deleteBTD " + btdName(i);
        const Ended ended =
            attempt(what, {M::ISRAdapter_deleteBTD}, [&] { iAdapter.deleteBTD(wide(btdName(i))); });
        if (!ended.raised) {
            settle(record, what + " succeeded", present, [](const State&) { return State{}; });
        } else if (refused(ended, kBTDNotFound)) {
            seen(record, what, State{});
        } else {
            changeOpen(record, what, ended, [](const State& s) {
                return present(s) ? std::optional<State>(State{}) : std::nullopt;
            });
            resync(Kind::BTD, i, record);
        }
    }

    void getBTD(int i) {
        Record& record = iBTDs[i];
        const std::string what = "getBTD " + btdName(i);
        ZelWstring content, uri;
        const Ended ended = attempt(
            what,
            {M::BTDDocument_init, M::ISRAdapter_getBTD, M::BTDDocument_getUri, M::BTDDocument_getContent},
            [&] { iAdapter.getBTD(wide(btdName(i)), content, uri); });
        if (!ended.raised) {
            if (uri.toUtf8() != kBTDUri + btdName(i)) error(what + " gave the URI " + uri.toUtf8());
            seen(record, what, State(content));
        } else if (refused(ended, kBTDNotFound)) {
            seen(record, what, State{});
        } else {
            unlessInjected(what, ended);
        }
    }

    void btdExists(int i) {
        const std::string what = "btdExists " + btdName(i);
        bool exists = false;
        const Ended ended =
            attempt(what, {M::ISRAdapter_btdExists}, [&] { exists = iAdapter.btdExists(wide(btdName(i))); });
        if (!ended.raised) {
            seenPresent(iBTDs[i], what, exists);
        } else {
            unlessInjected(what, ended);
        }
    }

    // Which of this thread's BTDs a listing holds, from the listed names: only names of the pool,
    // each at most once. Others' names are not looked at.
    void checkOwnListing(const std::string& what, const std::vector<std::string>& listed) {
        ++listings;
        bool found[kPool] = {};
        for (const std::string& name : listed) {
            if (name.rfind(iPrefix, 0) != 0) continue;
            int index = -1;
            for (int i = 0; i < kPool; ++i) {
                if (name == btdName(i)) index = i;
            }
            if (index < 0) {
                error(std::string(what)
                          .append(" listed ")
                          .append(name)
                          .append(", which this thread never made"));
            } else if (found[index]) {
                error(std::string(what).append(" listed ").append(name).append(" twice"));
            } else {
                found[index] = true;
            }
        }
        for (int i = 0; i < kPool; ++i) seenPresent(iBTDs[i], what + " (" + btdName(i) + ")", found[i]);
    }

    void listBTDs() {
        std::vector<ZelWstring> uris;
        const Ended ended = attempt("listBTDs", {M::ISRAdapter_getBTDs, M::BTDDocument_getUri},
                                    [&] { iAdapter.listBTDs(uris); });
        if (ended.raised) return unlessInjected("listBTDs", ended);
        std::vector<std::string> names;
        for (const ZelWstring& uri : uris) {
            const std::string text = uri.toUtf8();
            if (text.rfind(kBTDUri, 0) != 0) {
                error("listBTDs gave the URI " + text);
            } else {
                names.push_back(text.substr(kBTDUri.size()));
            }
        }
        checkOwnListing("listBTDs", names);
    }

    void getBTDNames() {
        ZelWstring joined;
        std::vector<ZelWstring> result;
        const Ended ended = attempt("getBTDNames", {M::ISRAdapter_getBTDs, M::BTDDocument_getName},
                                    [&] { result = iAdapter.getBTDNames(joined); });
        if (ended.raised) return unlessInjected("getBTDNames", ended);
        std::vector<std::string> names;
        std::string expectedJoin;
        for (const ZelWstring& name : result) {
            names.push_back(name.toUtf8());
            expectedJoin += (expectedJoin.empty() ? "" : " ") + names.back();
        }
        if (joined.toUtf8() != expectedJoin)
            error("getBTDNames joined its names as \"" + joined.toUtf8() + "\"");
        checkOwnListing("getBTDNames", names);
    }

    // ---- policies (of a type of this thread's own) ----

    std::string policyUri(int i) const {
        return "/apiv1/policy/" + iPolicyType.toUtf8() + "/" + policyName(i);
    }

    void createPolicy(int i) {
        Record& record = iPolicies[i];
        const std::string what = "createPolicy " + policyName(i);
        const ZelWstring content = policyContent();
        ZelWstring uri;
        const Ended ended =
            attempt(what,
                    {M::ISRPolicy_init, M::ISRPolicy_validateContent, M::ISRAdapter_createPolicy,
                     M::ISRPolicy_getUri},
                    [&] { iAdapter.createPolicy(iPolicyType, wide(policyName(i)), content, uri); });
        if (!ended.raised) {
            if (uri.toUtf8() != policyUri(i)) error(what + " gave the URI " + uri.toUtf8());
            settle(record, what + " succeeded", absent, [&](const State&) { return State(content); });
        } else if (refused(ended, kPolicyExists)) {
            settle(record, what + " was refused as existing", present, [](const State& s) { return s; });
        } else {
            changeOpen(record, what, ended, [&](const State& s) {
                return absent(s) ? std::optional<State>(content) : std::nullopt;
            });
            resync(Kind::Policy, i, record);
        }
    }

    void getPolicy(int i) {
        Record& record = iPolicies[i];
        const std::string what = "getPolicy " + policyName(i);
        ZelWstring content, uri;
        const Ended ended = attempt(
            what, {M::ISRPolicy_init, M::ISRAdapter_getPolicy, M::ISRPolicy_getUri, M::ISRPolicy_getDocument},
            [&] { iAdapter.getPolicy(iPolicyType, wide(policyName(i)), content, uri); });
        if (!ended.raised) {
            if (uri.toUtf8() != policyUri(i)) error(what + " gave the URI " + uri.toUtf8());
            seen(record, what, State(content));
        } else if (refused(ended, kPolicyNotFound)) {
            seen(record, what, State{});
        } else {
            unlessInjected(what, ended);
        }
    }

    void policyExists(int i) {
        const std::string what = "policyExists " + policyName(i);
        bool exists = false;
        const Ended ended = attempt(what, {M::ISRPolicy_init, M::ISRAdapter_policyExists}, [&] {
            exists = iAdapter.policyExists(iPolicyType, wide(policyName(i)));
        });
        if (!ended.raised) {
            seenPresent(iPolicies[i], what, exists);
        } else {
            unlessInjected(what, ended);
        }
    }

    void deletePolicy(int i) {
        Record& record = iPolicies[i];
        const std::string what = "deletePolicy " + policyName(i);
        const Ended ended = attempt(what, {M::ISRPolicy_init, M::ISRAdapter_deletePolicy},
                                    [&] { iAdapter.deletePolicy(iPolicyType, wide(policyName(i))); });
        if (!ended.raised) {
            settle(record, what + " succeeded", present, [](const State&) { return State{}; });
        } else if (refused(ended, kPolicyNotFound)) {
            seen(record, what, State{});
        } else {
            changeOpen(record, what, ended, [](const State& s) {
                return present(s) ? std::optional<State>(State{}) : std::nullopt;
            });
            resync(Kind::Policy, i, record);
        }
    }

    // The type is this thread's: the listing holds exactly its present policies, in order.
    void getPolicyNames() {
        ZelWstring joined;
        std::vector<ZelWstring> result;
        const Ended ended =
            attempt("getPolicyNames",
                    {M::ISRAdapter_getPolicyNames, M::ISRAdapter_getPoliciesWithoutDoc, M::ISRPolicy_getName},
                    [&] { result = iAdapter.getPolicyNames(iPolicyType, joined); });
        if (ended.raised) return unlessInjected("getPolicyNames", ended);
        ++listings;
        std::string expectedJoin;
        for (const ZelWstring& name : result)
            expectedJoin += (expectedJoin.empty() ? "" : " ") + name.toUtf8();
        if (joined.toUtf8() != expectedJoin) {
            error("getPolicyNames gave \"" + joined.toUtf8() + "\" beside the names \"" + expectedJoin +
                  "\"");
        }
        std::size_t next = 0;
        for (int i = 0; i < kPool; ++i) {
            const bool listed = next < result.size() && result[next].toUtf8() == policyName(i);
            if (listed) ++next;
            seenPresent(iPolicies[i], "getPolicyNames (" + policyName(i) + ")", listed);
        }
        if (next != result.size()) error("getPolicyNames gave \"" + expectedJoin + "\"");
    }

    // ---- services (one namespace per name) ----

    void createService(int i) {
        Record& record = iServices[i];
        const std::string what = "createService " + serviceName(i);
        const ZelWstring document = serviceDocument();
        const Ended ended = attempt(what, {M::ISRService_init3, M::ISRAdapter_createService}, [&] {
            iAdapter.createService(wide(serviceName(i)), wide(serviceNamespace(i)), document);
        });
        if (!ended.raised) {
            settle(record, what + " succeeded", absent, [&](const State&) { return State(document); });
        } else if (refused(ended, kServiceExists)) {
            settle(record, what + " was refused as existing", present, [](const State& s) { return s; });
        } else {
            changeOpen(record, what, ended, [&](const State& s) {
                return absent(s) ? std::optional<State>(document) : std::nullopt;
            });
            resync(Kind::Service, i, record);
        }
    }

    void getService(int i) {
        const std::string what = "getService " + serviceName(i);
        ZelISRService service(L"", L"", L"");
        bool found = false;
        const Ended ended = attempt(what,
                                    {M::ISRAdapter_getService, M::ISRService_getName,
                                     M::ISRService_getNamespace, M::ISRService_getDocument},
                                    [&] { found = iAdapter.getService(wide(serviceName(i)), service); });
        if (ended.raised) return unlessInjected(what, ended);
        if (found && (service.iName.toUtf8() != serviceName(i) ||
                      service.iNamespace.toUtf8() != serviceNamespace(i))) {
            error(what + " gave the service " + service.iName.toUtf8() + " in " +
                  service.iNamespace.toUtf8());
        }
        seen(iServices[i], what, found ? State(service.iDocument) : State{});
    }

    void serviceExists(int i) {
        const std::string what = "serviceExists " + serviceName(i);
        bool exists = false;
        const Ended ended = attempt(what, {M::ISRService_init2, M::ISRAdapter_serviceExists}, [&] {
            exists = iAdapter.serviceExists(wide(serviceName(i)), wide(serviceNamespace(i)));
        });
        if (!ended.raised) {
            seenPresent(iServices[i], what, exists);
        } else {
            unlessInjected(what, ended);
        }
    }

    void deleteService(int i) {
        Record& record = iServices[i];
        const std::string what = "deleteService " + serviceName(i);
        const Ended ended = attempt(what, {M::ISRAdapter_deleteService},
                                    [&] { iAdapter.deleteService(wide(serviceName(i))); });
        if (!ended.raised) {
            settle(record, what + " succeeded", present, [](const State&) { return State{}; });
        } else if (refused(ended, kServiceNotFound)) {
            seen(record, what, State{});
        } else {
            changeOpen(record, what, ended, [](const State& s) {
                return present(s) ? std::optional<State>(State{}) : std::nullopt;
            });
            resync(Kind::Service, i, record);
        }
    }

    ZelISRAdapter& iAdapter;
    const int iIndex;
    const std::string iPrefix;
    const ZelWstring iPolicyType;
    std::mt19937_64 iRandom;
    std::int64_t iWrites = 0;
    Record iBTDs[kPool];
    Record iPolicies[kPool];
    Record iServices[kPool];
};

// Runs every worker on a thread of its own for the given time, then joins them all. Samples the
// printed figures each second and once at the end of the time, when asked to.
void runWorkers(std::vector<std::unique_ptr<Worker>>& workers, double seconds, std::vector<Sample>* samples) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.reserve(workers.size());
    for (std::unique_ptr<Worker>& worker : workers) {
        Worker* running = worker.get();
        threads.emplace_back([running, &stop] { running->run(stop); });
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
    for (Clock::time_point next = start + std::chrono::seconds(1);; next += std::chrono::seconds(1)) {
        const Clock::time_point wake = std::min(next, end);
        std::this_thread::sleep_until(wake);
        if (samples != nullptr) {
            samples->push_back(
                {Seconds(Clock::now() - start).count(), residentBytes(), zelsoak::heapInUse()});
        }
        if (wake == end) break;
    }
    stop.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads) thread.join();
}

struct Totals {
    std::int64_t ops = 0, failures = 0, injected = 0, refusals = 0, listings = 0, resyncs = 0, errors = 0;
};

Totals totals(const std::vector<std::unique_ptr<Worker>>& workers) {
    Totals sum;
    for (const std::unique_ptr<Worker>& w : workers) {
        sum.ops += w->ops;
        sum.failures += w->failures;
        sum.injected += w->injected;
        sum.refusals += w->refusals;
        sum.listings += w->listings;
        sum.resyncs += w->resyncs;
        sum.errors += w->errorCount;
    }
    return sum;
}

ZelISRAdapter* jvmAdapter(const wchar_t* broker) {
    ZelCommonStartParameters::containerInfo().setContainerKind(2);
    ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(broker);
    if (dynamic_cast<ZelISRAdapterImpl*>(adapter) == nullptr) {
        ADD_FAILURE() << "isrAdapter did not give the JVM-backed adapter";
        return nullptr;
    }
    return adapter;
}

// The live blocks stand for the library's native memory only when the count sees the blocks that
// the library allocates and frees, through every form of operator new (a runtime's own nothrow
// form need not come down to the plain one: AddressSanitizer's does not).
TEST(ZelSoakTest, TheBlockCountSeesTheLibrarysBlocks) {
    if (zeltest::liveBlocks() < 0) GTEST_SKIP() << "operator new is not counted in this build";
    const std::string utf8(200, 'x');
    const std::int64_t before = zeltest::liveBlocks();
    {
        const ZelWstring text = ZelWstring::fromUtf8(utf8);  // allocated inside zelplatform
        EXPECT_GT(zeltest::liveBlocks(), before);
    }
    EXPECT_EQ(zeltest::liveBlocks(), before);

    void* plain = ::operator new(16);
    void* nothrow = ::operator new(16, std::nothrow);
    void* aligned = ::operator new(64, std::align_val_t(64));
    void* array = ::operator new[](16, std::nothrow);
    EXPECT_EQ(zeltest::liveBlocks(), before + 4);
    ::operator delete(plain);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete(aligned, std::align_val_t(64));
    ::operator delete[](array);
    EXPECT_EQ(zeltest::liveBlocks(), before);
}

TEST(ZelSoakTest, ManyThreadsOfMixedOperationsWithInjectedFailuresStayCorrectAndBounded) {
    const double seconds = soakSeconds();
    const double planned = kWarmUpSeconds + seconds;
    Watchdog watchdog(Seconds(std::max(4 * planned, 120.0)), "the stress run");

    ZelScript::reset();
    ZelScript::record(false);
    ZelISRAdapter* adapter = jvmAdapter(L"broker");
    ASSERT_NE(adapter, nullptr);

    const int threadCount = std::max(8, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<Worker>> workers;
    workers.reserve(static_cast<std::size_t>(threadCount));
    for (int t = 0; t < threadCount; ++t) workers.push_back(std::make_unique<Worker>(*adapter, t));

    ZelScript::failRandomly(kFailureProbability, kJavaSeed);
    runWorkers(workers, kWarmUpSeconds, nullptr);
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(seconds) + 2);  // allocated before the blocks are counted
    const Memory before = memoryNow();
    const Totals warm = totals(workers);

    const Clock::time_point start = Clock::now();
    runWorkers(workers, seconds, &samples);
    const double elapsed = Seconds(Clock::now() - start).count();
    const Memory after = memoryNow();

    ZelScript::failRandomly(0, 0);
    const std::int64_t injectedByJava = ZelScript::injected();
    ZelScript::reset();

    const Totals all = totals(workers);
    const std::int64_t runOps = all.ops - warm.ops;
    std::printf(
        "[soak] %d threads, warm-up %.1f s, run %.1f s: %lld operations, %.0f per second\n"
        "[soak] failures %lld: injected %lld (the Java side counted %lld), \"exists\"/\"not found\" of "
        "records "
        "left open %lld; listings checked %lld; read-backs after an open change %lld\n",
        threadCount, kWarmUpSeconds, elapsed, static_cast<long long>(runOps),
        elapsed > 0 ? static_cast<double>(runOps) / elapsed : 0.0, static_cast<long long>(all.failures),
        static_cast<long long>(all.injected), static_cast<long long>(injectedByJava),
        static_cast<long long>(all.refusals), static_cast<long long>(all.listings),
        static_cast<long long>(all.resyncs));
    printMemory("soak", "after the warm-up", before);
    printMemory("soak", "at the end", after);
    std::printf("[soak] each second, MiB: resident %s; C heap %s\n",
                figures(samples, &Sample::resident).c_str(), figures(samples, &Sample::cHeap).c_str());
    printSlopes(samples, seconds, after);
    std::fflush(stdout);

    for (const std::unique_ptr<Worker>& w : workers) {
        for (const std::string& error : w->errors) ADD_FAILURE() << error;
        if (w->errorCount > static_cast<std::int64_t>(w->errors.size())) {
            ADD_FAILURE() << "... and " << (w->errorCount - static_cast<std::int64_t>(w->errors.size()))
                          << " more errors";
        }
    }
    EXPECT_EQ(all.errors, 0);
    for (const std::unique_ptr<Worker>& w : workers) EXPECT_GT(w->ops, 0);
    EXPECT_GT(all.injected, 0) << "no failure was injected";
    EXPECT_EQ(all.injected, injectedByJava) << "every injected Java failure comes back as a native exception";
    EXPECT_GT(all.listings, 0) << "no listing came back to be checked";

    expectNothingLeaked(before, after, kBlocksPerRecord * 3 * kPool * threadCount);
}

TEST(ZelSoakTest, DestroyingTheAdapterAndAskingAgainLeavesNothingBehind) {
    constexpr int kRounds = 2000;
    constexpr int kFirstCheck = 100;
    constexpr std::uint32_t kNoInstance = 0x7FFF0002;
    // Every round frees what it allocates; the blocks that come and go are those of the library's
    // and the runtime's own caches.
    constexpr std::int64_t kBlockMargin = 16;
    Watchdog watchdog(Seconds(300), "the lifecycle run");

    ZelScript::reset();
    ZelScript::record(false);
    ZelCommonStartParameters::containerInfo().setContainerKind(2);

    std::optional<Memory> atFirstCheck, atLastCheck;
    std::vector<Sample> samples;
    samples.reserve(kRounds / 100);  // allocated before the blocks are counted
    int failedConstructions = 0;
    const Clock::time_point start = Clock::now();
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        try {
            delete ZelISRAdapter::isrAdapter(L"b");

            if (round % 20 == 1) {
                // Java has no instance to give: nothing is registered, no reference is kept.
                ZelScript::failKnown(zelcall::key(M::ISRAdapter_getInstance), kNoInstance, "no instance",
                                     {"getInstance"});
                try {
                    ZelISRAdapter::isrAdapter(L"b");
                    ADD_FAILURE() << "isrAdapter gave an adapter while Java had no instance";
                } catch (const ZelRecoverableException& raised) {
                    EXPECT_EQ(raised.details().messageNumber(), kNoInstance);
                    ++failedConstructions;
                }
                ZelScript::reset();  // the store is empty at this point of the cycle
                ZelScript::record(false);
            }

            ZelISRAdapter* adapter = ZelISRAdapter::isrAdapter(L"b");
            ASSERT_NE(dynamic_cast<ZelISRAdapterImpl*>(adapter), nullptr);
            // One operation, in a cycle of four that leaves the store empty.
            const ZelWstring content = wide("life " + std::to_string(round / 4));
            ZelWstring uri, read;
            switch (round % 4) {
                case 1:
                    adapter->createBTD(L"life", content, uri);
                    EXPECT_EQ(uri.toUtf8(), kBTDUri + "life");
                    break;
                case 2:
                    adapter->getBTD(L"life", read, uri);
                    EXPECT_EQ(read, content);
                    break;
                case 3:
                    adapter->deleteBTD(L"life");
                    break;
                default:
                    try {
                        adapter->getBTD(L"life", read, uri);
                        ADD_FAILURE() << "getBTD found a deleted BTD";
                    } catch (const ZelRecoverableException& raised) {
                        EXPECT_EQ(raised.details().messageNumber(), kBTDNotFound);
                    }
            }

            if (round % 100 == 0) {
                samples.push_back(
                    {Seconds(Clock::now() - start).count(), residentBytes(), zelsoak::heapInUse()});
            }
            if (round == kFirstCheck || round == kRounds) {
                const Memory now = memoryNow();
                (round == kFirstCheck ? atFirstCheck : atLastCheck) = now;
                // The adapter holds exactly one of the live global references.
                delete adapter;
                EXPECT_EQ(ZelJNI::liveGlobalRefs(), now.refs - 1);
                ASSERT_NE(ZelISRAdapter::isrAdapter(L"b"), nullptr);
                EXPECT_EQ(ZelJNI::liveGlobalRefs(), now.refs);
            }
        } catch (const std::exception& failure) {
            FAIL() << "raised " << failure.what();
        }
    }
    const double elapsed = Seconds(Clock::now() - start).count();
    ZelScript::reset();
    ASSERT_TRUE(atFirstCheck.has_value());
    ASSERT_TRUE(atLastCheck.has_value());
    const Memory& end = *atLastCheck;

    std::printf("[lifecycle] %d rounds in %.1f s, %d constructions failing in Java\n", kRounds, elapsed,
                failedConstructions);
    printMemory("lifecycle", "round " + std::to_string(kFirstCheck), *atFirstCheck);
    printMemory("lifecycle", "round " + std::to_string(kRounds), end);
    std::printf("[lifecycle] every 100 rounds, MiB: resident %s; C heap %s\n",
                figures(samples, &Sample::resident).c_str(), figures(samples, &Sample::cHeap).c_str());
    std::fflush(stdout);

    EXPECT_EQ(failedConstructions, kRounds / 20);
    expectNothingLeaked(*atFirstCheck, end, kBlockMargin);
}

}  // namespace
