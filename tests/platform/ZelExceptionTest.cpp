/*
 * Checks how failure details are collected, put into the one-line text of what(), copied and
 * thrown again. A details object takes its source position, message number and trace id when
 * built, then gathers inserts, nested exceptions and a trace text. An exception is made from
 * finished details and an item type, here 4 for recoverable and 3 for fatal ones. The tests then
 * change or destroy the sources, or go through a base reference, to show that the exception keeps
 * its own content and its dynamic type.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelException.hpp"
#include "ZelTestText.hpp"

namespace {

using ::testing::ElementsAre;

// Returned by value and without inserts, so each test can add its own without affecting another.
ZelExceptionDetails sampleDetails() {
    return ZelExceptionDetails("registry/ZelISRAdapterStub", 123, "ZelISRAdapterStub::createPolicy",
                               ZelLog::iDefaultLogSource, 0xC0000841, 0);
}

TEST(ZelExceptionTest, DetailsKeepTheirFieldsAndInsertsInOrder) {
    ZelExceptionDetails details("registry/ZelISRAdapterImpl", 77, "ZelISRAdapterImpl::deleteService",
                                "ZelISR", 0xC0000E75, 12);
    // Streams one value of each kind. Narrow text is read as UTF-8, so the bytes C3 A9 become one
    // character, and the invalid byte FF becomes U+FFFD. The large number is the highest 64-bit
    // unsigned value, which a signed conversion would spoil. The cast gives the null pointer a
    // character type; it must still add an insert, an empty one.
    details << "caf\xC3\xA9" << L"wide \u263A" << std::string("narrow") << ZelWstring(L"\U0001F4A9") << true
            << false << -3 << 7u << -8L << 9UL << -5LL << 6ULL << std::uint64_t{18446744073709551615ULL}
            << static_cast<const char*>(nullptr) << std::string("bad \xFF");
    EXPECT_EQ(details.sourceFile(), "registry/ZelISRAdapterImpl");
    EXPECT_EQ(details.line(), 77);
    EXPECT_EQ(details.functionName(), "ZelISRAdapterImpl::deleteService");
    EXPECT_EQ(details.logSource(), "ZelISR");
    EXPECT_EQ(details.messageNumber(), 0xC0000E75u);
    EXPECT_EQ(details.traceId(), 12u);
    // ElementsAre checks count and order together, so a value that was dropped or merged with its
    // neighbour would show.
    EXPECT_THAT(details.inserts(),
                ElementsAre(ZelWstring(L"caf\u00E9"), ZelWstring(L"wide \u263A"), ZelWstring(L"narrow"),
                            ZelWstring(L"\U0001F4A9"), ZelWstring(L"true"), ZelWstring(L"false"),
                            ZelWstring(L"-3"), ZelWstring(L"7"), ZelWstring(L"-8"), ZelWstring(L"9"),
                            ZelWstring(L"-5"), ZelWstring(L"6"), ZelWstring(L"18446744073709551615"),
                            ZelWstring(), ZelWstring(L"bad \uFFFD")));
    EXPECT_TRUE(details.nested().empty());
    EXPECT_TRUE(details.traceText().empty());

    // Null names must turn into empty strings instead of being read.
    const ZelExceptionDetails empty(nullptr, 0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(empty.sourceFile(), "");
    EXPECT_EQ(empty.functionName(), "");
    EXPECT_EQ(empty.logSource(), "");
}

TEST(ZelExceptionTest, WhatDescribesTheFailureOnOneLine) {
    struct Case {
        const char* name;
        // A function, not a value, because the loop builds the details twice, once for each
        // exception type.
        std::function<ZelExceptionDetails()> details;
        const char* what;
    };
    const Case cases[] = {
        {"inserts",
         [] {
             ZelExceptionDetails d = sampleDetails();
             d << "The specified policy already exists" << L"type" << ZelWstring(L"name");
             return d;
         },
         "0xC0000841L ZelISRAdapterStub::createPolicy: \"The specified policy already exists\" \"type\" "
         "\"name\" "
         "(registry/ZelISRAdapterStub:123, trace 0)"},
        {"no inserts", [] { return ZelExceptionDetails("f", 1, "F", "", 0xC0000E76, 9); },
         "0xC0000E76L F (f:1, trace 9)"},
        {"quotes and line breaks escaped",
         [] {
             ZelExceptionDetails d("f", 2, "F", "", 0xC0000E75, 0);
             // Quotes, the line break and the backslash must come out as escapes, or the insert
             // could end its own quotes or split the text over two lines.
             d << "say \"hi\"\nnow\\";
             return d;
         },
         "0xC0000E75L F: \"say \\\"hi\\\"\\nnow\\\\\" (f:2, trace 0)"},
        // The trace text (a Java stack trace, up to 16 Ki characters, which may repeat what the
        // caller passed in) stays in the details: what() is one short line.
        {"trace text left out",
         [] {
             ZelExceptionDetails d("f", 3, "F", "", 0xC0000E75, 0);
             d << "x";
             d.setTraceText(ZelWstring(L"at Java.call(\u263A)\n\tat Java.caller"));
             return d;
         },
         "0xC0000E75L F: \"x\" (f:3, trace 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelRecoverableException recoverable(c.details(), 4);
        EXPECT_STREQ(recoverable.what(), c.what);
        // The same text is expected as for the recoverable exception, so neither the type nor the
        // item type may show in what().
        const ZelFatalException fatal(c.details(), 3);
        EXPECT_STREQ(fatal.what(), c.what);
    }
}

// The exception copies its details: changing them afterwards changes neither details nor what().
TEST(ZelExceptionTest, ExceptionCopiesItsDetails) {
    ZelExceptionDetails details = sampleDetails();
    details << "a";
    const ZelRecoverableException exception(details, 4);
    // Kept as a string of its own: a bare pointer into the exception would change along with it,
    // and the comparison below would prove nothing.
    const std::string what = exception.what();
    details << "b";
    details.setTraceText(ZelWstring(L"later"));
    // Only "a" was there when the exception was built; "b" came later.
    EXPECT_EQ(exception.details().inserts().size(), 1u);
    EXPECT_TRUE(exception.details().traceText().empty());
    EXPECT_EQ(exception.what(), what);
    EXPECT_EQ(exception.itemType(), 4);
}

TEST(ZelExceptionTest, NestedExceptionIsACopyThatOutlivesTheOriginal) {
    ZelExceptionDetails outerDetails("registry/ZelISRAdapterImpl", 200, "ZelISRAdapterImpl::createBTD",
                                     "ZelISR", 0xC0000E75, 5);
    // Declared outside the block because the inner exception is destroyed at its end, while its
    // text is needed in the last check.
    std::string innerWhat;
    {
        ZelExceptionDetails innerDetails("java", 1, "RzRecoverableException", "ZelISR", 0xC0001234, 5);
        innerDetails << "inner insert";
        auto inner = std::make_unique<ZelFatalException>(innerDetails, 3);
        innerWhat = inner->what();
        // The string becomes an insert, whereas the exception goes to the nested list, as the
        // checks on the copy show.
        outerDetails << "method_createBTD" << *inner;
    }  // the original is gone

    auto outer = std::make_unique<ZelRecoverableException>(outerDetails, 4);
    // Copied before the outer exception is destroyed, so the nested one has to survive the loss of
    // both originals.
    const ZelRecoverableException copy(*outer);
    outer.reset();

    // Stops the test if the list is not exactly one long, as the next line reads its first
    // element.
    ASSERT_EQ(copy.details().nested().size(), 1u);
    const ZelException& nested = *copy.details().nested()[0];
    // The nested copy must still be a fatal exception, not cut down to the base class.
    EXPECT_NE(dynamic_cast<const ZelFatalException*>(&nested), nullptr);
    EXPECT_EQ(nested.itemType(), 3);
    EXPECT_EQ(nested.details().messageNumber(), 0xC0001234u);
    EXPECT_THAT(nested.details().inserts(), ElementsAre(ZelWstring(L"inner insert")));
    EXPECT_EQ(nested.what(), innerWhat);
    EXPECT_THAT(copy.details().inserts(), ElementsAre(ZelWstring(L"method_createBTD")));
    EXPECT_EQ(
        std::string(copy.what()),
        "0xC0000E75L ZelISRAdapterImpl::createBTD: \"method_createBTD\" (registry/ZelISRAdapterImpl:200, "
        "trace 5); nested: " +
            innerWhat);
}

TEST(ZelExceptionTest, RaiseThrowsTheDynamicType) {
    struct Case {
        const char* name;
        // Held through the base class, so the type that raise throws can come only from the object
        // itself.
        std::unique_ptr<ZelException> exception;
        bool recoverable;
    };
    Case cases[] = {
        {"recoverable", std::make_unique<ZelRecoverableException>(sampleDetails(), 4), true},
        {"fatal", std::make_unique<ZelFatalException>(sampleDetails(), 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelException& base = *c.exception;
        bool caughtRecoverable = false;
        bool caughtFatal = false;
        try {
            base.raise();
            // Reached only if raise comes back without throwing.
            ADD_FAILURE() << "raise returned";
        } catch (const ZelRecoverableException& e) {
            caughtRecoverable = true;
            EXPECT_EQ(e.itemType(), 4);
        } catch (const ZelFatalException& e) {
            caughtFatal = true;
            EXPECT_EQ(e.itemType(), 3);
        }
        EXPECT_EQ(caughtRecoverable, c.recoverable);
        EXPECT_EQ(caughtFatal, !c.recoverable);

        // Caught as the base class this time, to check that details and text arrive intact.
        try {
            base.raise();
        } catch (const ZelException& e) {
            EXPECT_EQ(e.details().functionName(), "ZelISRAdapterStub::createPolicy");
            EXPECT_STREQ(e.what(), base.what());
        }
        try {
            base.raise();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), base.what());
        }

        // The cast gives null for the fatal clone, which matches its recoverable value of false.
        const std::unique_ptr<ZelException> clone = base.clone();
        EXPECT_EQ(dynamic_cast<const ZelRecoverableException*>(clone.get()) != nullptr, c.recoverable);
        EXPECT_STREQ(clone->what(), base.what());
    }
}

}  // namespace
