// The _psse extension; python/psse/__init__.py puts its friendly face on it.
#include "python/bindings.h"

PYBIND11_MODULE(_psse, m) {
  m.doc() = "Bindings of the psse C++ libraries; import psse, not this module.";
  m.attr("__version__") = PSSE_VERSION;
  psse::bind_errors(m);
  psse::bind_intervals(m);
  psse::bind_contractors(m);
  psse::bind_geometry(m);
  psse::bind_runs(m);
}
