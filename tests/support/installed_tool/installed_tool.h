#pragma once
// For tests that need a tool scripts/install-deps.sh installs (the openpyxl
// module of /usr/bin/python3, vsftpd): on a machine without it the test is
// skipped and says why; where the install script ran (scripts/test.sh sets
// QUILLET_TOOLS_INSTALLED), a missing tool is a failure, so the code the
// test covers is never left untested while the run stays green.
// Use in a test body or in SetUp.
#include <QtGlobal>

#include <gtest/gtest.h>

#define QUILLET_REQUIRE_INSTALLED(available, what)                                                                     \
    do {                                                                                                               \
        if (!(available)) {                                                                                            \
            if (qEnvironmentVariableIsSet("QUILLET_TOOLS_INSTALLED"))                                                  \
                FAIL() << what << " is missing, although the install script installs it";                              \
            GTEST_SKIP() << what << " is missing (scripts/install-deps.sh installs it)";                               \
        }                                                                                                              \
    } while (0)
