// ZelHostCheck: is the Java side what the library needs? Looks up every class and method of the
// library's catalogue table (ZelISRCatalogueTable) in the running JVM, the way the catalogue does
// (the system class loader, the method's kind and JNI signature), and, for a method it cannot
// find, lists the methods of that name that the class has, through reflection. Then calls
// ISRAdapter.getInstance. It changes nothing in the library: the catalogue keeps its own lookup.
#pragma once

#include <jni.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "ZelHostResult.hpp"

struct ZelHostCheckMethod {
    std::string name;
    std::string signature;
    bool isStatic = false;
    bool found = false;
    // For a missing method: the class's methods of that name, "static name(I)V" or "name(I)V";
    // or, in parentheses, why they could not be listed, or why the lookup failed when it was not
    // for want of the method (the class's static initialiser threw).
    std::vector<std::string> candidates;
};

struct ZelHostCheckClass {
    std::string path;  // JNI form: com/quarn/broker/isr/ISRAdapter
    bool found = false;
    std::string reason;  // why it is missing: the class loader's exception
    std::vector<ZelHostCheckMethod> methods;
};

struct ZelHostCheckReport {
    std::string classPath;    // java.class.path
    std::string javaVersion;  // java.version
    std::string javaHome;     // java.home
    std::vector<ZelHostCheckClass> classes;
    bool adapterChecked = false;  // false when ISRAdapter or its getInstance is missing
    bool adapterGiven = false;
    std::string adapter;  // the adapter's class, or why there is none

    std::size_t methodCount() const;
    std::size_t missingClasses() const;
    std::size_t missingMethods() const;  // a method of a missing class counts as missing
    // Everything found, and getInstance gave an adapter.
    bool complete() const { return missingClasses() == 0 && missingMethods() == 0 && adapterGiven; }
    // "all 9 classes and N methods found, ...", or what is missing.
    std::string summary() const;
};

// Runs the check on the calling thread, attached to the JVM (env). Leaves no exception pending
// and no local reference behind. A JVM that cannot run the reflection it needs (a broken
// runtime) throws std::runtime_error.
ZelHostCheckReport zelHostCheckJavaSide(JNIEnv* env);

// The report as text: class path, Java, one line per class and per method, found or missing, a
// missing method's candidates under it, the adapter, and the summary.
void zelHostWriteCheckReport(std::ostream& out, const ZelHostCheckReport& report);

// The result of the check command: the report, failed unless it is complete.
ZelHostResult zelHostCheckResult(ZelHostCheckReport report);
