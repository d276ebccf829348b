// Each kind of failure becomes one Python exception: a configuration error
// psse.ConfigError (a ValueError) carrying the file and the line, other bad
// input ValueError, a system failure OSError with its file, an interrupted
// run KeyboardInterrupt.
#include <pybind11/pybind11.h>

#include "config/config_reader.h"
#include "config/failure.h"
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
    } catch (const failure& e) {
      switch (e.kind()) {
        case failure_kind::bad_input:
          PyErr_SetString(PyExc_ValueError, e.what());
          break;
        case failure_kind::system: {
          const py::object error =
              py::reinterpret_borrow<py::object>(PyExc_OSError)(py::str(e.what()));
          if (!e.path().empty()) error.attr("filename") = py::str(e.path());
          PyErr_SetObject(PyExc_OSError, error.ptr());
          break;
        }
        case failure_kind::interrupted:
          PyErr_SetString(PyExc_KeyboardInterrupt, e.what());
          break;
      }
    }
  });
}

}  // namespace psse
