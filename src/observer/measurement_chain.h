// The chains of the window contraction: the box pushed back through the
// window once, then each measurement imposed at its own time and carried to
// the newest time through the states of the later steps.
//
// Every shortcut here gives the bits the plain steps of motion_model.h
// would: a chain whose heading or speed has the bits of the window's own at
// some time goes on with what was computed for the window once.
#pragma once

#include <atomic>
#include <vector>

#include "interval/box.h"
#include "observer/estimation_workspace.h"
#include "observer/simd_dispatch.h"

namespace psse {

// Where a retrodiction hands its states to other threads as it goes: the
// times from i on are copied to `states` (sized for the window), then
// `ready` is lowered to i (a release store).
struct retrodiction_outlet {
  std::vector<window_time>* states = nullptr;
  std::atomic<int>* ready = nullptr;
};

// states[m - 1] is B's state, each earlier one the later pushed back a step;
// fills each time's shared terms. caches: the window's, one a time. The
// times are finished newest first and, with an outlet, handed out a few at
// a time, so that other threads may start the chains of those times
// meanwhile. states stays the calling thread's: written in place by the
// thread that reads it next, it would take every line of it back from the
// threads that read the last pass's copy.
void retrodict_window(const window_model& model, const box& B, std::vector<time_cache>& caches,
                      std::vector<window_time>& states, const retrodiction_outlet& outlet = {});

// B with its state replaced by measurement i's chain over the states of
// retrodict_window. caches: the calling thread's, one a time.
void carry_measurement(const window_model& model, const box& B,
                       const std::vector<window_time>& states, std::vector<time_cache>& caches,
                       int i, box& result);

// Measurements first to first + count - 1 the same way, results[k] for
// measurement first + k, their chains carried by `path` (a path of this
// processor's, chain_paths_here()).
void carry_measurements(chain_path path, const window_model& model, const box& B,
                        const std::vector<window_time>& states, std::vector<time_cache>& caches,
                        int first, int count, box* results);

}  // namespace psse
