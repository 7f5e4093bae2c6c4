// What an EWF image's header records of its acquisition, read through
// libewf: the values an examiner typed when acquiring (case and evidence
// number, examiner, description, notes), the acquisition date as libewf
// formats it (ISO 8601, in the local time of the machine that reads it, as
// the handle was opened to give it) and the set identifier where the
// acquiring tool wrote one.
#pragma once

#include <libewf.h>

#include <vector>

#include "base/files.h"

// In a fixed order; the values the header leaves empty are left out.
std::vector<headerValue> readHeaderValues(libewf_handle_t* h);
