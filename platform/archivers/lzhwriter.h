#pragma once

#include <QByteArray>

namespace rivola::lzh {

// One member of an LZH archive: a level-2 header and the data, coded with -lh5- (or stored as
// -lh0- when coding would not make it smaller). storedName is in Shift-JIS with "/" between
// folders; mtime counts seconds since 1970 (UTC). An archive is its members followed by one zero
// byte.
QByteArray LzhMember(const QByteArray& storedName, const QByteArray& data, qint64 mtime);

} // namespace rivola::lzh
