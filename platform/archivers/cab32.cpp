// The CAB archiver library: entries prefixed "Cab".
#include "platform/archivers/exports.h"

RIVOLA_ARCHIVER_EXPORTS(Cab, rivola::arc::Format::Cab)
