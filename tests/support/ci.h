// Tests that need something a developer's machine may lack (root, a generated locale, a tmpfs, the
// test print queue, a program of the build) skip without it. CI runs every test as root with
// CI=true in its environment and sets all of that up, so there a missing piece is a fault of the
// machine or of the set-up, and the test fails instead of skipping silently.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vantorel::testing {

// True where every test must run: CI=true and root.
inline bool EverythingMustRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0 && ::geteuid() == 0;
}

}  // namespace vantorel::testing

// Skips the test (in its body or SetUp) with `reason`, or fails it where everything must run.
#define SKIP_OR_FAIL_IN_CI(reason)                                              \
    do {                                                                        \
        if (::vantorel::testing::EverythingMustRun()) {                         \
            FAIL() << "cannot run, and CI runs every test as root: " << reason; \
        } else {                                                                \
            GTEST_SKIP() << reason;                                             \
        }                                                                       \
    } while (false)
