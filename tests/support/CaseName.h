// Names a parameterised test's case by its `name` field, so the suite's names read well and stay the same
// from one build to the next.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nf::test {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace nf::test
