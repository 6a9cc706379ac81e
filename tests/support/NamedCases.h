#pragma once
// Parameterised cases named by their `name` member (an identifier such as
// "DoubleClickOpensTheMainWindow"): in the test's name, and wherever
// GoogleTest prints the parameter, as ctest's list does.
//
//     struct TrayCase { const char *name; int mouseMessage; };
//     QN_CASE_PRINTS_ITS_NAME(TrayCase)
//     INSTANTIATE_TEST_SUITE_P(MouseMessages, E2ETray, ::testing::ValuesIn(kCases), testsupport::CaseName{});
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Beside the case struct, in its namespace, where GoogleTest looks for it.
#define QN_CASE_PRINTS_ITS_NAME(Case)                                                                                  \
    [[maybe_unused]] inline void PrintTo(const Case &c, std::ostream *os)                                              \
    {                                                                                                                  \
        *os << c.name;                                                                                                 \
    }

namespace testsupport {

// The name generator of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace testsupport
