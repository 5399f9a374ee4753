#include "platform/os/pcname.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(PcNameTest, IsTheHostNameOrTheUnknownName)
{
    const QString host = QSysInfo::machineHostName();
    EXPECT_EQ(PcName(), host.isEmpty() ? QStringLiteral("UnKnownPCName") : host);
}

} // namespace
} // namespace rivola
