// Every test of StoreTableTest runs against both stores.
#include "tests/db/tabletestfixture.h"

namespace rivola {

INSTANTIATE_TEST_SUITE_P(Stores, StoreTableTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

} // namespace rivola
