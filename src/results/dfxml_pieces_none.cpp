#include "results/dfxml_pieces.h"

Error readDfxmlPieces(std::string_view, peerHashes*) { return "DFXML hash files: not available in this build"; }

bool dfxmlAvailable() { return false; }
