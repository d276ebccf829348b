// Configuration errors become psse.ConfigError (a ValueError) carrying the
// file and the line; malformed campaign options become ValueError.
#include <pybind11/pybind11.h>

#include "app/campaign/grid.h"
#include "config/config_reader.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace psse {

void bind_errors(py::module_& m) {
  // Kept alive for the interpreter's lifetime by the module attribute.
  static py::exception<config_error> config_exception(m, "ConfigError", PyExc_ValueError);
  config_exception.doc() =
      "A configuration file that cannot be used. The message reads \"file:line: ...\"; "
      "the attributes file and line (0 when the fault is not on a line) locate it.";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const config_error& e) {
      const auto type = py::reinterpret_borrow<py::object>(config_exception.ptr());
      py::object error = type(py::str(e.what()));
      error.attr("file") = py::str(e.file());
      error.attr("line") = e.line();
      PyErr_SetObject(config_exception.ptr(), error.ptr());
    } catch (const grid_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
}

}  // namespace psse
