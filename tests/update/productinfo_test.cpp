#include "platform/os/productinfo.h"
#include "tests/support/testpaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

class ProductInfoTest : public ::testing::Test {
protected:
    void TearDown() override { SetProductInfo(ProductInfo()); }
};

TEST_F(ProductInfoTest, TheFileBesideTheProgramReplacesOnlyTheValuesItHolds)
{
    QTemporaryDir dir;
    const ProductInfo builtIn;
    LoadProductInfo(dir.path()); // no file: the built-in values stay
    EXPECT_EQ(Product().updateHost, builtIn.updateHost);
    EXPECT_EQ(Product().updatePublicKey, builtIn.updatePublicKey);

    test::WriteFile(
        dir.filePath(ProductInfoFileName()), "[UPDATE]\nHOST=127.0.0.1\nPORT=notanumber\nPUBLIC_KEY=AAAA\n");
    LoadProductInfo(dir.path());
    EXPECT_EQ(Product().updateHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Product().updatePort, builtIn.updatePort);
    EXPECT_EQ(Product().downloadBase, builtIn.downloadBase);
    EXPECT_EQ(Product().updatePublicKey, QStringLiteral("AAAA"));

    test::WriteFile(
        dir.filePath(ProductInfoFileName()), "[UPDATE]\nPORT=2600\nDOWNLOAD_BASE=http://127.0.0.1:8080/rivola/\n");
    LoadProductInfo(dir.path());
    EXPECT_EQ(Product().updatePort, 2600);
    EXPECT_EQ(Product().downloadBase, QStringLiteral("http://127.0.0.1:8080/rivola/"));
}

} // namespace
} // namespace rivola
