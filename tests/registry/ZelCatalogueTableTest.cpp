// The compile-time checks of the catalogue's table (ZelISRCatalogueTable): each must refuse the
// mistake it is there for, which the table itself, being right, never shows.
#include <gtest/gtest.h>

#include <iterator>

#include "jvm/ZelISRCatalogueTable.hpp"

namespace {

using zel::JavaClass;
using zel::JavaMethodEntry;

// Feeds hand-made class paths, signatures and method lists to three predicates of the table,
// namesClass, namesConstructor and grouped, and compares each answer with the expected one. Inputs
// to be refused stand beside inputs to be accepted, because a predicate that agreed with
// everything would pass on the good ones alone. The tests share no state, so a new case is one
// more row or array.
TEST(registryCatalogueTable, AClassIsNamedByTheLastPartOfItsPath) {
    struct Case {
        const char* path;
        const char* name;
        bool named;
    };
    for (const Case& c : {
             // The accepted rows include a path without a slash, which is its own last part. A
             // path that ends in a slash has an empty last part and so names no class.
             Case{"com/quarn/broker/isr/ISRAdapter", "ISRAdapter", true},
             Case{"java/lang/Object", "Object", true},
             Case{"Object", "Object", true},
             Case{"com/quarn/broker/isr/ISRAdapter", "ISRPolicy", false},
             Case{"com/quarn/broker/isr/ISRAdapter", "Adapter", false},  // a tail, not the last part
             Case{"com/quarn/broker/isr/ISRAdapters", "ISRAdapter", false},
             Case{"com/quarn/broker/isr/ISRAdapter", "isr/ISRAdapter", false},
             Case{"com/quarn/broker/isr/", "ISRAdapter", false},
         }) {
        EXPECT_EQ(zel::table::namesClass(c.path, c.name), c.named) << c.path << " as " << c.name;
    }
}

TEST(registryCatalogueTable, AConstructorRoleCountsTheStringParametersOfItsSignature) {
    struct Case {
        const char* role;
        const char* signature;
        bool fits;
    };
    for (const Case& c : {
             // A digit after init must equal the number of String parameters; parameters of other
             // types are allowed but not counted. So String, Object, String fits init2, with two
             // Strings among three parameters.
             Case{"init", "(Ljava/lang/String;Ljava/lang/String;)V", true},
             Case{"init3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", true},
             Case{"init2", "(Ljava/lang/String;Ljava/lang/String;)V", true},
             Case{"init3", "(Ljava/lang/String;Ljava/lang/String;)V", false},
             Case{"init2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", false},
             Case{"init2", "(Ljava/lang/String;Ljava/lang/Object;Ljava/lang/String;)V", true},
             Case{"init0", "()Ljava/lang/String;", true},  // the result is no parameter
             Case{"init1", "(Ljava/lang/StringBuilder;)V", false},
             Case{"init22", "(Ljava/lang/String;Ljava/lang/String;)V", false},
             Case{"create2", "(Ljava/lang/String;Ljava/lang/String;)V", false},
             Case{"ini", "()V", false},
         }) {
        EXPECT_EQ(zel::table::namesConstructor(c.role, c.signature), c.fits) << c.role << " " << c.signature;
    }
}

TEST(registryCatalogueTable, MethodsStandTogetherByClassInClassOrder) {
    constexpr JavaMethodEntry kOrdered[] = {
        {JavaClass::ISRAdapter, "a", "()V", false},
        {JavaClass::ISRAdapter, "b", "()V", false},
        {JavaClass::BTDDocument, "c", "()V", false},  // a class without methods between them
        {JavaClass::MessageFlowProxy, "d", "()V", true},
    };
    // ISRAdapter comes back after ISRPolicy, so its methods do not form one run.
    constexpr JavaMethodEntry kSplit[] = {
        {JavaClass::ISRAdapter, "a", "()V", false},
        {JavaClass::ISRPolicy, "b", "()V", false},
        {JavaClass::ISRAdapter, "c", "()V", false},
    };
    // Each class forms a single run here, so a check for adjacency alone would accept the list;
    // only the order of the two classes is wrong.
    constexpr JavaMethodEntry kOutOfOrder[] = {
        {JavaClass::ISRPolicy, "a", "()V", false},
        {JavaClass::ISRAdapter, "b", "()V", false},
    };
    EXPECT_TRUE(zel::table::grouped(kOrdered, std::size(kOrdered)));
    EXPECT_FALSE(zel::table::grouped(kSplit, std::size(kSplit)));
    EXPECT_FALSE(zel::table::grouped(kOutOfOrder, std::size(kOutOfOrder)));
}

}  // namespace
