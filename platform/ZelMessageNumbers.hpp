// ZelMessageNumbers: the message numbers that the adapter and its bridge raise or write, by name.
#pragma once

#include <cstdint>

/// \file
/// Named message numbers. A native exception carries one in `details().messageNumber()`; error
/// records carry one in ZelLogRecord::messageNumber. Trace text writes a number as
/// ZelLog::messageNumberText gives it ("0xC0000E75L"). The \ref message_numbers page says which
/// operation raises which number on which registry.
///
/// A Java-side failure that arrives as a `com.quarn.broker.plugin.RzRecoverableException`
/// carries the Java side's own number instead, not one of these: see iCallFailure.

/// The message numbers of the system. Plain constants: they add no symbol to either library.
namespace ZelMessageNumbers {

/// 0xC0000841, recoverable, in-memory registry: the policy already exists (createPolicy), the
/// policy does not exist (updatePolicy, getPolicy, deletePolicy), or the BTD to update does not
/// exist (updateBTD). Inserts: the message text twice, then the type and name of the policy or
/// the name of the BTD.
constexpr std::uint32_t iPolicyOrBTDUpdateFailure = 0xC0000841;

/// 0xC0000840, recoverable, in-memory registry: the BTD to read or delete does not exist (getBTD,
/// deleteBTD). Inserts: the message text twice, then the name.
constexpr std::uint32_t iBTDReadFailure = 0xC0000840;

/// 0xC0000840 as the number of the error record that a ZelUnreachable writes ("ZelUnreachable
/// thrown"): an exception's raise() came back instead of throwing. The same number as
/// iBTDReadFailure, with its own meaning.
constexpr std::uint32_t iUnreachable = 0xC0000840;

/// 0xC0000E75, recoverable, JVM-backed registry: a Java call failed (ordinary call failure).
/// Inserts: "Error Making JNI Call: " and the call label, the label, the Java exception's class
/// and its message; details().traceText() holds the Java stack trace. Also the number of the
/// add-context item nested in a known Java exception, of a catalogue entry that could not be
/// looked up (java.lang.NoClassDefFoundError, java.lang.NoSuchMethodError), of an operation
/// called while the adapter is still being constructed, and of the error record of a failed
/// release of the Java adapter instance. A known Java exception (RzRecoverableException) is
/// raised as a ZelRecoverableException with the Java side's own number and inserts instead.
constexpr std::uint32_t iCallFailure = 0xC0000E75;

/// 0xC0000E76, fatal, JVM-backed registry: a Java call failed with a `java.lang.Error` (fatal
/// call failure; an OutOfMemoryError among them). Inserts as iCallFailure, with "Fatal Error
/// Making JNI Call: " as the first one's prefix.
constexpr std::uint32_t iFatalCallFailure = 0xC0000E76;

/// 0xC0000E77, recoverable, JVM-backed registry: a Java call returned null where a result is
/// required (unexpected null result). Inserts: "Unexpected NULL returned from JNI Call in: " and
/// the call label, the label.
constexpr std::uint32_t iUnexpectedNull = 0xC0000E77;

/// 0xC0001116, fatal, JVM-backed registry: an insert of a known Java exception could not be read
/// (its element fetch or its `toString` threw). Replaces the known exception being read. Insert:
/// "GetObjectArrayElement() failed" or "CallObjectMethod() failed".
constexpr std::uint32_t iInsertReadFailure = 0xC0001116;

/// 0xC0000E80, fatal, JVM bridge: the process has no JVM, or the calling thread cannot be
/// attached to it (ZelJVM::getEnvironment, ZelJVM::Environment).
constexpr std::uint32_t iNoJvm = 0xC0000E80;

/// 0xC0000E81, recoverable, JVM bridge: a string could not be converted between ZelWstring and
/// Java (a text with no UTF-16 form, one too long for Java, or a JVM out of memory).
constexpr std::uint32_t iConversionFailure = 0xC0000E81;

/// 0xC0000E82, fatal, JVM bridge: the bridge could not set itself up in the JVM (a catalogue's
/// global reference to java.lang.Throwable).
constexpr std::uint32_t iSetupFailure = 0xC0000E82;

}  // namespace ZelMessageNumbers
