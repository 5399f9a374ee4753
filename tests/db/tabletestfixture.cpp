// Every test of StoreTableTest runs against both stores.
#include "tests/db/tabletestfixture.h"

namespace rivola {

INSTANTIATE_TEST_SUITE_P(Stores, StoreTableTest, ::testing::Values(Store::Folder, Store::Server), StoreName);

} // namespace rivola
