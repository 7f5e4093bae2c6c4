// The byte runs of a DFXML file that carry digests, read with an XML
// library where the build has one (dfxml_pieces_xml2.cpp), refused where it
// has none (dfxml_pieces_none.cpp).
#pragma once

#include <string_view>

#include "base/error.h"
#include "results/peer_hashes.h"

// Every byte_run with a hashdigest becomes one piece per digest: its
// img_offset (else its file_offset) and its len. A fileobject's own
// digests are the whole image's. What breaks the XML is one unusable line
// and ends the reading there.
Error readDfxmlPieces(std::string_view text, peerHashes* out);

// Whether this build reads DFXML at all.
bool dfxmlAvailable();
