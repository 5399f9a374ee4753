#pragma once

#include <QByteArray>

class QFileDevice;
class QIODevice;

namespace rivola::lzh {

// One member of an LZH archive: a level-2 header and the data, coded with -lh5- (or stored as
// -lh0- when coding would not make it smaller). storedName is in Shift-JIS with "/" between
// folders; mtime counts seconds since 1970 (UTC). An archive is its members followed by one zero
// byte.
QByteArray LzhMember(const QByteArray& storedName, const QByteArray& data, qint64 mtime);

// How a member is made beyond the default: the coding window (13 bits -lh5-, 15 -lh6-, 16 -lh7-),
// and a Unix mode with its own extended header (a symbolic link stores "name|target" as its name).
// Other programs write members like these.
struct LzhMemberOptions {
    int windowBits = 13;
    unsigned unixMode = 0;
};
QByteArray LzhMember(
    const QByteArray& storedName, const QByteArray& data, qint64 mtime, const LzhMemberOptions& options);

// One -lh5- member written to out at its position, its bytes read from in in pieces of the given
// size, so a file of any size is packed in little memory. The bytes written equal LzhMember's over
// the whole input. At most 4 GiB - 1 bytes fit a member.
enum class MemberWrite { Written, ReadFailed, WriteFailed, TooLarge };
MemberWrite WriteLzhMember(QFileDevice& out, const QByteArray& storedName, QIODevice& in, qint64 mtime, qint64 piece);

} // namespace rivola::lzh
