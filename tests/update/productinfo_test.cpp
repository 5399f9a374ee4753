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

// The maker's contact data comes only from the file; an address that could carry more than an
// address into a mail or a browser is not taken.
TEST_F(ProductInfoTest, TheMakersContactComesFromTheFileAndIsEmptyWithoutIt)
{
    QTemporaryDir dir;
    LoadProductInfo(dir.path());
    EXPECT_FALSE(HasSupportMail());
    EXPECT_FALSE(HasWebServer());
    EXPECT_TRUE((Product().address1 + Product().telephone + Product().supportFax).isEmpty());

    test::WriteFile(dir.filePath(ProductInfoFileName()),
        "[CONTACT]\nMAIL=support@maker.example.org\nWEB=https://maker.example.org/\nADDRESS1=見本市1-2-3\n"
        "TELEPHONE=000-0000-0000\nFAX=000-0000-0001\n");
    LoadProductInfo(dir.path());
    EXPECT_TRUE(HasSupportMail());
    EXPECT_EQ(Product().supportMail, QStringLiteral("support@maker.example.org"));
    EXPECT_EQ(Product().webServer, QStringLiteral("https://maker.example.org"));
    EXPECT_EQ(Product().address1, QStringLiteral("見本市1-2-3"));
    EXPECT_EQ(Product().telephone, QStringLiteral("000-0000-0000"));
    EXPECT_EQ(Product().supportFax, QStringLiteral("000-0000-0001"));

    const char* refused[][2] = {
        {"a@b.example.org?cc=c@d.example.org", "https://ok.example.org"},
        {"a b@example.org", "javascript:alert(1)"},
        {"<a@example.org>", "file:///etc/passwd"},
        {"@example.org", "https://x.example.org/ with space"},
    };
    for (const auto& [mail, web] : refused) {
        SCOPED_TRACE(mail);
        SetProductInfo(ProductInfo());
        test::WriteFile(
            dir.filePath(ProductInfoFileName()), QByteArray("[CONTACT]\nMAIL=") + mail + "\nWEB=" + web + "\n");
        LoadProductInfo(dir.path());
        EXPECT_FALSE(HasSupportMail());
        EXPECT_EQ(HasWebServer(), QByteArray(web) == "https://ok.example.org");
    }
}

} // namespace
} // namespace rivola
