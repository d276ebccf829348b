// Each kind of failure becomes one Python exception: a configuration error
// psse.ConfigError (a ValueError) carrying the file and the line, other bad
// input ValueError, a system failure OSError with its file, an interrupted
// run KeyboardInterrupt.
#include <pybind11/eval.h>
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
  // An OSError whose filename is set prints "[Errno None] None: 'path'"
  // without an errno: this one prints its message, which names the file.
  py::exec(R"(
class FileError(OSError):
    """A file psse could not read or write; filename names it."""

    def __str__(self):
        return self.args[0] if self.errno is None and self.args else super().__str__()
)",
           m.attr("__dict__"));
  // Held for the interpreter's lifetime, never released at exit.
  static const py::handle file_error = py::object(m.attr("FileError")).release();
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
          const py::object error = file_error(py::str(e.what()));
          if (!e.path().empty()) error.attr("filename") = py::str(e.path());
          PyErr_SetObject(file_error.ptr(), error.ptr());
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
