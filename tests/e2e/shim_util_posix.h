// What the tests that run quarnel under a preloaded shim, or watch a run
// from outside, share.
#pragma once

#include <functional>
#include <string>

// The environment word that lets a shim be preloaded before the address
// sanitizer's runtime, the caller's own ASAN_OPTIONS kept.
std::string shimSanitizerOption();

// Polls for an observable condition, with a generous limit (two minutes);
// false when it never held.
bool eventually(const std::function<bool()>& condition);
