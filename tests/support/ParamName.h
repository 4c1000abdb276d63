#pragma once

#include <string>

#include <gtest/gtest.h>

namespace velmarin::test {

// Names a TEST_P row after its `name` field, so a failing row says which case it is.
// (A lambda in INSTANTIATE_TEST_SUITE_P trips -Wshadow inside the macro.)
struct ParamName {
    template <class P> std::string operator()(const testing::TestParamInfo<P>& info) const {
        return info.param.name;
    }
};

} // namespace velmarin::test
