// The chains of the window contraction: the box pushed back through the
// window once, then each measurement imposed at its own time and carried to
// the newest time through the states of the later steps.
//
// Every shortcut here gives the bits the plain steps of motion_model.h
// would: a chain whose heading or speed has the bits of the window's own at
// some time goes on with what was computed for the window once.
#pragma once

#include <vector>

#include "interval/box.h"
#include "observer/estimation_workspace.h"
#include "observer/simd_dispatch.h"

namespace psse {

// states[m - 1] is B's state, each earlier one the later pushed back a step;
// fills each time's shared terms. caches: the window's, one a time.
void retrodict_window(const window_model& model, const box& B, std::vector<time_cache>& caches,
                      std::vector<window_time>& states);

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
