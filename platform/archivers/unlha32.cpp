// The LZH archiver library: entries prefixed "Unlha".
#include "platform/archivers/exports.h"

RIVOLA_ARCHIVER_EXPORTS(Unlha, rivola::arc::Format::Lzh)
