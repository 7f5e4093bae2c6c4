// Sends ranges from a task of its own and then closes the channel, as the
// range producers do.
#pragma once

#include <vector>

#include "base/channel.h"
#include "base/tasks.h"
#include "engine/segment.h"

chanPtr<readRange> rangesOf(taskGroup& tasks, std::vector<readRange> ranges);
