// The elementary contractors. C++ narrows its arguments in place; Python
// numbers and our Interval objects are passed by value, so each binding
// returns the narrowed intervals as a tuple, in the order of its arguments.
#include <pybind11/pybind11.h>

#include "interval/contractors.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace psse {

namespace {

// Raises a ValueError for each value but 1 and -1, so that a direction of 0 or 2 never reaches a
// contractor. The four kinds of binding in this file call it before their contractor runs.
void check_direction(int direction) {
  if (direction != 1 && direction != -1) {
    throw py::value_error("direction: 1 narrows the result, -1 the operands");
  }
}

using binary_contractor = void (*)(interval&, interval&, interval&, int);
using constant_contractor = void (*)(interval&, double, interval&, int);
using unary_contractor = void (*)(interval&, interval&, int);

// The lambda captures the pointer c by value, since Python calls it after this function has
// returned. The names given to py::arg pair with the lambda's parameters by position, so the two
// orders must stay the same.
void def_binary(py::module_& m, const char* name, binary_contractor c, const char* doc) {
  m.def(
      name,
      [c](interval Z, interval X, interval Y, int direction) {
        check_direction(direction);
        c(Z, X, Y, direction);
        return py::make_tuple(Z, X, Y);
      },
      py::arg("Z"), py::arg("X"), py::arg("Y"), py::arg("direction"), doc);
}

// The constant a is a plain double that the contractor cannot change, so the tuple leaves it out:
// three values and a direction go in, two intervals come back.
void def_constant(py::module_& m, const char* name, constant_contractor c, const char* doc) {
  m.def(
      name,
      [c](interval Z, double a, interval Y, int direction) {
        check_direction(direction);
        c(Z, a, Y, direction);
        return py::make_tuple(Z, Y);
      },
      py::arg("Z"), py::arg("a"), py::arg("Y"), py::arg("direction"), doc);
}

// The result Y comes before its operand X, in the arguments as in the tuple.
void def_unary(py::module_& m, const char* name, unary_contractor c, const char* doc) {
  m.def(
      name,
      [c](interval Y, interval X, int direction) {
        check_direction(direction);
        c(Y, X, direction);
        return py::make_tuple(Y, X);
      },
      py::arg("Y"), py::arg("X"), py::arg("direction"), doc);
}

}  // namespace

// A contractor whose signature differs from its helper's pointer type does not compile here; were
// a name overloaded, that type would also pick the overload.
void bind_contractors(py::module_& m) {
  def_binary(m, "contract_add", &contract_add, "Z = X + Y; returns (Z, X, Y) narrowed.");
  def_binary(m, "contract_sub", &contract_sub, "Z = X - Y; returns (Z, X, Y) narrowed.");
  def_constant(m, "contract_add_const", &contract_add_const, "Z = a + Y; returns (Z, Y) narrowed.");
  def_constant(m, "contract_const_sub", &contract_const_sub, "Z = a - Y; returns (Z, Y) narrowed.");
  def_constant(m, "contract_scale", &contract_scale, "Z = a * Y; returns (Z, Y) narrowed.");
  def_unary(m, "contract_sqr", &contract_sqr, "Y = X²; returns (Y, X) narrowed.");
  def_unary(m, "contract_sin", &contract_sin, "Y = sin X; returns (Y, X) narrowed.");
  def_unary(m, "contract_cos", &contract_cos, "Y = cos X; returns (Y, X) narrowed.");
  // Two constants stand between Z and X, a signature none of the three helpers takes, so this
  // lambda must check the direction itself.
  m.def(
      "contract_cross",
      [](interval Z, double a, double b, interval X, interval Y, int direction) {
        check_direction(direction);
        contract_cross(Z, a, b, X, Y, direction);
        return py::make_tuple(Z, X, Y);
      },
      py::arg("Z"), py::arg("a"), py::arg("b"), py::arg("X"), py::arg("Y"), py::arg("direction"),
      "Z = a * Y - b * X (Z narrowed forwards only); returns (Z, X, Y) narrowed.");
}

}  // namespace psse
