// The parts of the _psse extension, each adding its names to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace psse {

void bind_errors(pybind11::module_& m);
void bind_intervals(pybind11::module_& m);
void bind_contractors(pybind11::module_& m);
void bind_geometry(pybind11::module_& m);
void bind_runs(pybind11::module_& m);

}  // namespace psse
