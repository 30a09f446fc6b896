/*
 * Returns the version text that the build supplies as ZELISR_VERSION.
 */
#include "ZelISRVersion.hpp"

#ifndef ZELISR_VERSION
#error "ZELISR_VERSION (the project version) is defined by the build"
#endif

const char* zelIsrVersion() noexcept {
    return ZELISR_VERSION;
}
